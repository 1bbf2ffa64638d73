#pragma once

#include "link/PortFailure.h"
#include "link/SerialPort.h"

#include <memory>

namespace kv717 {

/// The serial port over Windows' own serial calls: 9600 bit/s, 8 data bits, no
/// parity, one stop bit, no flow control, DTR and RTS not asserted, opened
/// exclusively (as Windows opens every COM port). Reads and writes run
/// overlapped and their completion wakes the event loop, without polling:
/// received bytes are delivered as they arrive.
class WindowsSerialPort : public SerialPort {
    Q_OBJECT
public:
    /// A closed port named by DefaultPortName().
    explicit WindowsSerialPort(QObject *parent = nullptr);
    ~WindowsSerialPort() override;

    // As SerialPort promises; a name is "\\.\COMn", and something that is no
    // serial port does not open.
    void setPortName(const QString &name) override;
    QString portName() const override;
    bool open() override;
    void close() override;
    bool isOpen() const override;
    void flush() override;
    qint64 send(const QByteArray &bytes) override;
    QString lastError() const override;

    /// Why the last open failed in one English line for the command line's reports; empty after a success.
    QString lastErrorLine() const;

private:
    struct Io;
    struct IoEnd {
        void operator()(Io *io) const;
    };

    void fail(PortFailure failure, unsigned long error);
    void startRead();
    void onReadDone();
    void startWrite();
    void onWriteDone();
    void lose();

    std::unique_ptr<Io, IoEnd> m_io;
    QString m_name;
    QString m_lastError;
    QString m_lastErrorLine;
};

} // namespace kv717
