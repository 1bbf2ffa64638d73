#pragma once

// What the benchmarks share: the simulator as a child process, the median, and the
// process's resident memory.

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace bench {

/// Exit status of a benchmark that could not measure.
inline constexpr int RunError = 1;

/// progkv717-sim as a child process for one model; stopped with the object.
class Simulator {
public:
    Simulator();
    ~Simulator();
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    /// Starts the simulator, at the real line's pace or as fast as it can answer, and
    /// returns its terminal's path, or an empty string.
    QString start(const QString &program, const QString &model, bool paced);
    /// Starts it with these arguments and hands each line it logs to onLog as it comes;
    /// returns its terminal's path, or an empty string.
    QString start(const QString &program, const QStringList &arguments, std::function<void(const QByteArray &)> onLog);

private:
    QProcess m_process;
    QByteArray m_log;  // a line of the log not yet whole
};

/// The ratio to the wire time that the line's benchmarks aim at, at most.
inline constexpr double WireRatioTarget = 1.1;

/// The time bytes take on the line at 9600 bit/s, 10 bits a byte, in milliseconds.
constexpr double WireMs(int bytes) { return bytes * 10 * 1000.0 / 9600; }

/// The middle value (the mean of the two middle ones for an even count).
double Median(QList<double> values);

/// The resident memory of this process in bytes, or -1 where the system does not say.
qint64 ResidentBytes();

/// The proportional set size of this process in bytes (its share of the pages it has
/// in common with others), or -1 where the system does not say.
qint64 ProportionalBytes();

/// Bytes as mebibytes, for printing.
inline double MiB(qint64 bytes) { return double(bytes) / (1024.0 * 1024.0); }

} // namespace bench
