/*
 * Builds a series report as one HTML page: a summary count, the configuration with its card, then
 * a table with one row per device. TableColumns sets the widths and DeviceRow fills cells in the
 * same order, so the two must change together. The values file's columns follow the eight fixed
 * ones in both.
 */
#include "series/SeriesReport.h"

#include "documents/DocumentHtml.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <vector>

namespace kv717 {
namespace {

using namespace document;

constexpr char Title[] = "Отчёт о записи серии";

// Names, numbers, dates and times are never broken: a share narrow enough to leave the others
// room broke "KV717LD" and "Версия" in two.
constexpr std::array<Column, 8> DeviceColumns = {{{"№", 4, true},
                                                  {"Время", 11, true},
                                                  {"Порт", 11, true},
                                                  {"Версия", 8, true},
                                                  {"Модель", 11, true},
                                                  {"Результат", 13},
                                                  {"Подробности", 18},
                                                  {"Записи журнала", 24}}};

// The devices' own values take this share of the width at most, taken from every column alike.
constexpr int ValuesShare = 40;
// Up to three value columns get 12 each; from four on they divide the cap of 40, so four get 10
// each.
constexpr int ValueShareEach = 12;

/// The table's columns: the device's, then one per value; headers kept alive in names.
std::vector<Column> TableColumns(const QStringList &valueNames, std::vector<QByteArray> &names)
{
    // With no value names the share is 0: the fixed widths, which add up to 100, stay as they are,
    // and the division by the number of names below is never reached.
    const int share = std::min(ValuesShare, ValueShareEach * int(valueNames.size()));
    std::vector<Column> columns;
    for (Column column : DeviceColumns) {
        // With two value columns the share is 24, so a width of 24 becomes 24 * 76 / 100 = 18.
        // Division rounds down, and the floor of 1 keeps a column from vanishing.
        column.width = std::max(1, column.width * (100 - share) / 100);
        columns.push_back(column);
    }
    names.clear();
    for (const QString &name : valueNames)
        names.push_back(name.toUtf8());
    // A column holds a bare pointer into names, so the caller must keep names alive and unchanged
    // for as long as it uses the columns.
    for (const QByteArray &name : names)
        columns.push_back({name.constData(), std::max(1, share / int(valueNames.size()))});
    return columns;
}

QString DeviceRow(const SeriesDevice &device, const QStringList &valueNames, std::span<const Column> columns)
{
    QStringList entries;
    // Only the file name of each journal entry is shown, not its folder; a device with neither
    // entry gets an empty cell.
    for (const QString &entry : {device.replacedEntry, device.writtenEntry}) {
        if (!entry.isEmpty())
            entries << QFileInfo(entry).fileName();
    }
    QStringList cells{QString::number(device.number), Html(device.time.toString(QStringLiteral("dd.MM.yyyy\nHH:mm:ss"))),
                Html(device.port), device.version ? QString::number(*device.version) : QString(), Html(device.model),
                Html(SeriesOutcomeText(device.outcome)), Html(device.details.join(QLatin1Char('\n'))),
                Html(entries.join(QLatin1Char('\n')))};
    // Fields lines the values up under valueNames, with blanks for missing ones; its leading
    // fields, already laid out above in the report's own form, are cut off.
    for (const QString &value : device.Fields(valueNames).mid(SeriesRecordColumns().size()))
        cells << Html(value);
    return Row(cells, columns);
}

} // namespace

QString SeriesReportTitle(const ObjectCard &card)
{
    const QString name = card.Field(CardField::Name);
    const QString title = QString::fromUtf8(Title);
    return name.isEmpty() ? title : title + QStringLiteral(": ") + name;
}

QString SeriesReportHtml(const SeriesReportSource &source)
{
    // Only verified writes count. A device whose echo differs is left out of the first number but
    // is in the total, as are refused ones: three verified among five turns reads as 3 of 5.
    const auto written = std::count_if(source.devices.cbegin(), source.devices.cend(), [](const SeriesDevice &device) {
        return device.outcome == SeriesOutcome::Written;
    });
    // Declared before columns and kept until the page is built, because the column headers point
    // into it.
    std::vector<QByteArray> names;
    const std::vector<Column> columns = TableColumns(source.valueNames, names);
    QString rows;
    for (const SeriesDevice &device : source.devices)
        rows += DeviceRow(device, source.valueNames, columns);
    const QString summary = QStringLiteral("Записано и проверено: %1 из %2.").arg(written).arg(source.devices.size());
    // The card and the table are appended after the marks are filled, so a '%' in their text
    // cannot be mistaken for one.
    return Page(SeriesReportTitle(source.configuration.card),
                QStringLiteral("<h1>%1</h1>\n<p>%2</p>\n").arg(QString::fromUtf8(Title), Html(summary))
                    + CardDocumentBody(source.configuration) + QStringLiteral("<h2>Приборы</h2>\n")
                    + GridTable(QStringLiteral("Приборы серии"), columns, rows));
}

} // namespace kv717
