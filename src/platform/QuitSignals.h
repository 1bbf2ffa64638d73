#pragma once

#include <QObject>

namespace kv717 {

/// Turns the ways the system or a terminal ends a program (SIGTERM, SIGHUP, SIGINT; on
/// Windows the console's Ctrl+C, its closing, log-off and shut-down) into a Qt signal of
/// the event loop. One instance at a time; the destructor gives the system its default
/// handling back.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals &) = delete;
    QuitSignals &operator=(const QuitSignals &) = delete;

signals:
    /// SIGINT for Ctrl+C (and Ctrl+Break), which waits for the running work; another
    /// number (SIGTERM, SIGHUP; on Windows a closing console, log-off or shut-down)
    /// for an end the system enforces soon after.
    void received(int signalNumber);

private:
    /// What wakes the event loop; null when the system's ends could not be taken.
    QObject *m_notifier = nullptr;
};

} // namespace kv717
