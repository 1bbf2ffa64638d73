// A series of KV717LD devices through progkv717-sim replugging at 9600 bit/s, with the
// series' own timings: for each device, the time from the previous device leaving the
// line to this one written and verified, as a ratio to what the bench cannot do
// without: the replug gap, then the wire time of one read and one write.

#include "BenchSupport.h"
#include "Benchmarks.h"

#include "journal/Journal.h"
#include "link/Frames.h"
#include "model/DeviceCatalogue.h"
#include "series/SeriesRun.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace bench {
namespace {

using namespace kv717;

constexpr int OnMs = 2500;  // long enough for a device's whole turn
constexpr int SlackMs = 10'000;

// 2500 becomes "2.500". QString::number ignores the locale, so the decimal mark is a point and
// cannot be confused with the comma that joins the two times of --replug.
QString Seconds(int ms) { return QString::number(ms / 1000.0, 'f', 3); }

} // namespace

bool RunSeriesPace(const QString &simProgram, int devices, int gapMs)
{
    const DeviceModel &model = *FindModel(QStringLiteral("KV717LD"));
    // The clock, both tables, onLine and event are declared before sim because the log callback
    // refers to them and may still run while sim's destructor waits for the child.
    QElapsedTimer clock;
    QHash<int, qint64> pluggedAt;    // by the simulator's device number
    QHash<int, qint64> unpluggedAt;
    int onLine = 1;
    const QRegularExpression event(QStringLiteral("device (\\d+) (plugged in|unplugged)"));
    Simulator sim;
    const QString path = sim.start(simProgram,
                                   {QStringLiteral("--model"), model.Id(), QStringLiteral("--pace"), QStringLiteral("--replug"),
                                    Seconds(OnMs) + QLatin1Char(',') + Seconds(gapMs)},
                                   [&](const QByteArray &line) {
                                       const QRegularExpressionMatch match = event.match(QString::fromUtf8(line));
                                       if (!match.hasMatch())
                                           return;
                                       const int number = match.captured(1).toInt();
                                       (match.captured(2) == QLatin1String("unplugged") ? unpluggedAt : pluggedAt)[number] = clock.nsecsElapsed();
                                       // Leaving the line does not change onLine, so a result that
                                       // comes in just after an unplugging is still counted for
                                       // the device that left.
                                       if (match.captured(2) != QLatin1String("unplugged"))
                                           onLine = number;
                                   });
    clock.start();
    pluggedAt[1] = 0;
    if (path.isEmpty()) {
        std::fprintf(stderr, "progkv717-bench: cannot start %s\n", qPrintable(simProgram));
        return false;
    }
    const int request = frame::RequestLength(model.imageSize);
    const int reply = ReplyLength(model);
    // Twice, because the read and the write are each reckoned as one request plus one reply. If
    // those came to 480 bytes, one pass would take 500 ms and wireMs would be 1000.
    const double wireMs = 2 * WireMs(request + reply);
    std::printf("series: %d %s devices, each on the line %.1f s, %.1f s between two; read and write %d + %d bytes "
                "each, wire time %.1f ms, with the gap %.1f ms\n",
                devices, model.id, OnMs / 1000.0, gapMs / 1000.0, request, reply, wireMs, wireMs + gapMs);

    QTemporaryDir journalFolder;
    Journal journal(journalFolder.path());
    SeriesRun run({model.Id(), QByteArray(reinterpret_cast<const char *>(model.defaultImage.data()), model.imageSize), {},
                   {path}, devices, {}},
                  journal);
    QList<double> ratios;
    bool allWritten = true;
    QObject::connect(&run, &SeriesRun::devicePassed, [&](const SeriesDevice &device) {
        // Taken before anything else, so that the arithmetic and printing below do not add to the
        // device's time.
        const qint64 now = clock.nsecsElapsed();
        // The first device is on the line when the series starts; each next one from the previous leaving.
        const bool first = onLine == 1;
        // The device before the current one is onLine - 1, which relies on the simulator numbering
        // its devices consecutively. If device 2 left at 5000 ms and device 3 passes at 7200 ms,
        // sinceLeft is 2200; with wireMs 1000 and a gap of 1000 the ratio is 1.1.
        const double sinceLeft = double(now - (first ? 0 : unpluggedAt.value(onLine - 1))) / 1e6;
        const double sincePlugged = double(now - pluggedAt.value(onLine)) / 1e6;
        const double ratio = sinceLeft / (wireMs + (first ? 0 : gapMs));
        allWritten = allWritten && device.outcome == SeriesOutcome::Written;
        // The first device waited for no gap, so it is printed but kept out of the median. A
        // series of one device therefore leaves ratios empty and ends as a failure below.
        if (!first)
            ratios << ratio;
        std::printf("  device %d (%s): %.1f ms %s, %.1f ms after it was plugged in, ratio %.3f\n", device.number,
                    qPrintable(SeriesOutcomeWord(device.outcome)), sinceLeft,
                    first ? "from the start" : "after the previous one left", sincePlugged, ratio);
        std::fflush(stdout);
    });
    QEventLoop loop;
    QObject::connect(&run, &SeriesRun::finished, &loop, &QEventLoop::quit);
    // The limit grows with the series: 5 devices with a gap of 1500 ms get 5 * 4000 + 10000 =
    // 30000 ms.
    QTimer::singleShot(devices * (OnMs + gapMs) + SlackMs, &loop, &QEventLoop::quit);
    if (const std::optional<SeriesReason> refused = run.start()) {
        std::fprintf(stderr, "progkv717-bench: the series does not start: %s\n", qPrintable(refused->Line()));
        return false;
    }
    loop.exec();
    // A run still going here means that the timer, not the finished signal, ended the loop.
    if (run.isRunning() || !allWritten || run.devices().size() != devices || ratios.isEmpty()) {
        std::printf("  the series did not write every device in time\n");
        return false;
    }
    const double median = Median(ratios);
    // Each ratio in the list was divided by the same wireMs + gapMs, so multiplying the median by
    // that sum turns it back into milliseconds.
    std::printf("  median ratio %.3f (devices 2 to %d), target at most %.1f: %s; median time per device %.1f ms\n", median,
                devices, WireRatioTarget, median <= WireRatioTarget ? "met" : "missed", median * (wireMs + gapMs));
    return true;
}

} // namespace bench
