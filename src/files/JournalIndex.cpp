/*
 * Turns journal index records into lines of text and back. IndexLineBytes writes name, escaped
 * source and, when valid, a time, parted by tabs; ParseIndex splits at the same separators before
 * it unescapes, so a tab inside a source is not mistaken for a field's end.
 */
#include "files/JournalIndex.h"

namespace kv717 {
namespace {

constexpr char Separator = '\t';
constexpr char LineEnd = '\n';

// Sources are one field of one line: their separators are escaped.
QString Escaped(QString text)
{
    // Backslashes are doubled first; done last, this would also double those the other
    // replacements add.
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\t'), QLatin1String("\\t"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"));
}

// Goes through the text once, so an escaped backslash followed by t gives back those two
// characters, not a tab. A lone backslash at the end stays.
QString Unescaped(const QString &text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\\') || i + 1 == text.size()) {
            plain += text[i];
            continue;
        }
        const QChar next = text[++i];
        plain += next == QLatin1Char('t') ? QChar('\t') : next == QLatin1Char('n') ? QChar('\n')
                                                        : next == QLatin1Char('r') ? QChar('\r')
                                                                                   : next;
    }
    return plain;
}

} // namespace

// The name is written unescaped, so it must hold no tab or line feed.
QByteArray IndexLineBytes(const IndexLine &line)
{
    QByteArray bytes = line.name + Separator + Escaped(line.source).toUtf8();
    if (line.time.isValid()) {
        // The offset keeps the local time of the recording; the instant is the same in every zone.
        const QDateTime withOffset = line.time.toOffsetFromUtc(line.time.offsetFromUtc());
        bytes += Separator + withOffset.toString(Qt::ISODateWithMs).toLatin1();
    }
    return bytes + LineEnd;
}

QList<IndexLine> ParseIndex(QByteArrayView bytes)
{
    QList<IndexLine> lines;
    qsizetype start = 0;
    // Bytes after the last line feed are ignored, so a line cut short yields no record.
    for (qsizetype end = bytes.indexOf(LineEnd); end >= 0; start = end + 1, end = bytes.indexOf(LineEnd, start)) {
        const QByteArrayView text = bytes.sliced(start, end - start);
        const qsizetype tab = text.indexOf(Separator);
        if (tab <= 0)
            continue;
        const QByteArrayView rest = text.sliced(tab + 1);
        const qsizetype timeTab = rest.indexOf(Separator);
        IndexLine line{text.first(tab).toByteArray(), Unescaped(QString::fromUtf8(rest.first(timeTab < 0 ? rest.size() : timeTab))), {}};
        if (timeTab >= 0) {
            // Fields a later version adds after the time are left to it.
            const QByteArrayView time = rest.sliced(timeTab + 1);
            const qsizetype more = time.indexOf(Separator);
            line.time = QDateTime::fromString(QString::fromLatin1(time.first(more < 0 ? time.size() : more)), Qt::ISODateWithMs);
        }
        lines << line;
    }
    return lines;
}

} // namespace kv717
