#pragma once

// The scripted port of the exchange tests: it records what the controller does
// with it and delivers what the test scripts.

#include "link/SerialPort.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>

namespace kv717::test {

/// A port that records what the controller does with it and delivers what the test scripts.
class FakePort : public SerialPort {
public:
    bool openSucceeds = true;
    QStringList calls;
    QList<QByteArray> sent;
    /// Runs inside send, like a device that answers while the request is still going out.
    std::function<void(const QByteArray &)> respond;

    void setPortName(const QString &name) override { m_name = name; }
    QString portName() const override { return m_name; }
    bool open() override
    {
        calls << QStringLiteral("open");
        m_open = m_open || openSucceeds;
        return m_open;
    }
    void close() override
    {
        calls << QStringLiteral("close");
        m_open = false;
    }
    bool isOpen() const override { return m_open; }
    void flush() override { calls << QStringLiteral("flush"); }
    qint64 send(const QByteArray &bytes) override
    {
        calls << QStringLiteral("send");
        sent << bytes;
        if (respond)
            respond(bytes);
        return bytes.size();
    }

    void deliver(const QByteArray &bytes) { emit dataReceived(bytes); }
    void lose()
    {
        m_open = false;
        emit portLost();
    }

private:
    QString m_name;
    bool m_open = false;
};

} // namespace kv717::test
