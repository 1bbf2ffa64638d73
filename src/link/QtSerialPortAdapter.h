#pragma once

#include "link/SerialPort.h"

#include <QSerialPort>

namespace kv717 {

/// The serial port over QSerialPort: 9600 bit/s, 8 data bits, no parity, one
/// stop bit, no flow control, DTR and RTS not asserted, exclusive open.
/// Received bytes are delivered as soon as they arrive.
class QtSerialPortAdapter : public SerialPort {
    Q_OBJECT
public:
    /// A closed port named by DefaultPortName().
    explicit QtSerialPortAdapter(QObject *parent = nullptr);
    ~QtSerialPortAdapter() override;

    /// Sets the name the next open uses; ignored while the port is open.
    void setPortName(const QString &name) override;
    /// The name the next open uses ("\\.\COMn" or a device path).
    QString portName() const override;

    /// Opens the system device of portName() exclusively and sets it up; true when
    /// open. A missing or busy device, a path that is no device (a file, a folder),
    /// or one that refuses the line settings gives false and stays closed.
    bool open() override;
    /// Releases the port; does nothing when closed.
    void close() override;
    /// True while the port is open.
    bool isOpen() const override;
    /// Discards both directions; does nothing when closed.
    void flush() override;
    /// Queues the bytes; returns how many were accepted (0 when closed).
    qint64 send(const QByteArray &bytes) override;

    /// Why the last open failed: the system device, the system's reason and a hint
    /// (see PortFailureText); empty after a success.
    QString lastError() const override;
    /// The same failure in one English line for the command line's reports; empty after a success.
    QString lastErrorLine() const;

private:
    bool applyLineSettings();
    void deliver();
    void onError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    QString m_name;
    QString m_lastError;
    QString m_lastErrorLine;
};

} // namespace kv717
