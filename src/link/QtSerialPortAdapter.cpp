#include "link/QtSerialPortAdapter.h"

#include "link/PortDiagnosis.h"
#include "link/PortName.h"

namespace kv717 {
namespace {

// Size of the receive queue the device's line is set up with; the tty driver
// owns its own queues, so this bounds the bytes held before a delivery.
constexpr qint64 ReceiveQueueSize = 2048;

} // namespace

QtSerialPortAdapter::QtSerialPortAdapter(QObject *parent) : SerialPort(parent), m_name(DefaultPortName())
{
    connect(&m_port, &QSerialPort::readyRead, this, &QtSerialPortAdapter::deliver);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialPortAdapter::onError);
}

QtSerialPortAdapter::~QtSerialPortAdapter() { close(); }

void QtSerialPortAdapter::setPortName(const QString &name)
{
    if (!m_port.isOpen())
        m_name = name;
}

QString QtSerialPortAdapter::portName() const { return m_name; }

bool QtSerialPortAdapter::open()
{
    if (m_port.isOpen())
        return true;
    m_lastError.clear();
    m_lastErrorLine.clear();
    const QString device = SystemDeviceOf(m_name);
    // A regular file opens and would swallow the request; a folder fails with a
    // reason that does not say what is wrong.
    if (const std::optional<QString> notPort = NotASerialPort(device)) {
        m_lastError = *notPort;
        m_lastErrorLine = PortFailureLine(device, QSerialPort::NoError);
        return false;
    }
    m_port.setPortName(device);
    m_port.setReadBufferSize(ReceiveQueueSize);
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_lastError = PortFailureText(device, m_port.error());
        m_lastErrorLine = PortFailureLine(device, m_port.error());
        return false;
    }
    if (!applyLineSettings()) {
        m_lastError = PortFailureText(device, m_port.error());
        m_lastErrorLine = PortFailureLine(device, m_port.error());
        m_port.close();
        return false;
    }
    m_port.clear(QSerialPort::AllDirections);
    return true;
}

bool QtSerialPortAdapter::applyLineSettings()
{
    if (!(m_port.setBaudRate(QSerialPort::Baud9600) && m_port.setDataBits(QSerialPort::Data8)
          && m_port.setParity(QSerialPort::NoParity) && m_port.setStopBits(QSerialPort::OneStop)
          && m_port.setFlowControl(QSerialPort::NoFlowControl)))
        return false;
    // Opening a tty raises DTR and RTS. Pseudo-terminals and some adapters have no
    // modem lines and refuse these calls; the line works without them.
    m_port.setDataTerminalReady(false);
    m_port.setRequestToSend(false);
    m_port.clearError();
    return true;
}

void QtSerialPortAdapter::close()
{
    if (m_port.isOpen())
        m_port.close();
}

bool QtSerialPortAdapter::isOpen() const { return m_port.isOpen(); }

void QtSerialPortAdapter::flush()
{
    if (m_port.isOpen())
        m_port.clear(QSerialPort::AllDirections);
}

qint64 QtSerialPortAdapter::send(const QByteArray &bytes)
{
    if (!m_port.isOpen())
        return 0;
    const qint64 accepted = m_port.write(bytes);
    // Hand the bytes to the driver now rather than on the next turn of the event loop.
    m_port.flush();
    return qMax<qint64>(0, accepted);
}

QString QtSerialPortAdapter::lastError() const { return m_lastError; }

QString QtSerialPortAdapter::lastErrorLine() const { return m_lastErrorLine; }

void QtSerialPortAdapter::deliver()
{
    const QByteArray bytes = m_port.readAll();
    if (!bytes.isEmpty())
        emit dataReceived(bytes);
}

void QtSerialPortAdapter::onError(QSerialPort::SerialPortError error)
{
    // A device that went away shows as a resource error, or on a terminal that
    // hung up as a read or write error that repeats for as long as the port stays
    // open. Errors of refused modem-line calls or of a failed open are handled
    // where they happen.
    const bool lost = error == QSerialPort::ResourceError || error == QSerialPort::ReadError
                      || error == QSerialPort::WriteError;
    if (!lost || !m_port.isOpen())
        return;
    m_port.close();
    emit portLost();
}

} // namespace kv717
