#include "series/SeriesReport.h"

#include "documents/DocumentHtml.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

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

QString DeviceRow(const SeriesDevice &device)
{
    QStringList entries;
    for (const QString &entry : {device.replacedEntry, device.writtenEntry}) {
        if (!entry.isEmpty())
            entries << QFileInfo(entry).fileName();
    }
    return Row({QString::number(device.number), Html(device.time.toString(QStringLiteral("dd.MM.yyyy\nHH:mm:ss"))),
                Html(device.port), device.version ? QString::number(*device.version) : QString(), Html(device.model),
                Html(SeriesOutcomeText(device.outcome)), Html(device.details.join(QLatin1Char('\n'))),
                Html(entries.join(QLatin1Char('\n')))},
               DeviceColumns);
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
    const auto written = std::count_if(source.devices.cbegin(), source.devices.cend(), [](const SeriesDevice &device) {
        return device.outcome == SeriesOutcome::Written;
    });
    QString rows;
    for (const SeriesDevice &device : source.devices)
        rows += DeviceRow(device);
    const QString summary = QStringLiteral("Записано и проверено: %1 из %2.").arg(written).arg(source.devices.size());
    return Page(SeriesReportTitle(source.configuration.card),
                QStringLiteral("<h1>%1</h1>\n<p>%2</p>\n").arg(QString::fromUtf8(Title), Html(summary))
                    + CardDocumentBody(source.configuration) + QStringLiteral("<h2>Приборы</h2>\n")
                    + GridTable(QStringLiteral("Приборы серии"), DeviceColumns, rows));
}

} // namespace kv717
