#pragma once

// Starts progkv717-sim for a test and hands out the path of its pseudo-terminal.

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

namespace kv717::test {

/// A running simulated device; stopped when the object goes.
class SerialSimProcess {
public:
    SerialSimProcess() { m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel); }
    ~SerialSimProcess() { stop(); }
    SerialSimProcess(const SerialSimProcess &) = delete;
    SerialSimProcess &operator=(const SerialSimProcess &) = delete;

    /// Starts the simulator with these arguments; true once it has printed its
    /// terminal's path.
    bool start(const QStringList &arguments)
    {
        m_process.start(QStringLiteral(PROGKV717_SIM), arguments);
        if (!m_process.waitForStarted(5000))
            return false;
        const QDeadlineTimer deadline(5000);
        while (!m_process.canReadLine()) {
            if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
                return false;
        }
        m_path = QString::fromLocal8Bit(m_process.readLine()).trimmed();
        return !m_path.isEmpty();
    }

    /// The device path a port opens.
    QString path() const { return m_path; }

    /// Ends the simulator, which takes its end of the terminal with it.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    QString m_path;
};

} // namespace kv717::test
