#include "platform/QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kv717 {
namespace {

constexpr std::array<int, 3> Caught{SIGTERM, SIGHUP, SIGINT};

// Written by the handler, read by the notifier; -1 while no instance lives.
int g_pair[2] = {-1, -1};

extern "C" void OnQuitSignal(int signalNumber)
{
    const int saved = errno;
    const char byte = char(signalNumber);
    // A full pair already holds a signal to act on; nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t written = ::write(g_pair[0], &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    if (g_pair[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pair) != 0) {
        qWarning("The program cannot take its end from signals: %s", g_pair[0] >= 0 ? "already taken" : strerror(errno));
        return;
    }
    // The handler only writes the signal's number into the pair; this reads it.
    auto *notifier = new QSocketNotifier(g_pair[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        while (::read(g_pair[1], &byte, 1) == 1)
            emit received(int(byte));
    });
    m_notifier = notifier;
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : Caught)
        ::sigaction(signalNumber, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    for (const int signalNumber : Caught)
        ::signal(signalNumber, SIG_DFL);
    delete m_notifier;
    ::close(g_pair[0]);
    ::close(g_pair[1]);
    g_pair[0] = g_pair[1] = -1;
}

} // namespace kv717
