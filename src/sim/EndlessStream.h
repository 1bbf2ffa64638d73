#pragma once

#include <QByteArray>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

#include <optional>

namespace kv717 {

/// A line that never stops talking: random bytes, or one byte over and over, at
/// about the pace of a 9600 bit/s line, for as long as it runs.
class EndlessStream : public QObject {
    Q_OBJECT
public:
    /// Repeats byte, or sends random bytes when there is none.
    explicit EndlessStream(std::optional<quint8> byte, QObject *parent = nullptr);

    /// Starts the stream; does nothing when it runs already.
    void start();

signals:
    /// Bytes to put on the line now.
    void bytes(const QByteArray &bytes);

private:
    void next();

    std::optional<quint8> m_byte;
    QRandomGenerator m_random;
    QTimer m_timer;
};

} // namespace kv717
