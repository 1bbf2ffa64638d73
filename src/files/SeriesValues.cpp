#include "files/SeriesValues.h"

#include "model/DeviceCatalogue.h"
#include "model/SettingsText.h"

#include <QStringList>

#include <algorithm>

#include <vector>

namespace kv717 {
namespace {

constexpr char Quote = '"';

/// One record of the file with the line it starts on.
struct Record {
    int line = 0;
    QStringList cells;
};

/// The separator the header uses: a semicolon outside quotes makes it semicolons.
char SeparatorOf(const QString &text)
{
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            break;
        // A doubled quote flips the state twice and so leaves it as it was.
        if (c == QLatin1Char(Quote))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char(';'))
            return ';';
    }
    return ',';
}

/// Splits text into records; nothing when a quote is left open, with its line in openLine.
std::optional<QList<Record>> SplitRecords(const QString &text, char separator, int &openLine)
{
    QList<Record> records;
    Record record{1, {}};
    QString cell;
    bool quoted = false;
    bool cellWasQuoted = false;
    int line = 1;
    const auto endCell = [&] {
        // Spaces around a plain cell are dropped, while a quoted cell keeps its own.
        record.cells << (cellWasQuoted ? cell : cell.trimmed());
        cell.clear();
        cellWasQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Two quotes inside a quoted cell stand for one; the second is skipped so that it does
            // not close the cell.
            if (c == QLatin1Char(Quote) && i + 1 < text.size() && text[i + 1] == QLatin1Char(Quote)) {
                cell += c;
                ++i;
            } else if (c == QLatin1Char(Quote)) {
                quoted = false;
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                if (c != QLatin1Char('\r'))
                    cell += c;
            }
        } else if (c == QLatin1Char(Quote) && cell.trimmed().isEmpty()) {
            // Quotes open a cell only when nothing but blanks came before; later in a plain cell,
            // as in 5"x, the quote is an ordinary character.
            quoted = true;
            cellWasQuoted = true;
            cell.clear();
        } else if (c == QLatin1Char(separator)) {
            endCell();
        } else if (c == QLatin1Char('\n')) {
            endCell();
            records << record;
            record = Record{++line, {}};
        } else if (c != QLatin1Char('\r')) {
            cell += c;
        }
    }
    if (quoted) {
        openLine = record.line;
        return std::nullopt;
    }
    // The last record needs no line feed. After a closing line feed this adds a record with one
    // empty cell, which the caller drops as blank.
    endCell();
    records << record;
    return records;
}

bool IsBlank(const Record &record)
{
    return std::all_of(record.cells.cbegin(), record.cells.cend(), [](const QString &cell) { return cell.isEmpty(); });
}

} // namespace

std::variant<QList<SeriesValueRow>, SeriesValuesError> ReadSeriesValues(const QByteArray &csv)
{
    if (csv.size() > MaxSeriesValuesSize)
        return SeriesValuesError{0, QStringLiteral("the file is larger than %1 bytes").arg(MaxSeriesValuesSize)};
    QByteArray bytes = csv;
    // The byte order mark must go before decoding, or it could end up in the first column's name
    // or upset the comparison below.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    // Invalid sequences decode to replacement characters, so encoding the text again gives
    // different bytes.
    if (text.toUtf8() != bytes)
        return SeriesValuesError{0, QStringLiteral("the file is not UTF-8 text")};
    int openLine = 0;
    const std::optional<QList<Record>> records = SplitRecords(text, SeparatorOf(text), openLine);
    if (!records)
        return SeriesValuesError{openLine, QStringLiteral("a quote is not closed")};

    QList<Record> rows;
    for (const Record &record : *records) {
        if (!IsBlank(record))
            rows << record;
    }
    if (rows.isEmpty())
        return SeriesValuesError{0, QStringLiteral("the file has no header")};
    const Record header = rows.takeFirst();
    for (qsizetype column = 0; column < header.cells.size(); ++column) {
        const QString &name = header.cells[column];
        if (name.count(QLatin1Char(':')) < 1 || name.endsWith(QLatin1Char(':')))
            return SeriesValuesError{header.line, QStringLiteral("column %1 '%2' names no setting as show prints it "
                                                                 "(\"place: name\")").arg(column + 1).arg(name)};
        // indexOf finds the first column of that name, so a different position means a repeat.
        if (header.cells.indexOf(name) != column)
            return SeriesValuesError{header.line, QStringLiteral("column '%1' comes twice").arg(name)};
    }
    if (rows.isEmpty())
        return SeriesValuesError{0, QStringLiteral("the file has no rows of values")};

    QList<SeriesValueRow> values;
    for (const Record &row : rows) {
        // A shorter row is accepted; its missing cells count as empty.
        if (row.cells.size() > header.cells.size())
            return SeriesValuesError{row.line, QStringLiteral("%1 cells, the header names %2")
                                                   .arg(row.cells.size()).arg(header.cells.size())};
        QString lines;
        for (qsizetype column = 0; column < row.cells.size(); ++column) {
            // An empty cell adds no line, so the row does not mention that setting. Under "A: b;C:
            // d" the row "5;" gives just "A: b: 5".
            if (!row.cells[column].isEmpty())
                lines += header.cells[column] + QStringLiteral(": ") + EscapeCardValue(row.cells[column]) + QLatin1Char('\n');
        }
        values << SeriesValueRow{row.line, lines.toUtf8()};
    }
    return values;
}

std::optional<SeriesValuesError> ApplySeriesValues(const DeviceModel &model, quint8 *image, ObjectCard &card,
                                                   const SeriesValueRow &row)
{
    const std::optional<SettingsTextError> error = ApplySettingsText(model, image, card, row.text);
    if (!error)
        return std::nullopt;
    // The row's text has a line per cell; the file's line is the row's.
    return SeriesValuesError{row.line, error->text.isEmpty() ? error->problem
                                                             : QStringLiteral("%1 (%2)").arg(error->problem, error->text)};
}

// Stops at the first refused row. The image must hold at least model.imageSize bytes.
std::optional<SeriesValuesError> CheckSeriesValues(const DeviceModel &model, const quint8 *image,
                                                   const ObjectCard &card, const QList<SeriesValueRow> &rows)
{
    for (const SeriesValueRow &row : rows) {
        // Fresh copies for each row keep the caller's image and card unchanged and stop one row's
        // values from affecting the check of the next.
        std::vector<quint8> copy(image, image + model.imageSize);
        ObjectCard cardCopy = card;
        if (std::optional<SeriesValuesError> refused = ApplySeriesValues(model, copy.data(), cardCopy, row))
            return refused;
    }
    return std::nullopt;
}

} // namespace kv717
