#include "sim/LinePacer.h"

namespace kv717 {
namespace {

constexpr qint64 NanosecondsPerSecond = 1'000'000'000;
// Bytes are let through a few at a time; a millisecond is about one byte time.
constexpr int TickMs = 1;

} // namespace

LinePacer::LinePacer(bool paced, QObject *parent) : QObject(parent), m_paced(paced)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(TickMs);
    connect(&m_timer, &QTimer::timeout, this, &LinePacer::release);
}

void LinePacer::push(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (!m_paced) {
        emit released(bytes);
        return;
    }
    if (m_queue.isEmpty()) {
        // The line was idle: the first byte starts now.
        m_clock.start();
        m_releasedSinceStart = 0;
        m_timer.start();
    }
    m_queue.append(bytes);
}

void LinePacer::release()
{
    const qint64 due = m_clock.nsecsElapsed() * BytesPerSecond / NanosecondsPerSecond;
    const qint64 count = qMin<qint64>(due - m_releasedSinceStart, m_queue.size());
    if (count <= 0)
        return;
    const QByteArray bytes = m_queue.left(count);
    m_queue.remove(0, count);
    m_releasedSinceStart += count;
    if (m_queue.isEmpty())
        m_timer.stop();
    emit released(bytes);
}

} // namespace kv717
