#include "link/WindowsSerialPort.h"

#include "link/PortName.h"
#include "link/WindowsPortFailure.h"
#include "platform/DeviceNames.h"

#include <QFileInfo>
#include <QTimer>
#include <QWinEventNotifier>

#include <windows.h>

#include <algorithm>
#include <utility>

namespace kv717 {
namespace {

// Each read asks for what the driver holds, or for one byte when it holds none: it
// ends at once, or with the first byte to come. Bytes thus reach the exchange as
// they arrive, as on Linux, whatever a driver (or Wine) makes of read timeouts.
// This many at most; the driver keeps its own queue behind it.
constexpr DWORD ReceiveChunk = 2048;
// How long a closing port waits for each cancelled call to end.
constexpr DWORD CancelWaitMs = 500;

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

    /// Cancels the calls under way and waits a bounded time for them to end; false
    /// when one has not, so that what it writes into must stay.
    bool End()
    {
        // The notifiers stop watching before their events go, and are deleted
        // later: the port may be closed from a slot of their own signal.
        for (std::unique_ptr<QWinEventNotifier> *notifier : {&readDone, &writeDone}) {
            if (*notifier) {
                (*notifier)->setEnabled(false);
                notifier->release()->deleteLater();
            }
        }
        if (port == INVALID_HANDLE_VALUE)
            return true;
        CancelIoEx(port, nullptr);
        bool ended = true;
        for (auto [pending, call] : {std::pair{reading, &read}, std::pair{writing, &write}}) {
            DWORD count = 0;
            if (pending && WaitForSingleObject(call->hEvent, CancelWaitMs) != WAIT_OBJECT_0
                && !GetOverlappedResult(port, call, &count, FALSE) && GetLastError() == ERROR_IO_INCOMPLETE)
                ended = false;
        }
        CloseHandle(port);
        return ended;
    }

    ~Io()
    {
        if (read.hEvent)
            CloseHandle(read.hEvent);
        if (write.hEvent)
            CloseHandle(write.hEvent);
    }
};

void WindowsSerialPort::IoEnd::operator()(Io *io) const
{
    // A driver that never completes a cancel keeps the call's buffers: they are left
    // to it rather than freed under it.
    if (io->End())
        delete io;
}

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
    // Other devices open as a port would and may be disturbed by the look: a
    // console, NUL, a port name Windows reads otherwise than typed (COM¹, COM0).
    if (const QString port = BoxTextOfPortName(device); port != device) {
        if (!WindowsComNumber(port)) {
            fail(PortFailure::Missing, 0);
            return false;
        }
    } else if (device.startsWith(QLatin1String("\\\\.\\")) || IsWindowsDeviceName(QFileInfo(device).fileName())) {
        fail(PortFailure::NotADevice, 0);
        return false;
    }
    const auto path = reinterpret_cast<const wchar_t *>(device.utf16());
    // A folder would not open and be taken for a busy port.
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        fail(PortFailure::Folder, 0);
        return false;
    }
    m_io.reset(new Io);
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
    // No time limits: a read ends once it has the bytes it asked for.
    COMMTIMEOUTS timeouts{0, 0, 0, 0, 0};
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
    DWORD errors = 0;
    COMSTAT status{};
    const DWORD held = ClearCommError(m_io->port, &errors, &status) ? status.cbInQue : 0;
    const DWORD wanted = std::clamp<DWORD>(held, 1, ReceiveChunk);
    // A read that ends at once signals its event as well: both ways end in onReadDone.
    if (!ReadFile(m_io->port, m_io->received, wanted, nullptr, &m_io->read) && GetLastError() != ERROR_IO_PENDING) {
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
