#include "platform/QuitSignals.h"

#include <QCoreApplication>

#include <csignal>

#include <windows.h>

namespace kv717 {
namespace {

// The live instance, touched on the main thread only: the handler runs on a thread of the
// system's and reaches it through the application's event queue.
QuitSignals *g_instance = nullptr;
// Set once the instance is gone, so that a closing console waits for the program's own end.
// Made once: a handler may still wait on it when the next instance comes.
HANDLE g_ended = nullptr;
// The system ends the process soon after a close, log-off or shut-down handler returns,
// and about 5 s after the event whatever the handler does: the program lets its work go
// on the event and is done well within that.
constexpr DWORD EndWaitMs = 2000;

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    const int number = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [number] {
            if (g_instance)
                emit g_instance->received(number);
        },
        Qt::QueuedConnection);
    if (number == SIGTERM && g_ended)
        WaitForSingleObject(g_ended, EndWaitMs);
    return TRUE;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    if (g_instance) {
        qWarning("The program cannot take its end from the console: already taken");
        return;
    }
    if (g_ended)
        ResetEvent(g_ended);
    else
        g_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
        qWarning("The program cannot take its end from the console: error %lu", GetLastError());
        return;
    }
    g_instance = this;
    m_notifier = this;
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    g_instance = nullptr;
    if (g_ended)
        SetEvent(g_ended);
}

} // namespace kv717
