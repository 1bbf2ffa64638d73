#include "link/WindowsSerialPort.h"

#include "link/PortName.h"
#include "link/WindowsPortFailure.h"

#include <QTimer>
#include <QWinEventNotifier>

#include <windows.h>

namespace kv717 {
namespace {

// Bytes one read takes at most; the driver keeps its own queue behind it.
constexpr DWORD ReceiveChunk = 2048;
// A read waits for its first byte as long as it takes, then ends once the line
// has been quiet this long: a pause within a reply only splits its delivery.
constexpr DWORD ReadGapMs = 10;

/// A manual-reset event for one direction's overlapped calls.
HANDLE NewEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

} // namespace

struct WindowsSerialPort::Io {
    HANDLE port = INVALID_HANDLE_VALUE;
    OVERLAPPED read{};
    OVERLAPPED write{};
    char received[ReceiveChunk];
    bool reading = false;
    bool writing = false;
    QByteArray inFlight;  // the bytes of the write under way, kept until it ends
    QByteArray queued;    // bytes waiting for it
    std::unique_ptr<QWinEventNotifier> readDone;
    std::unique_ptr<QWinEventNotifier> writeDone;

    ~Io()
    {
        // The notifiers stop watching before their events go, and are deleted
        // later: the port may be closed from a slot of their own signal.
        for (std::unique_ptr<QWinEventNotifier> *notifier : {&readDone, &writeDone}) {
            if (*notifier) {
                (*notifier)->setEnabled(false);
                notifier->release()->deleteLater();
            }
        }
        if (port != INVALID_HANDLE_VALUE) {
            // The calls under way write into this object: they must have ended before it goes.
            CancelIoEx(port, nullptr);
            DWORD count = 0;
            if (reading)
                GetOverlappedResult(port, &read, &count, TRUE);
            if (writing)
                GetOverlappedResult(port, &write, &count, TRUE);
            CloseHandle(port);
        }
        if (read.hEvent)
            CloseHandle(read.hEvent);
        if (write.hEvent)
            CloseHandle(write.hEvent);
    }
};

WindowsSerialPort::WindowsSerialPort(QObject *parent) : SerialPort(parent), m_name(DefaultPortName()) {}

WindowsSerialPort::~WindowsSerialPort() = default;

void WindowsSerialPort::setPortName(const QString &name)
{
    if (!m_io)
        m_name = name;
}

QString WindowsSerialPort::portName() const { return m_name; }

void WindowsSerialPort::fail(PortFailure failure, unsigned long error)
{
    const QString device = SystemDeviceOf(m_name);
    m_lastError = WindowsPortFailureText(device, failure, error);
    m_lastErrorLine = WindowsPortFailureLine(device, failure, error);
    m_io.reset();
}

bool WindowsSerialPort::open()
{
    if (m_io)
        return true;
    m_lastError.clear();
    m_lastErrorLine.clear();
    const QString device = SystemDeviceOf(m_name);
    const auto path = reinterpret_cast<const wchar_t *>(device.utf16());
    // A folder would not open and be taken for a busy port.
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        fail(PortFailure::Folder, 0);
        return false;
    }
    m_io = std::make_unique<Io>();
    m_io->port = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (m_io->port == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        fail(FailureOfWindowsError(error), error);
        return false;
    }
    // A file would swallow the request and answer nothing.
    if (const DWORD type = GetFileType(m_io->port); type != FILE_TYPE_CHAR) {
        fail(type == FILE_TYPE_DISK ? PortFailure::RegularFile : PortFailure::NotADevice, 0);
        return false;
    }

    DCB line{};
    line.DCBlength = sizeof(line);
    if (!GetCommState(m_io->port, &line)) {
        const DWORD error = GetLastError();
        fail(PortFailure::NotADevice, error);
        return false;
    }
    line.BaudRate = CBR_9600;
    line.ByteSize = 8;
    line.Parity = NOPARITY;
    line.StopBits = ONESTOPBIT;
    line.fBinary = TRUE;
    line.fParity = FALSE;
    line.fOutxCtsFlow = FALSE;
    line.fOutxDsrFlow = FALSE;
    line.fDtrControl = DTR_CONTROL_DISABLE;
    line.fRtsControl = RTS_CONTROL_DISABLE;
    line.fDsrSensitivity = FALSE;
    line.fOutX = FALSE;
    line.fInX = FALSE;
    line.fErrorChar = FALSE;
    line.fNull = FALSE;
    line.fAbortOnError = FALSE;
    // Writes have no time limit.
    COMMTIMEOUTS timeouts{ReadGapMs, 0, 0, 0, 0};
    if (!SetCommState(m_io->port, &line) || !SetCommTimeouts(m_io->port, &timeouts)) {
        const DWORD error = GetLastError();
        fail(PortFailure::LineSettings, error);
        return false;
    }
    PurgeComm(m_io->port, PURGE_RXCLEAR | PURGE_TXCLEAR);

    m_io->read.hEvent = NewEvent();
    m_io->write.hEvent = NewEvent();
    if (!m_io->read.hEvent || !m_io->write.hEvent) {
        const DWORD error = GetLastError();
        fail(PortFailure::Other, error);
        return false;
    }
    m_io->readDone = std::make_unique<QWinEventNotifier>(m_io->read.hEvent);
    m_io->writeDone = std::make_unique<QWinEventNotifier>(m_io->write.hEvent);
    connect(m_io->readDone.get(), &QWinEventNotifier::activated, this, &WindowsSerialPort::onReadDone);
    connect(m_io->writeDone.get(), &QWinEventNotifier::activated, this, &WindowsSerialPort::onWriteDone);
    startRead();
    return m_io != nullptr;
}

void WindowsSerialPort::startRead()
{
    const HANDLE event = m_io->read.hEvent;
    m_io->read = OVERLAPPED{};
    m_io->read.hEvent = event;
    // A read that ends at once signals its event as well: both ways end in onReadDone.
    if (!ReadFile(m_io->port, m_io->received, ReceiveChunk, nullptr, &m_io->read) && GetLastError() != ERROR_IO_PENDING) {
        QTimer::singleShot(0, this, &WindowsSerialPort::lose);
        return;
    }
    m_io->reading = true;
}

void WindowsSerialPort::onReadDone()
{
    if (!m_io || !m_io->reading)
        return;
    DWORD count = 0;
    if (!GetOverlappedResult(m_io->port, &m_io->read, &count, FALSE)) {
        // A notice left over from a read that flush() already took.
        if (GetLastError() == ERROR_IO_INCOMPLETE)
            return;
        m_io->reading = false;
        lose();
        return;
    }
    m_io->reading = false;
    // A read ends only with bytes; one that ends without any found the line hung up.
    if (count == 0) {
        lose();
        return;
    }
    const QByteArray bytes(m_io->received, qsizetype(count));
    startRead();
    // Last: a receiver may close the port.
    emit dataReceived(bytes);
}

void WindowsSerialPort::startWrite()
{
    if (m_io->writing || m_io->queued.isEmpty())
        return;
    m_io->inFlight = std::exchange(m_io->queued, {});
    const HANDLE event = m_io->write.hEvent;
    m_io->write = OVERLAPPED{};
    m_io->write.hEvent = event;
    if (!WriteFile(m_io->port, m_io->inFlight.constData(), DWORD(m_io->inFlight.size()), nullptr, &m_io->write)
        && GetLastError() != ERROR_IO_PENDING) {
        QTimer::singleShot(0, this, &WindowsSerialPort::lose);
        return;
    }
    m_io->writing = true;
}

void WindowsSerialPort::onWriteDone()
{
    if (!m_io || !m_io->writing)
        return;
    DWORD count = 0;
    if (!GetOverlappedResult(m_io->port, &m_io->write, &count, FALSE)) {
        if (GetLastError() == ERROR_IO_INCOMPLETE)
            return;
        m_io->writing = false;
        lose();
        return;
    }
    m_io->writing = false;
    // Without write timeouts a write ends whole; should a driver stop short, the rest goes first.
    m_io->queued.prepend(m_io->inFlight.mid(qsizetype(count)));
    m_io->inFlight.clear();
    startWrite();
}

void WindowsSerialPort::lose()
{
    if (!m_io)
        return;
    m_io.reset();
    emit portLost();
}

void WindowsSerialPort::close() { m_io.reset(); }

bool WindowsSerialPort::isOpen() const { return m_io != nullptr; }

void WindowsSerialPort::flush()
{
    if (!m_io)
        return;
    m_io->queued.clear();
    PurgeComm(m_io->port, PURGE_RXCLEAR | PURGE_TXCLEAR);
    // Bytes a finished read holds and nobody has been given yet go too.
    DWORD count = 0;
    if (m_io->reading && GetOverlappedResult(m_io->port, &m_io->read, &count, FALSE)) {
        m_io->reading = false;
        startRead();
    }
}

qint64 WindowsSerialPort::send(const QByteArray &bytes)
{
    if (!m_io)
        return 0;
    m_io->queued += bytes;
    startWrite();
    return bytes.size();
}

QString WindowsSerialPort::lastError() const { return m_lastError; }

QString WindowsSerialPort::lastErrorLine() const { return m_lastErrorLine; }

} // namespace kv717
