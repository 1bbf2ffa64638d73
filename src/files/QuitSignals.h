#pragma once

#include <QObject>

class QSocketNotifier;

namespace kv717 {

/// Turns the signals by which the system or a terminal ends a program (SIGTERM, SIGHUP,
/// SIGINT) into a Qt signal of the event loop: the handler only writes the signal's number
/// into a socket pair, which a notifier reads. One instance at a time; the destructor
/// gives the signals their default handling back.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals &) = delete;
    QuitSignals &operator=(const QuitSignals &) = delete;

signals:
    void received(int signalNumber);

private:
    void Drain();
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace kv717
