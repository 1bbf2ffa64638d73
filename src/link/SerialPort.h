#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace kv717 {

/// The serial port as the exchange uses it. The real one is SystemSerialPort;
/// tests use scripted fakes.
class SerialPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialPort() override = default;

    /// The name the next open uses ("\\.\COMn" or a device path). Ignored while open.
    virtual void setPortName(const QString &name) = 0;
    /// The name the next open uses.
    virtual QString portName() const = 0;

    /// Opens the port exclusively with the device's line settings, discarding
    /// anything pending. True when open (also when it already was); false when the
    /// port is missing, busy or cannot be set up, and it is then left closed.
    virtual bool open() = 0;
    /// Releases the port; does nothing when it is closed.
    virtual void close() = 0;
    /// True while the port is open.
    virtual bool isOpen() const = 0;
    /// Discards everything received and not yet delivered and everything not yet
    /// sent; does nothing when the port is closed.
    virtual void flush() = 0;
    /// Queues bytes for sending; returns how many were accepted.
    virtual qint64 send(const QByteArray &bytes) = 0;
    /// Why the last open failed, in lines for the user; empty when nothing is known.
    virtual QString lastError() const { return {}; }

signals:
    /// Bytes received since the previous delivery, in arrival order.
    void dataReceived(const QByteArray &bytes);
    /// The port went away while open (adapter unplugged); it is closed now.
    void portLost();
};

} // namespace kv717
