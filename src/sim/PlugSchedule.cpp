/*
 * Parses the texts that describe replugged devices, and runs the timer that switches between a
 * device on the line and an empty line. start() puts device 1 on the line without a signal; from
 * then on Toggle restarts the single-shot timer with the length of the phase it enters.
 */
#include "sim/PlugSchedule.h"

namespace kv717 {

namespace {

constexpr int LongestPhaseMs = 3'600'000;
constexpr char SilentOnWrite[] = "silent-on-write";

} // namespace

std::optional<QList<PluggedDevice>> ParsePluggedDevices(const QString &text)
{
    QList<PluggedDevice> devices;
    for (const QString &entry : text.split(QLatin1Char(','))) {
        const QStringList parts = entry.trimmed().split(QLatin1Char(':'));
        PluggedDevice device{FindModelByName(parts.front()), false};
        if (!device.model || parts.size() > 2)
            return std::nullopt;
        if (parts.size() == 2) {
            if (parts.back() != QLatin1String(SilentOnWrite))
                return std::nullopt;
            device.silentOnWrite = true;
        }
        devices << device;
    }
    return devices;
}

std::optional<QPair<int, int>> ParseReplugTimes(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    int ms[2] = {};
    for (int i = 0; i < 2; ++i) {
        bool ok = false;
        const double seconds = parts[i].trimmed().toDouble(&ok);
        // Written as a negation so that NaN, which is not above 0, is refused too.
        if (!ok || !(seconds > 0) || seconds * 1000 > LongestPhaseMs)
            return std::nullopt;
        // 2.0 gives 2000; 0.0001 rounds to 0 and is raised to 1 ms.
        ms[i] = qMax(1, qRound(seconds * 1000));
    }
    return QPair<int, int>(ms[0], ms[1]);
}

PlugSchedule::PlugSchedule(int onMs, int offMs, QObject *parent) : QObject(parent), m_onMs(onMs), m_offMs(offMs)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PlugSchedule::Toggle);
}

void PlugSchedule::start()
{
    m_plugged = true;
    m_number = 1;
    m_timer.start(m_onMs);
}

void PlugSchedule::Toggle()
{
    // State, number and timer change before the signal, so a slot that asks plugged() sees the new
    // phase.
    m_plugged = !m_plugged;
    if (m_plugged) {
        ++m_number;
        m_timer.start(m_onMs);
        emit pluggedIn(m_number);
    } else {
        m_timer.start(m_offMs);
        emit unplugged(m_number);
    }
}

} // namespace kv717
