/*
 * Opens a pseudo-terminal pair, makes it raw, and carries bytes between its master end and Qt
 * signals. open() has to succeed before write() or received() can do anything, and its notifier
 * then calls readAvailable from the event loop.
 */
#include "sim/PseudoTerminal.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace kv717 {

PseudoTerminal::PseudoTerminal(QObject *parent) : QObject(parent) {}

PseudoTerminal::~PseudoTerminal()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

bool PseudoTerminal::fail(const char *what)
{
    // Reads errno, so it has to run before another call changes it.
    m_error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool PseudoTerminal::open()
{
    // Non-blocking, so the read loop ends when no bytes are left and a full queue does not stall
    // the event loop.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0)
        return fail("posix_openpt");
    if (::grantpt(m_master) != 0)
        return fail("grantpt");
    if (::unlockpt(m_master) != 0)
        return fail("unlockpt");
    const char *name = ::ptsname(m_master);
    if (!name)
        return fail("ptsname");
    m_slavePath = QString::fromLocal8Bit(name);

    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slave < 0)
        return fail("open slave");
    // Raw mode turns off echo and CR/LF translation, which would alter binary frames.
    termios settings{};
    if (::tcgetattr(m_slave, &settings) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&settings);
    ::cfsetspeed(&settings, B9600);
    if (::tcsetattr(m_slave, TCSANOW, &settings) != 0)
        return fail("tcsetattr");

    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PseudoTerminal::readAvailable);
    return true;
}

qint64 PseudoTerminal::write(const QByteArray &bytes)
{
    const ssize_t written = ::write(m_master, bytes.constData(), size_t(bytes.size()));
    return written < 0 ? 0 : written;
}

void PseudoTerminal::readAvailable()
{
    char chunk[512];
    QByteArray bytes;
    ssize_t count;
    // Ends on 0 or -1, which includes "nothing more now"; the chunks go out as one signal.
    while ((count = ::read(m_master, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, count);
    if (!bytes.isEmpty())
        emit received(bytes);
}

} // namespace kv717
