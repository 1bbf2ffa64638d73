/*
 * Launches the simulator as a child process, takes the first line it prints as its terminal's
 * path, and computes the medians and memory figures that the benchmarks print. The start that
 * takes a model name only builds arguments for the other one, which does the launching and
 * waiting. Once that has returned, log lines reach onLog only while the caller runs an event loop
 * or the destructor waits for the child.
 */
#include "BenchSupport.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>

#include <unistd.h>

namespace bench {
namespace {

constexpr int SimStartMs = 5000;

} // namespace

Simulator::Simulator() = default;

Simulator::~Simulator()
{
    m_process.kill();
    m_process.waitForFinished(SimStartMs);
}

QString Simulator::start(const QString &program, const QString &model, bool paced)
{
    QStringList arguments{QStringLiteral("--model"), model};
    if (paced)
        arguments << QStringLiteral("--pace");
    return start(program, arguments, {});
}

QString Simulator::start(const QString &program, const QStringList &arguments, std::function<void(const QByteArray &)> onLog)
{
    if (onLog) {
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process, [this, onLog] {
            m_log += m_process.readAllStandardError();
            // One chunk may hold several lines or end inside one; whatever follows the last
            // newline stays in m_log for the next chunk.
            for (qsizetype end = m_log.indexOf('\n'); end >= 0; end = m_log.indexOf('\n')) {
                onLog(m_log.left(end));
                m_log.remove(0, end + 1);
            }
        });
    } else {
        m_process.setStandardErrorFile(QProcess::nullDevice());
    }
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(SimStartMs))
        return {};
    // One deadline spans all the waits, so output arriving in pieces cannot extend the limit.
    const QDeadlineTimer deadline(SimStartMs);
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
            return {};
    }
    return QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

double Median(QList<double> values)
{
    // The list must not be empty: the even branch would then read index -1. Sorted 1, 2, 4, 9
    // gives (2 + 4) / 2 = 3.
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values.at(mid) : (values.at(mid - 1) + values.at(mid)) / 2;
}

qint64 ResidentBytes()
{
    // statm: total size, then resident size, in pages.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    bool ok = false;
    const qint64 pages = fields.size() > 1 ? fields.at(1).toLongLong(&ok) : 0;
    return ok ? pages * sysconf(_SC_PAGESIZE) : -1;
}

qint64 ProportionalBytes()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = rollup.readLine(); !line.isEmpty(); line = rollup.readLine()) {
        if (!line.startsWith("Pss:"))
            continue;
        bool ok = false;
        const qint64 kib = line.mid(4).trimmed().split(' ').value(0).toLongLong(&ok);
        return ok ? kib * 1024 : -1;
    }
    return -1;
}

} // namespace bench
