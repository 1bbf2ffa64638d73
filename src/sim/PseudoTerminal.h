#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace kv717 {

/// The device end of a pseudo-terminal. The program under test opens the other
/// end, slavePath(), as its serial port. The slave is held open here as well, so
/// the client may close and reopen it between exchanges without the line hanging up.
class PseudoTerminal : public QObject {
    Q_OBJECT
public:
    explicit PseudoTerminal(QObject *parent = nullptr);
    ~PseudoTerminal() override;

    /// Creates the pair and sets the line raw; false with errorString() on failure.
    bool open();
    /// The path a client opens, such as /dev/pts/3.
    QString slavePath() const { return m_slavePath; }
    /// Why open() failed.
    QString errorString() const { return m_error; }

    /// Writes bytes towards the client; returns how many the line took (bytes
    /// nobody reads are dropped once the line's queue is full).
    qint64 write(const QByteArray &bytes);

signals:
    /// Bytes the client sent, as they arrive.
    void received(const QByteArray &bytes);

private:
    void readAvailable();
    bool fail(const char *what);

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_error;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace kv717
