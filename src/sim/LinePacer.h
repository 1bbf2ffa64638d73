#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace kv717 {

/// Lets bytes through either at once or at the pace of a 9600 bit/s line with
/// ten bits a byte: a byte is let through when its last bit would have arrived.
class LinePacer : public QObject {
    Q_OBJECT
public:
    /// Bytes a second on the real line: 9600 bit/s, start bit, 8 data bits, stop bit.
    static constexpr qint64 BytesPerSecond = 960;

    /// A pacer that paces when paced is true and lets everything through at once otherwise.
    explicit LinePacer(bool paced, QObject *parent = nullptr);

    /// Queues bytes behind those still on their way.
    void push(const QByteArray &bytes);

signals:
    /// Bytes whose time has come, in order.
    void released(const QByteArray &bytes);

private:
    void release();

    bool m_paced;
    QByteArray m_queue;
    QElapsedTimer m_clock;
    qint64 m_releasedSinceStart = 0;
    QTimer m_timer;
};

} // namespace kv717
