#pragma once

#include "model/DeviceCatalogue.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace kv717 {

/// One device the installer plugs in after the first: its model, and whether it
/// stores writes without answering them (its echo lost, as when it goes silent
/// in the middle of its write).
struct PluggedDevice {
    const DeviceModel *model = nullptr;
    bool silentOnWrite = false;
};

/// Reads "ID[:silent-on-write],…", the devices plugged in after the first, in turn.
/// Nothing when an entry names no model or an unknown fault.
std::optional<QList<PluggedDevice>> ParsePluggedDevices(const QString &text);

/// Reads "ON,OFF" in seconds (e.g. "2.0,1.0"): how long a device answers after it is
/// plugged in and how long the line then stays without one. Both above zero, at most
/// an hour. Nothing when the text is not two such numbers.
std::optional<QPair<int, int>> ParseReplugTimes(const QString &text);

/// A bench where devices are plugged in one after another on one line: each answers
/// for onMs from the moment it is plugged in, then is unplugged and the line stays
/// silent for offMs, then the next device is plugged in, over and over.
class PlugSchedule : public QObject {
    Q_OBJECT
public:
    PlugSchedule(int onMs, int offMs, QObject *parent = nullptr);

    /// Starts with the first device plugged in.
    void start();
    /// Whether a device is on the line now.
    bool plugged() const { return m_plugged; }
    /// The number of the device on the line or last on it; 1 for the first.
    int number() const { return m_number; }

signals:
    /// The device number goes away.
    void unplugged(int number);
    /// Device number (2 and on) arrives.
    void pluggedIn(int number);

private:
    void Toggle();

    int m_onMs;
    int m_offMs;
    bool m_plugged = false;
    int m_number = 0;
    QTimer m_timer;
};

} // namespace kv717
