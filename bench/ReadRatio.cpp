// How long a read takes, from SendData to its result, against progkv717-sim pacing its
// line at 9600 bit/s, compared with the time the request and the reply need on the wire.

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

constexpr double BitsPerByte = 10;  // start bit, 8 data bits, stop bit
constexpr double BitsPerSecond = 9600;
constexpr double Target = 1.1;
constexpr int ReadTimeoutMs = 10'000;

double WireMs(int bytes) { return bytes * BitsPerByte * 1000 / BitsPerSecond; }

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
    // Every reply is judged the moment its last byte is in, so the wire time is
    // also the least a read can take.
    const double median = Median(ratios);
    std::printf("  median ratio %.3f, target at most %.1f: %s\n", median, Target, median <= Target ? "met" : "missed");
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
