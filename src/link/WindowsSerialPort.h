#pragma once

#include "link/PortFailure.h"
#include "link/SerialPort.h"

#include <memory>

namespace kv717 {

/// The serial port over Windows' own serial calls: 9600 bit/s, 8 data bits, no
/// parity, one stop bit, no flow control, DTR and RTS not asserted, opened
/// exclusively (as Windows opens every COM port). Reads and writes run
/// overlapped and their completion wakes the event loop, without polling:
/// received bytes are delivered once the line pauses after them.
class WindowsSerialPort : public SerialPort {
    Q_OBJECT
public:
    /// A closed port named by DefaultPortName().
    explicit WindowsSerialPort(QObject *parent = nullptr);
    ~WindowsSerialPort() override;

    /// Sets the name the next open uses; ignored while the port is open.
    void setPortName(const QString &name) override;
    /// The name the next open uses ("\\.\COMn").
    QString portName() const override;

    /// Opens the port and sets it up; true when open. A missing or busy port,
    /// something that is no serial port, or one that refuses the line settings
    /// gives false and stays closed.
    bool open() override;
    /// Releases the port, ending what it was reading and writing; does nothing when closed.
    void close() override;
    /// True while the port is open.
    bool isOpen() const override;
    /// Discards both directions; does nothing when closed.
    void flush() override;
    /// Queues the bytes; returns how many were accepted (0 when closed).
    qint64 send(const QByteArray &bytes) override;

    /// Why the last open failed: the port, the reason and a hint; empty after a success.
    QString lastError() const override;
    /// The same failure in one English line for the command line's reports; empty after a success.
    QString lastErrorLine() const;

private:
    struct Io;

    void fail(PortFailure failure, unsigned long error);
    void startRead();
    void onReadDone();
    void startWrite();
    void onWriteDone();
    void lose();

    std::unique_ptr<Io> m_io;
    QString m_name;
    QString m_lastError;
    QString m_lastErrorLine;
};

} // namespace kv717
