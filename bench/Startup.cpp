// Start-up of the window beside an empty main window with a menu bar, each in a process
// of its own: the time from creating the application to the end of the first paint,
// and the resident memory at that moment.

#include "BenchSupport.h"
#include "Benchmarks.h"

#include "app/shell/AppTitle.h"
#include "app/shell/Form1.h"
#include "app/desktop/ToolkitTranslation.h"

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

/// The program's own start, as its entry makes it.
std::unique_ptr<QMainWindow> ProgramWindow(QApplication &app)
{
    kv717app::InstallToolkitTranslation(&app);
    kv717app::SetApplicationTitle(QString::fromLatin1(kv717app::StartTitle));
    return std::make_unique<TForm1>();
}

/// Ends the event loop once the window's first paint is over.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            // The children paint within the same pass; the queued call runs after it.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }
    bool seen = false;
};

struct Figures {
    double ms = 0;
    qint64 resident = 0;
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
    if (fields.size() != 2)
        return std::nullopt;
    return Figures{fields.at(0).toDouble(), fields.at(1).toLongLong()};
}

} // namespace

int StartupChild(int &argc, char **argv, const QString &which)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    std::unique_ptr<QMainWindow> window = which == QLatin1String(WindowKind) ? ProgramWindow(app) : EmptyWindow();
    FirstPaint watcher;
    window->installEventFilter(&watcher);
    window->show();
    app.exec();
    if (!watcher.seen)
        return RunError;
    std::printf("%.3f %lld\n", double(clock.nsecsElapsed()) / 1e6, ResidentBytes());
    return 0;
}

bool RunStartup(const QString &benchProgram, int runs)
{
    std::printf("start-up: application to first paint, %d runs each, in turn\n", runs);
    QList<double> windowMs, emptyMs, windowMiB, emptyMiB;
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
        std::printf("  run %d: empty %.1f ms %.1f MiB, progkv717 %.1f ms %.1f MiB\n", run, empty->ms, emptyMiB.last(),
                    window->ms, windowMiB.last());
        std::fflush(stdout);
    }
    const double ratio = Median(windowMs) / Median(emptyMs);
    const double extra = Median(windowMiB) - Median(emptyMiB);
    std::printf("  median: empty %.1f ms %.1f MiB, progkv717 %.1f ms %.1f MiB\n", Median(emptyMs), Median(emptyMiB),
                Median(windowMs), Median(windowMiB));
    std::printf("  time ratio %.2f, target at most %.1f: %s\n", ratio, TargetRatio, ratio <= TargetRatio ? "met" : "missed");
    std::printf("  memory %+.1f MiB, target at most %+.0f MiB: %s\n", extra, TargetExtraMiB,
                extra <= TargetExtraMiB ? "met" : "missed");
    return true;
}

} // namespace bench
