/*
 * Builds a model's zone list, own loops first and expander loops after them, with place texts from
 * the two functions that other callers can use too.
 */
#include "model/Zones.h"

#include "model/DeviceCatalogue.h"
#include "model/ImageLayout.h"

namespace kv717 {
namespace {

// Pads to at least two digits: 3 becomes 03, 19 stays 19.
QString TwoDigits(int number) { return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')); }

} // namespace

QString OwnLoopPlace(int shown)
{
    return QStringLiteral("Прибор, шлейф %1 (зона %2)").arg(shown).arg(TwoDigits(shown));
}

QString ExpanderLoopPlace(int e, int n)
{
    return QStringLiteral("Расширитель %1, шлейф %2 (зона %3)").arg(e).arg(n).arg(TwoDigits(layout::ZoneNumber(e, n)));
}

QList<Zone> ZonesOf(const DeviceModel &model)
{
    QList<Zone> zones;
    // An own loop has expander 0, and its zone number equals its loop number.
    for (int n = 1; n <= model.ownLoops; ++n)
        zones.push_back({n, 0, n, OwnLoopPlace(n)});
    if (model.HasZoneExpanderArea()) {
        for (int e = 1; e <= layout::Expanders; ++e) {
            for (int n = 1; n <= layout::LoopsPerExpander; ++n)
                zones.push_back({layout::ZoneNumber(e, n), e, n, ExpanderLoopPlace(e, n)});
        }
    }
    return zones;
}

} // namespace kv717
