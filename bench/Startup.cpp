// Start-up of the window beside an empty main window with a menu bar, each in a process
// of its own: the time from creating the application to the end of the first paint,
// and the memory a second later, once the window has settled on the screen.

#include "BenchSupport.h"
#include "Benchmarks.h"

#include "app/shell/Form1.h"
#include "app/shell/WindowStart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>

namespace bench {
namespace {

constexpr double TargetRatio = 1.1;
constexpr double TargetExtraMiB = 4;
constexpr int ChildTimeoutMs = 30'000;
// The memory is taken this long after the first paint: what the window holds while it
// waits for the user, not a peak of its building.
constexpr int SettleMs = 1000;
constexpr char WindowKind[] = "window";
constexpr char EmptyKind[] = "empty";

/// The yardstick: a main window with a menu bar like the program's and nothing else.
std::unique_ptr<QMainWindow> EmptyWindow()
{
    auto window = std::make_unique<QMainWindow>();
    QMenuBar *bar = window->menuBar();
    QMenu *file = bar->addMenu(QStringLiteral("&Файл"));
    file->addAction(QStringLiteral("&Открыть..."));
    file->addAction(QStringLiteral("&Сохранить"));
    file->addAction(QStringLiteral("Сохранить &как..."));
    file->addSeparator();
    file->addAction(QStringLiteral("Выход"));
    bar->addMenu(QStringLiteral("С&ервис"))->addAction(QStringLiteral("&Список шлейфов..."));
    bar->addMenu(QStringLiteral("По&мощь"))->addAction(QStringLiteral("О программе..."));
    window->resize(670, 530);
    return window;
}

/// Notes when the window's first paint is over, and ends the event loop a while after.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(const QElapsedTimer &clock) : m_clock(clock) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            // The children paint within the same pass; the queued call runs after it.
            QTimer::singleShot(0, this, [this] {
                ms = double(m_clock.nsecsElapsed()) / 1e6;
                QTimer::singleShot(SettleMs, qApp, &QCoreApplication::quit);
            });
        }
        return QObject::eventFilter(watched, event);
    }
    double ms = -1;  // from the clock's start to the end of the first paint

private:
    const QElapsedTimer &m_clock;
    bool m_painted = false;
};

struct Figures {
    double ms = 0;
    qint64 resident = 0;
    qint64 proportional = 0;
};

/// Runs one child; its figures, or nothing when it failed.
std::optional<Figures> RunChild(const QString &benchProgram, const char *kind)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(benchProgram, {QStringLiteral("--startup-child"), QString::fromLatin1(kind)});
    if (!child.waitForFinished(ChildTimeoutMs) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 3)
        return std::nullopt;
    return Figures{fields.at(0).toDouble(), fields.at(1).toLongLong(), fields.at(2).toLongLong()};
}

} // namespace

int StartupChild(int &argc, char **argv, const QString &which)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    std::unique_ptr<QMainWindow> window =
        which == QLatin1String(WindowKind) ? kv717app::StartWindow(app, {}) : EmptyWindow();
    FirstPaint watcher(clock);
    window->installEventFilter(&watcher);
    window->show();
    app.exec();
    if (watcher.ms <= 0)
        return RunError;
    std::printf("%.3f %lld %lld\n", watcher.ms, ResidentBytes(), ProportionalBytes());
    return 0;
}

bool RunStartup(const QString &benchProgram, int runs)
{
    std::printf("start-up on %s: application to first paint, memory %d ms later, %d runs each, in turn\n",
                qPrintable(QGuiApplication::platformName()), SettleMs, runs);
    QList<double> windowMs, emptyMs, windowMiB, emptyMiB, windowPss, emptyPss;
    for (int run = 1; run <= runs; ++run) {
        const std::optional<Figures> empty = RunChild(benchProgram, EmptyKind);
        const std::optional<Figures> window = RunChild(benchProgram, WindowKind);
        if (!empty || !window) {
            std::printf("  run %d: a window did not start\n", run);
            return false;
        }
        emptyMs << empty->ms;
        windowMs << window->ms;
        emptyMiB << MiB(empty->resident);
        windowMiB << MiB(window->resident);
        emptyPss << MiB(empty->proportional);
        windowPss << MiB(window->proportional);
        std::printf("  run %d: empty %.1f ms %.2f MiB (PSS %.2f), progkv717 %.1f ms %.2f MiB (PSS %.2f)\n", run,
                    empty->ms, emptyMiB.last(), emptyPss.last(), window->ms, windowMiB.last(), windowPss.last());
        std::fflush(stdout);
    }
    const double ratio = Median(windowMs) / Median(emptyMs);
    const double extra = Median(windowMiB) - Median(emptyMiB);
    std::printf("  median: empty %.1f ms %.2f MiB (PSS %.2f), progkv717 %.1f ms %.2f MiB (PSS %.2f)\n",
                Median(emptyMs), Median(emptyMiB), Median(emptyPss), Median(windowMs), Median(windowMiB),
                Median(windowPss));
    std::printf("  time ratio %.2f, target at most %.1f: %s\n", ratio, TargetRatio, ratio <= TargetRatio ? "met" : "missed");
    std::printf("  resident memory %+.2f MiB (PSS %+.2f), target at most %+.0f MiB: %s\n", extra,
                Median(windowPss) - Median(emptyPss), TargetExtraMiB, extra <= TargetExtraMiB ? "met" : "missed");
    return true;
}

} // namespace bench
