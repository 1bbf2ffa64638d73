/*
 * Reads and writes delimited text, with a scan of the first line to find which separator it uses.
 * The reader walks the text once, carrying the open cell, the open record and the current line
 * number, and a quote switches it between plain and quoted reading. The writer quotes exactly what
 * the reader would otherwise split or trim, so the two must change together.
 */
#include "documents/Csv.h"

namespace kv717 {
namespace {

constexpr QChar Quote = QLatin1Char('"');

} // namespace

QChar CsvSeparatorOf(const QString &text)
{
    // Every quote flips the state, so a doubled quote flips it twice and leaves it as it was. A
    // tab decides at once, while a semicolon is only remembered because a later tab outranks it.
    bool quoted = false;
    bool semicolon = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            break;
        if (c == Quote)
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('\t'))
            return c;
        else if (!quoted && c == QLatin1Char(';'))
            semicolon = true;
    }
    return semicolon ? QLatin1Char(';') : QLatin1Char(',');
}

std::optional<QList<CsvRecord>> ReadCsv(const QString &text, QChar separator, int *openLine)
{
    QList<CsvRecord> records;
    CsvRecord record{1, {}};
    QString cell;
    bool quoted = false;
    bool cellWasQuoted = false;
    int line = 1;
    const auto endCell = [&] {
        record.cells << (cellWasQuoted ? cell : cell.trimmed());
        cell.clear();
        cellWasQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // The doubled quote must be tested before the closing one. In """" the first quote
            // opens the cell, the next two add one quote character and the last closes it.
            if (c == Quote && i + 1 < text.size() && text[i + 1] == Quote) {
                cell += c;
                ++i;
            } else if (c == Quote) {
                quoted = false;
            } else {
                // Line breaks inside quotes advance the count too, so later records keep their
                // true line numbers; this record keeps the line it started on.
                if (c == QLatin1Char('\n'))
                    ++line;
                if (c != QLatin1Char('\r'))
                    cell += c;
            }
        } else if (c == Quote && cell.trimmed().isEmpty()) {
            // Only blanks may stand before an opening quote, and they are dropped. A quote after
            // other text, as in 5"x, is an ordinary character.
            quoted = true;
            cellWasQuoted = true;
            cell.clear();
        } else if (c == separator) {
            endCell();
        } else if (c == QLatin1Char('\n')) {
            endCell();
            records << record;
            record = CsvRecord{++line, {}};
        } else if (c != QLatin1Char('\r')) {
            cell += c;
        }
    }
    if (quoted) {
        if (openLine)
            *openLine = record.line;
        return std::nullopt;
    }
    // The last cell may have no line feed to end it. Empty text still gives one record with one
    // empty cell, since such a record is dropped only after others.
    endCell();
    // A text that ends with its line end has no record after it.
    if (!(record.cells.size() == 1 && record.cells.front().isEmpty() && !records.isEmpty()))
        records << record;
    return records;
}

QString CsvLine(const QStringList &cells, QChar separator)
{
    QStringList quoted;
    for (const QString &cell : cells) {
        // Blanks at an end need quotes because ReadCsv trims unquoted cells. A cell a"b is written
        // as "a""b".
        const bool needsQuotes = cell.contains(separator) || cell.contains(Quote) || cell.contains(QLatin1Char('\n'))
                                 || cell.contains(QLatin1Char('\r')) || cell.trimmed() != cell;
        quoted << (needsQuotes ? Quote + QString(cell).replace(Quote, QStringLiteral("\"\"")) + Quote : cell);
    }
    return quoted.join(separator) + QLatin1Char('\n');
}

} // namespace kv717
