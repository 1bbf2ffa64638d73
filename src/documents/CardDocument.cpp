/*
 * Builds the object card's HTML from the card, the model and the settings read from the image.
 * CardDocumentBody groups the settings by place once, and the zone and settings sections both draw
 * on that grouping: places that belong to zones go into the zone tables, the others into tables of
 * their own. CardDocumentHtml wraps the body with a heading and signature lines. The source's
 * model is dereferenced without a check, so it must be set.
 */
#include "documents/CardDocument.h"

#include "documents/DocumentHtml.h"
#include "model/DeviceCatalogue.h"
#include "model/ImageSettings.h"
#include "model/Zones.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>
#include <span>

namespace kv717 {
namespace {

using namespace document;

constexpr char Title[] = "Карточка объекта";
constexpr char NoValue[] = "—";

QString U(const char *text) { return QString::fromUtf8(text); }

// Pads with a zero: 7 becomes "07", while 12 stays "12".
QString TwoDigits(int number) { return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')); }

// The widths in each of these column sets add up to 100, and the cells of a row must follow the
// same order as the columns.
constexpr std::array<Column, 6> LoopColumns = {
    {{"Зона", 7}, {"Шлейф", 10}, {"Тип", 17}, {"Событие", 30}, {"Сброс питания", 12}, {"Название", 24}}};
constexpr std::array<Column, 3> NameColumns = {{{"Зона", 10}, {"Шлейф", 10}, {"Название", 80}}};
constexpr std::array<Column, 2> SettingColumns = {{{"Параметр", 50}, {"Значение", 50}}};

/// The describer's settings by place, each place's in the describer's order.
class SettingsByPlace {
public:
    explicit SettingsByPlace(const QList<Setting> &settings)
    {
        for (const Setting &setting : settings) {
            // The hash keeps no order, so a place is noted in m_places the first time it is met;
            // this must happen before the insertion below, which makes the place known.
            if (!m_settings.contains(setting.place))
                m_places.push_back(setting.place);
            m_settings[setting.place].push_back(setting);
        }
    }

    const QStringList &Places() const { return m_places; }
    // An unknown place gives an empty list and adds nothing to the hash.
    QList<Setting> At(const QString &place) const { return m_settings.value(place); }
    bool Has(const QString &place) const { return m_settings.contains(place); }

    /// The value of a setting, or nothing when the model has no such setting.
    std::optional<QString> Value(const QString &place, const QString &name) const
    {
        // The first setting of that name wins if a place holds several.
        for (const Setting &setting : m_settings.value(place)) {
            if (setting.name == name)
                return setting.value;
        }
        return std::nullopt;
    }

    /// True when some place has this setting with this value.
    bool AnyHas(const QString &name, const QString &value) const
    {
        for (const QList<Setting> &settings : m_settings) {
            for (const Setting &setting : settings) {
                if (setting.name == name && setting.value == value)
                    return true;
            }
        }
        return false;
    }

private:
    QStringList m_places;
    QHash<QString, QList<Setting>> m_settings;
};

QString FieldsTable(const CardDocumentSource &source)
{
    QString rows;
    const auto add = [&rows](const QString &label, const QString &value) {
        // Both texts are escaped here, so callers pass them plain; escaping them earlier would
        // show the entities in the document.
        rows += QStringLiteral("<tr><td class=\"label\"><b>%1</b></td><td>%2</td></tr>\n").arg(Html(label), Html(value));
    };
    for (CardField field : CardFields)
        add(Capitalised(CardFieldLabel(field)), source.card.Field(field));
    add(QStringLiteral("Прибор"), source.model->Caption().simplified());
    if (source.version)
        add(QStringLiteral("Версия прибора"), QString::number(*source.version));
    add(QStringLiteral("Дата"), source.date.toString(QStringLiteral("dd.MM.yyyy")));
    return QStringLiteral("<table class=\"fields\" cellspacing=\"0\" cellpadding=\"2\">\n") + rows
           + QStringLiteral("</table>\n");
}

/// The zones of a zone expander are listed when it is on, or when the card names one of them.
QList<Zone> ListedZones(const QList<Zone> &zones, const SettingsByPlace &settings, const ObjectCard &card,
                        QSet<int> &offExpanders)
{
    // First pass: expanders with at least one zone named on the card. It must be finished before
    // the second pass, because a name on an expander's last zone also brings in its earlier zones.
    QSet<int> named;
    for (const Zone &zone : zones) {
        if (zone.expander != 0 && !card.ZoneName(zone.number).isEmpty())
            named.insert(zone.expander);
    }
    QList<Zone> listed;
    for (const Zone &zone : zones) {
        // Expander 0 stands for the device itself, whose zones are always listed. For the others
        // the switch is sought in all places, as its setting need not stand in the zone's own
        // place.
        const bool on = zone.expander == 0
                        || settings.AnyHas(U(settingwords::Expander).arg(zone.expander), U(settingwords::On));
        // Example: expander 2 is off and the card names one of its zones, so all its zones are
        // listed and 2 goes into offExpanders for the caller to mark. An expander that is off with
        // no named zone is left out entirely.
        if (!on && named.contains(zone.expander))
            offExpanders.insert(zone.expander);
        if (on || named.contains(zone.expander))
            listed.push_back(zone);
    }
    return listed;
}

QString ZonesSection(const CardDocumentSource &source, const SettingsByPlace &settings)
{
    const QList<Zone> zones = ZonesOf(*source.model);
    // A transmitter's image holds no loop settings: its zones are listed with their names only.
    const bool loopSettings = std::any_of(zones.cbegin(), zones.cend(),
                                          [&](const Zone &zone) { return settings.Has(zone.place); });
    const std::span<const Column> columns = loopSettings ? std::span<const Column>(LoopColumns) : NameColumns;
    // A table of its own for the device and for each expander: its head, repeated on
    // every page it runs on, keeps every row labelled with its group.
    QSet<int> offExpanders;
    QString section = QStringLiteral("<h2>Зоны</h2>\n");
    QString group;
    QString rows;
    // Starts at -1 because 0 is a real group, the device itself; the first zone therefore always
    // opens a group.
    int shownExpander = -1;
    // ListedZones runs once, before the first turn of the loop, so offExpanders is already
    // complete when a group's heading is made. Zones of one expander must stand next to each other
    // in the list, or the group would be split into several tables.
    for (const Zone &zone : ListedZones(zones, settings, source.card, offExpanders)) {
        if (zone.expander != shownExpander) {
            // A change of expander closes the table gathered so far. On the first zone there are
            // no rows yet, so no empty table is written.
            if (!rows.isEmpty())
                section += GridTable(group, columns, rows);
            rows.clear();
            shownExpander = zone.expander;
            // "Прибор" or "Расширитель 2", as the zone's place begins.
            group = zone.place.section(QStringLiteral(", "), 0, 0);
            if (offExpanders.contains(zone.expander))
                group += QStringLiteral(" (выключен)");
        }
        QStringList cells{TwoDigits(zone.number), QString::number(zone.loop)};
        // These three cells match the three middle columns of LoopColumns; with NameColumns they
        // must be left out, so both tests of loopSettings have to agree.
        if (loopSettings) {
            for (const char *name : {settingwords::LoopType, settingwords::LoopEvent, settingwords::FireReset})
                cells << Html(settings.Value(zone.place, U(name)).value_or(U(NoValue)));
        }
        cells << Html(source.card.ZoneName(zone.number));
        rows += Row(cells, columns);
    }
    // The loop closes a table only when the next group begins, so the last one is added here.
    if (!rows.isEmpty())
        section += GridTable(group, columns, rows);

    QStringList foreign;
    for (auto named = source.card.zoneNames.cbegin(); named != source.card.zoneNames.cend(); ++named) {
        // Compared with all zones of the model, not just the listed ones. If the model has zones 1
        // to 16 and the card names 3 and 20, only 20 is reported.
        if (std::none_of(zones.cbegin(), zones.cend(), [&](const Zone &zone) { return zone.number == named.key(); }))
            foreign << TwoDigits(named.key());
    }
    if (!foreign.isEmpty()) {
        section += QStringLiteral("<p class=\"note\"><i>Карточка называет зоны, которых у этого прибора нет (%1): "
                                  "названия сохранены в файле, но здесь не показаны.</i></p>\n")
                       .arg(foreign.join(QStringLiteral(", ")));
    }
    return section;
}

QString SettingsSection(const SettingsByPlace &settings, const QList<Zone> &zones)
{
    // Places already covered by the zone tables are skipped below, so that no setting is printed
    // twice.
    QSet<QString> zonePlaces;
    for (const Zone &zone : zones)
        zonePlaces.insert(zone.place);
    QString tables;
    for (const QString &place : settings.Places()) {
        if (zonePlaces.contains(place))
            continue;
        QString rows;
        for (const Setting &setting : settings.At(place))
            rows += Row({Html(Capitalised(setting.name)), Html(setting.value)}, SettingColumns);
        tables += GridTable(place, SettingColumns, rows, false);
    }
    // The heading appears only when at least one table follows it.
    return tables.isEmpty() ? QString() : QStringLiteral("<h2>Настройки прибора</h2>\n") + tables;
}

QString Signatures()
{
    return QStringLiteral("<table class=\"signatures\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\">"
                          "<tr><td><br/>Монтажник: ____________________</td>"
                          "<td><br/>Заказчик: ____________________</td></tr></table>\n");
}

} // namespace

QString CardDocumentTitle(const ObjectCard &card)
{
    const QString name = card.Field(CardField::Name);
    return name.isEmpty() ? U(Title) : U(Title) + QStringLiteral(": ") + name;
}

QString CardDocumentBody(const CardDocumentSource &source)
{
    // What the installer can see and set; the rest means nothing to a customer or a monitoring station.
    const SettingsByPlace settings(WindowSettings(*source.model, source.image));
    return FieldsTable(source) + ZonesSection(source, settings) + SettingsSection(settings, ZonesOf(*source.model));
}

QString CardDocumentHtml(const CardDocumentSource &source)
{
    // The page title carries the object's name, while the visible heading stays general, as the
    // name is already among the fields.
    return Page(CardDocumentTitle(source.card), QStringLiteral("<h1>") + U(Title) + QStringLiteral("</h1>\n")
                                                    + CardDocumentBody(source) + Signatures());
}

} // namespace kv717
