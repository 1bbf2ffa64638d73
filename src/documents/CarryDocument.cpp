/*
 * Turns a report on settings carried from one model to another into Russian texts and an HTML
 * page. The page opens with a title and summary, adds notes that depend on the report, and ends
 * with one table row per setting. The report's source and target models are dereferenced for the
 * title, so both must be set.
 */
#include "documents/CarryDocument.h"

#include "documents/DocumentHtml.h"
#include "model/DeviceCatalogue.h"

#include <algorithm>
#include <array>

namespace kv717 {
namespace {

constexpr std::array<document::Column, 6> Columns = {{
    {"Итог", 11, true},
    {"Где", 25},
    {"Настройка", 16},
    {"Было", 16},
    {"Стало", 16},
    {"Почему", 16},
}};

} // namespace

QString CarryOutcomeText(CarryOutcome outcome)
{
    switch (outcome) {
    case CarryOutcome::Carried:
        return QStringLiteral("перенесено");
    case CarryOutcome::Changed:
        return QStringLiteral("изменено");
    case CarryOutcome::Dropped:
        return QStringLiteral("отброшено");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

QString CarrySummaryText(const CarryReport &report)
{
    // Counts the dropped settings that were not at their factory value, a subset of all dropped
    // ones: with 5 dropped, 3 of them factory, the text says 5 and then 2.
    const qsizetype setDropped = std::count_if(report.settings.begin(), report.settings.end(), [](const CarriedSetting &s) {
        return s.outcome == CarryOutcome::Dropped && !s.factory;
    });
    return QStringLiteral("Перенесено: %1, изменено: %2, отброшено: %3 (из них заданных: %4).")
        .arg(report.Count(CarryOutcome::Carried))
        .arg(report.Count(CarryOutcome::Changed))
        .arg(report.Count(CarryOutcome::Dropped))
        .arg(setDropped);
}

QString CarryDocumentTitle(const CarryReport &report)
{
    return QStringLiteral("Перенос настроек %1 → %2").arg(report.source->Id(), report.target->Id());
}

QString CarryDocumentHtml(const CarryReport &report)
{
    // A copy is sorted, so the report keeps its own order.
    QList<CarriedSetting> settings = report.settings;
    // Dropped settings that differ from the factory value get rank 0 and come first. The sort must
    // be stable to keep the report's order within each rank: carried A, dropped B, changed C,
    // dropped D become B, D, A, C when B and D are not factory values.
    std::stable_sort(settings.begin(), settings.end(), [](const CarriedSetting &a, const CarriedSetting &b) {
        auto rank = [](const CarriedSetting &s) { return s.outcome == CarryOutcome::Dropped && !s.factory ? 0 : 1; };
        return rank(a) < rank(b);
    });
    QString rows;
    for (const CarriedSetting &setting : settings) {
        rows += document::Row({document::Html(CarryOutcomeText(setting.outcome)), document::Html(setting.from.place),
                               document::Html(setting.from.name), document::Html(setting.from.value),
                               document::Html(setting.value), document::Html(setting.reason)},
                              Columns);
    }
    QString body = QStringLiteral("<h1>%1</h1>\n").arg(document::Html(CarryDocumentTitle(report)));
    body += QStringLiteral("<p>%1</p>\n").arg(document::Html(CarrySummaryText(report)));
    if (report.SameModel())
        body += QStringLiteral("<p>Модель та же: настройки скопированы, ничего не изменилось.</p>\n");
    if (report.otherBytes > 0)
        body += QStringLiteral("<p>Прочие байты (%1) не переносятся между моделями: у них разный смысл.</p>\n")
                    .arg(report.otherBytes);
    body += document::GridTable(QStringLiteral("Настройки"), Columns, rows);
    return document::Page(CarryDocumentTitle(report), body);
}

} // namespace kv717
