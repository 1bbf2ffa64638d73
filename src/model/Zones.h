#pragma once

// The zones of a model: the device's own loops and, on a model with zone
// expanders, their loops, each with its number and the place text every
// reader of settings uses for it.

#include <QList>
#include <QString>

namespace kv717 {

struct DeviceModel;

/// One zone of a model.
struct Zone {
    int number = 0;    ///< 1 to 8 for the device's own loops, 9 to 72 for the zone expanders' loops
    int expander = 0;  ///< 0 for the device's own loops, 1 to 8 for a zone expander's
    int loop = 0;      ///< the loop's number as the window shows it, from 1
    QString place;     ///< "Прибор, шлейф 3 (зона 03)", "Расширитель 2, шлейф 3 (зона 19)"
};

/// Place text of the device's own loop shown as number shown.
QString OwnLoopPlace(int shown);
/// Place text of loop n (1 to 8) of zone expander e (1 to 8).
QString ExpanderLoopPlace(int e, int n);

/// The zones of a model in order: its own loops, then those of its zone expanders.
QList<Zone> ZonesOf(const DeviceModel &model);

} // namespace kv717
