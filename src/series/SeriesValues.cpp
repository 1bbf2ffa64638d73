#include "series/SeriesValues.h"

#include "documents/Csv.h"
#include "model/DeviceCatalogue.h"
#include "model/SettingsText.h"

#include <algorithm>
#include <vector>

namespace kv717 {
namespace {

bool IsBlank(const CsvRecord &record)
{
    return std::all_of(record.cells.cbegin(), record.cells.cend(), [](const QString &cell) { return cell.isEmpty(); });
}

/// "place: name" of a cell's line "place: name: value".
QString SettingOfCell(const QString &cell)
{
    const QString separator = QStringLiteral(": ");
    const qsizetype name = cell.indexOf(separator);
    const qsizetype value = name < 0 ? -1 : cell.indexOf(separator, name + separator.size());
    return value < 0 ? cell : cell.left(value);
}

/// The separator as the reasons name it, in English and in Russian.
std::pair<QString, QString> SeparatorWords(QChar separator)
{
    if (separator == QLatin1Char('\t'))
        return {QStringLiteral("tabs"), QStringLiteral("табуляциям")};
    if (separator == QLatin1Char(';'))
        return {QStringLiteral("semicolons"), QStringLiteral("точкам с запятой")};
    return {QStringLiteral("commas"), QStringLiteral("запятым")};
}

} // namespace

std::variant<QList<SeriesValueRow>, SeriesValuesError> ReadSeriesValues(const QByteArray &csv)
{
    if (csv.size() > MaxSeriesValuesSize)
        return SeriesValuesError{0, {SeriesProblem::FileTooLarge, {QString::number(MaxSeriesValuesSize)}}};
    QByteArray bytes = csv;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        return SeriesValuesError{0, {SeriesProblem::NotUtf8, {}}};
    int openLine = 0;
    const QChar separator = CsvSeparatorOf(text);
    const std::optional<QList<CsvRecord>> records = ReadCsv(text, separator, &openLine);
    if (!records)
        return SeriesValuesError{openLine, {SeriesProblem::QuoteNotClosed, {}}};

    QList<CsvRecord> rows;
    for (const CsvRecord &record : *records) {
        if (!IsBlank(record))
            rows << record;
    }
    if (rows.isEmpty())
        return SeriesValuesError{0, {SeriesProblem::NoHeader, {}}};
    const CsvRecord header = rows.takeFirst();
    for (qsizetype column = 0; column < header.cells.size(); ++column) {
        const QString &name = header.cells[column];
        if (name.count(QLatin1Char(':')) < 1 || name.endsWith(QLatin1Char(':')))
            return SeriesValuesError{header.line, {SeriesProblem::ColumnNamesNothing,
                                                   {QString::number(column + 1), name, SeparatorWords(separator).first,
                                                    SeparatorWords(separator).second}}};
        if (header.cells.indexOf(name) != column)
            return SeriesValuesError{header.line, {SeriesProblem::ColumnTwice, {name}}};
    }
    if (rows.isEmpty())
        return SeriesValuesError{0, {SeriesProblem::NoRows, {}}};

    QList<SeriesValueRow> values;
    for (const CsvRecord &row : rows) {
        if (row.cells.size() > header.cells.size())
            return SeriesValuesError{row.line, {SeriesProblem::TooManyCells, {QString::number(row.cells.size()),
                                                                              QString::number(header.cells.size())}}};
        QString lines;
        QList<SeriesValue> cells;
        for (qsizetype column = 0; column < header.cells.size(); ++column) {
            const QString cell = row.cells.value(column);
            if (!cell.isEmpty())
                lines += header.cells[column] + QStringLiteral(": ") + EscapeCardValue(cell) + QLatin1Char('\n');
            cells << SeriesValue{header.cells[column], cell};
        }
        values << SeriesValueRow{row.line, lines.toUtf8(), cells};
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
    const QString problem = error->text.isEmpty() ? error->problem : QStringLiteral("%1 (%2)").arg(error->problem, error->text);
    if (error->unknown)
        return SeriesValuesError{row.line, {SeriesProblem::UnknownSetting, {problem, SettingOfCell(error->text), model.Id()}}};
    return SeriesValuesError{row.line, {SeriesProblem::ValueRefused, {problem, error->text}}};
}

std::optional<SeriesValuesError> CheckSeriesValues(const DeviceModel &model, const quint8 *image,
                                                   const ObjectCard &card, const QList<SeriesValueRow> &rows)
{
    for (const SeriesValueRow &row : rows) {
        std::vector<quint8> copy(image, image + model.imageSize);
        ObjectCard cardCopy = card;
        if (std::optional<SeriesValuesError> refused = ApplySeriesValues(model, copy.data(), cardCopy, row))
            return refused;
    }
    return std::nullopt;
}

} // namespace kv717
