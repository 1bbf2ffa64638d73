// Reads through the whole window against the simulator, each followed by the window's
// refresh, with the resident memory sampled as they go: the window must stay flat.

#include "BenchSupport.h"
#include "Benchmarks.h"

#include "app/shell/Form1.h"
#include "app/dialogs/MessageBox.h"

#include <QComboBox>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace bench {
namespace {

constexpr int SampleEvery = 100;
constexpr double TargetBytesPerRead = 1024;
constexpr int ReadTimeoutMs = 10'000;
constexpr char SoakModel[] = "KV717ZC8";

/// Presses "Прочитать" and waits for the result; true when the read succeeded.
bool ReadOnce(TForm1 &window, QPushButton *read)
{
    QEventLoop loop;
    bool ok = false;
    const QMetaObject::Connection done =
        QObject::connect(&window.Exchange(), &kv717::ExchangeController::finished, &loop, [&](bool success) {
            ok = success;
            loop.quit();
        });
    // A timer of its own, gone with the read: a pending single shot would outlive it
    // and count as growth.
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(ReadTimeoutMs);
    read->click();
    loop.exec();
    QObject::disconnect(done);
    return ok;
}

} // namespace

bool RunSoak(const QString &simProgram, int reads)
{
    Simulator sim;
    const QString path = sim.start(simProgram, QString::fromLatin1(SoakModel), false);
    if (path.isEmpty()) {
        std::fprintf(stderr, "progkv717-bench: cannot start %s\n", qPrintable(simProgram));
        return false;
    }
    // A box would wait for a user; the soak counts on every read succeeding instead.
    kv717app::SetMessageHook([](const kv717::UserMessage &message) {
        std::fprintf(stderr, "progkv717-bench: the window said: %s\n", qPrintable(message.text));
    });

    TForm1 window;
    window.show();
    window.findChild<QComboBox *>(QStringLiteral("PortNameBox"))->setEditText(path);
    auto *read = window.findChild<QPushButton *>(QStringLiteral("ButtonRead"));

    std::printf("soak: %d reads of a simulated %s through the window\n", reads, SoakModel);
    QList<qint64> samples;
    for (int done = 0; done < reads;) {
        if (!ReadOnce(window, read)) {
            std::printf("  read %d failed: %s\n", done + 1, qPrintable(window.StatusText()));
            return false;
        }
        ++done;
        if (done % SampleEvery == 0 || done == 1) {
            samples << ResidentBytes();
            std::printf("  after %4d reads: %.2f MiB resident\n", done, MiB(samples.last()));
            std::fflush(stdout);
        }
    }
    if (samples.size() < 2) {
        std::printf("  too few reads to judge growth (at least %d)\n", SampleEvery);
        return true;
    }
    // From the first sample on: the first read makes what every later read reuses.
    const double perRead = double(samples.last() - samples.first()) / double(reads - 1);
    std::printf("  growth %.0f bytes per read, target under %.0f: %s\n", perRead, TargetBytesPerRead,
                perRead < TargetBytesPerRead ? "met" : "missed");
    return true;
}

} // namespace bench
