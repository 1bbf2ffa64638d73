#include "journal/JournalIndex.h"

namespace kv717 {
namespace {

constexpr char Separator = '\t';
constexpr char LineEnd = '\n';

// Sources are one field of one line: their separators are escaped, byte by byte,
// so that a path keeps its own bytes whatever their encoding.
QByteArray Escaped(QByteArrayView text)
{
    QByteArray escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QByteArray Unescaped(QByteArrayView text)
{
    QByteArray plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            plain += text[i];
            continue;
        }
        const char next = text[++i];
        plain += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return plain;
}

} // namespace

QByteArray IndexLineBytes(const IndexLine &line)
{
    QByteArray bytes = line.name + Separator + Escaped(line.source);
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
    for (qsizetype end = bytes.indexOf(LineEnd); end >= 0; start = end + 1, end = bytes.indexOf(LineEnd, start)) {
        const QByteArrayView text = bytes.sliced(start, end - start);
        const qsizetype tab = text.indexOf(Separator);
        if (tab <= 0)
            continue;
        const QByteArrayView rest = text.sliced(tab + 1);
        const qsizetype timeTab = rest.indexOf(Separator);
        IndexLine line{text.first(tab).toByteArray(), Unescaped(rest.first(timeTab < 0 ? rest.size() : timeTab)), {}};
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
