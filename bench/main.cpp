// progkv717-bench: how long a read takes, from SendData to its result, against
// progkv717-sim pacing its line at 9600 bit/s, compared with the time the
// request and the reply need on the wire.

#include "link/ExchangeController.h"
#include "link/Frames.h"
#include "link/QtSerialPortAdapter.h"
#include "model/DeviceCatalogue.h"
#include "model/ProgramState.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

using namespace kv717;

constexpr int UsageError = 2;
constexpr int RunError = 1;
constexpr double BitsPerByte = 10;  // start bit, 8 data bits, stop bit
constexpr double BitsPerSecond = 9600;
constexpr double Target = 1.1;
constexpr int SimStartMs = 5000;
constexpr int ReadTimeoutMs = 10'000;

double WireMs(int bytes) { return bytes * BitsPerByte * 1000 / BitsPerSecond; }

/// The least a read can take: a long reply is handled the moment it is
/// complete; a short one only when the collection window opened by its first
/// byte closes.
double FloorMs(const DeviceModel &model, const ExchangeTimings &timings)
{
    const int request = frame::RequestLength(model.imageSize);
    if (model.replyForm == ReplyForm::Long)
        return WireMs(request + ReplyLength(model));
    return WireMs(request + 1) + timings.collect;
}

/// progkv717-sim as a child process for one model; stopped with the object.
class Simulator {
public:
    Simulator() { m_process.setStandardErrorFile(QProcess::nullDevice()); }
    ~Simulator()
    {
        m_process.kill();
        m_process.waitForFinished(SimStartMs);
    }
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    /// Starts the simulator and returns its terminal's path, or an empty string.
    QString start(const QString &program, const QString &model)
    {
        m_process.start(program, {QStringLiteral("--model"), model, QStringLiteral("--pace")});
        if (!m_process.waitForStarted(SimStartMs))
            return {};
        const QDeadlineTimer deadline(SimStartMs);
        while (!m_process.canReadLine()) {
            if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
                return {};
        }
        return QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }

private:
    QProcess m_process;
};

/// One read through a fresh port and controller with the real timings; the
/// milliseconds it took, or nothing when it failed.
std::optional<double> TimedRead(const QString &portPath, const DeviceModel &model)
{
    ProgramState state;
    LoadDefaultImage(state, model.Id());
    QtSerialPortAdapter port;
    port.setPortName(portPath);
    ExchangeController controller(state, port);

    QEventLoop loop;
    bool ok = false;
    QObject::connect(&controller, &ExchangeController::finished, &loop, [&](bool success) {
        ok = success;
        loop.quit();
    });
    QTimer::singleShot(ReadTimeoutMs, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    if (!controller.SendData(false))
        return std::nullopt;
    loop.exec();
    const double elapsedMs = double(clock.nsecsElapsed()) / 1e6;
    if (!ok)
        return std::nullopt;
    return elapsedMs;
}

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values.at(mid) : (values.at(mid - 1) + values.at(mid)) / 2;
}

/// Measures runs reads of one model and prints them; false when a read failed.
bool Measure(const QString &simProgram, const DeviceModel &model, int runs)
{
    Simulator sim;
    const QString path = sim.start(simProgram, model.Id());
    if (path.isEmpty()) {
        std::fprintf(stderr, "progkv717-bench: cannot start %s\n", qPrintable(simProgram));
        return false;
    }
    const int request = frame::RequestLength(model.imageSize);
    const int reply = ReplyLength(model);
    const double wireMs = WireMs(request + reply);
    std::printf("%s: request %d + reply %d bytes, wire time %.1f ms\n", model.id, request, reply, wireMs);

    QList<double> ratios;
    for (int run = 1; run <= runs; ++run) {
        const std::optional<double> ms = TimedRead(path, model);
        if (!ms) {
            std::printf("  run %d: the read failed\n", run);
            return false;
        }
        ratios << *ms / wireMs;
        std::printf("  run %d: %.1f ms, ratio %.3f\n", run, *ms, ratios.last());
        std::fflush(stdout);
    }
    const double median = Median(ratios);
    const double floor = FloorMs(model, ExchangeTimings{}) / wireMs;
    std::printf("  median ratio %.3f, least possible %.3f", median, floor);
    if (model.replyForm == ReplyForm::Long)
        std::printf(", target at most %.1f: %s\n", Target, median <= Target ? "met" : "missed");
    else
        std::printf(" (set by the %d ms collection window)\n", ExchangeTimings{}.collect);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("progkv717-bench"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times reads from SendData to the result against progkv717-sim pacing its line at\n"
        "9600 bit/s, and prints each as a ratio to the wire time of request plus reply."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("model"), QStringLiteral("Model to read; may be repeated (default KV717ZC8 and KV717LD)."), QStringLiteral("ID")},
        {QStringLiteral("runs"), QStringLiteral("Reads per model (default 5)."), QStringLiteral("N"), QStringLiteral("5")},
        {QStringLiteral("sim"), QStringLiteral("The simulator to run (default the one built with this program)."), QStringLiteral("PATH"), QStringLiteral(PROGKV717_SIM)},
    });
    parser.process(app);

    const auto usage = [](const QString &message) {
        std::fprintf(stderr, "progkv717-bench: %s\nTry 'progkv717-bench --help'.\n", qPrintable(message));
        return UsageError;
    };
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    bool runsOk = false;
    const int runs = parser.value(QStringLiteral("runs")).toInt(&runsOk);
    if (!runsOk || runs < 1)
        return usage(QStringLiteral("--runs needs a whole number of at least 1"));
    QStringList ids = parser.values(QStringLiteral("model"));
    if (ids.isEmpty())
        ids = {QStringLiteral("KV717ZC8"), QStringLiteral("KV717LD")};
    QList<const DeviceModel *> models;
    for (const QString &id : ids) {
        const DeviceModel *model = FindModel(id);
        if (!model)
            return usage(QStringLiteral("unknown model '%1'; choose one of %2").arg(id, CatalogueIds().join(QStringLiteral(", "))));
        models << model;
    }

    for (const DeviceModel *model : models) {
        if (!Measure(parser.value(QStringLiteral("sim")), *model, runs))
            return RunError;
    }
    return 0;
}
