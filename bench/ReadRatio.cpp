// How long a read takes, from SendData to its result, against progkv717-sim pacing its
// line at 9600 bit/s, compared with the time the request and the reply need on the
// wire; and of that, how long opening the port took before the first byte went out.

#include "BenchSupport.h"
#include "Benchmarks.h"

#include "link/ExchangeController.h"
#include "link/Frames.h"
#include "link/QtSerialPortAdapter.h"
#include "model/DeviceCatalogue.h"
#include "model/ProgramState.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace bench {
namespace {

using namespace kv717;

constexpr int ReadTimeoutMs = 10'000;

/// The times of one read, in milliseconds.
struct ReadTimes {
    double total;     ///< from SendData to the result
    double exchange;  ///< from the request's first byte leaving to the result
};

/// One read through a fresh port and controller with the real timings; its
/// times, or nothing when it failed.
std::optional<ReadTimes> TimedRead(const QString &portPath, const DeviceModel &model)
{
    ProgramState state;
    LoadDefaultImage(state, model.Id());
    QtSerialPortAdapter port;
    port.setPortName(portPath);
    ExchangeController controller(state, port);

    QEventLoop loop;
    bool ok = false;
    QElapsedTimer clock;
    std::optional<qint64> sentAt;
    QObject::connect(&controller, &ExchangeController::frameSent, &loop, [&] {
        if (!sentAt)
            sentAt = clock.nsecsElapsed();
    });
    QObject::connect(&controller, &ExchangeController::finished, &loop, [&](bool success) {
        ok = success;
        loop.quit();
    });
    QTimer::singleShot(ReadTimeoutMs, &loop, &QEventLoop::quit);
    clock.start();
    if (!controller.SendData(false))
        return std::nullopt;
    loop.exec();
    const qint64 elapsed = clock.nsecsElapsed();
    if (!ok || !sentAt)
        return std::nullopt;
    return ReadTimes{double(elapsed) / 1e6, double(elapsed - *sentAt) / 1e6};
}

/// Measures runs reads of one model and prints them; false when a read failed.
bool Measure(const QString &simProgram, const DeviceModel &model, int runs)
{
    Simulator sim;
    const QString path = sim.start(simProgram, model.Id(), true);
    if (path.isEmpty()) {
        std::fprintf(stderr, "progkv717-bench: cannot start %s\n", qPrintable(simProgram));
        return false;
    }
    const int request = frame::RequestLength(model.imageSize);
    const int reply = ReplyLength(model);
    const double wireMs = WireMs(request + reply);
    std::printf("%s: request %d + reply %d bytes, wire time %.1f ms\n", model.id, request, reply, wireMs);

    QList<double> ratios;
    QList<double> exchangeRatios;
    QList<double> openMs;
    for (int run = 1; run <= runs; ++run) {
        const std::optional<ReadTimes> times = TimedRead(path, model);
        if (!times) {
            std::printf("  run %d: the read failed\n", run);
            return false;
        }
        ratios << times->total / wireMs;
        exchangeRatios << times->exchange / wireMs;
        openMs << times->total - times->exchange;
        std::printf("  run %d: %.1f ms, ratio %.3f (opening the port %.1f ms, then the exchange %.1f ms, ratio %.3f)\n",
                    run, times->total, ratios.last(), openMs.last(), times->exchange, exchangeRatios.last());
        std::fflush(stdout);
    }
    // Every reply is judged the moment its last byte is in, so the wire time is
    // also the least a read can take; the port's opening comes on top of it.
    const double median = Median(ratios);
    std::printf("  median ratio %.3f, target at most %.1f: %s (median opening %.1f ms, exchange ratio %.3f)\n", median,
                WireRatioTarget, median <= WireRatioTarget ? "met" : "missed", Median(openMs), Median(exchangeRatios));
    return true;
}

} // namespace

bool RunReadRatio(const QString &simProgram, const QList<const DeviceModel *> &models, int runs)
{
    for (const DeviceModel *model : models) {
        if (!Measure(simProgram, *model, runs))
            return false;
    }
    return true;
}

} // namespace bench
