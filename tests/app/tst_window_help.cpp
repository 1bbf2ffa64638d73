// Help for the installer: the manual that F1 opens, and the window program's own
// command line, which answers --help and --version and refuses other options
// without ever starting the window.

#include "WindowFixture.h"

#include "app/desktop/DesktopOpen.h"
#include "app/shell/Manual.h"

#include <QAction>
#include <QProcess>
#include <QTest>

using namespace fixture;

// Checks the help a user can reach without a device: the manual opened from the window's menu
// action, and the program's answers on its command line. The manual cases replace the desktop's
// opener with a hook and catch message boxes, so no viewer is started; cleanup() removes the hook
// again. The command line case runs the built program as a separate process, once for each data
// row, and compares its exit code and both output streams.
class WindowHelpTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void manualOpensInTheViewer();
    void manualThatCannotBeShownSaysWhereItIs();
    void commandLine_data();
    void commandLine();
};

// Qt Test calls this after each test function, even one that a failed check left early. The hook
// of the first case refers to a local list, so it must not outlive that case.
void WindowHelpTest::cleanup() { kv717app::SetDesktopOpenHook({}); }

void WindowHelpTest::manualOpensInTheViewer()
{
    auto window = StartWindow();
    MessageCatcher messages;
    QStringList opened;
    kv717app::SetDesktopOpenHook([&opened](const QString &fileName) {
        opened << fileName;
        // An empty string reports success; a non-empty one is the reason for the failure, as the
        // next case shows.
        return QString();
    });

    Find<QAction>(window.get(), "ManualItem")->trigger();

    QVERIFY(messages.messages.empty());
    // Guards the front() calls below, and shows that one trigger opens the manual once.
    QCOMPARE(opened.size(), 1);
    // The manual the build wrote, in Russian, for installers.
    QVERIFY2(kv717app::ManualPlaces().contains(opened.front()), qPrintable(opened.front()));
    QFile manual(opened.front());
    QVERIFY(manual.open(QIODevice::ReadOnly));
    // The title is Cyrillic, so the comparison holds only if the file is really written in UTF-8.
    const QString html = QString::fromUtf8(manual.readAll());
    QVERIFY(html.contains(QStringLiteral("<title>Программатор KV-717: руководство монтажника</title>")));
    QVERIFY(html.contains(QStringLiteral("sudo usermod -aG dialout $USER")));
}

void WindowHelpTest::manualThatCannotBeShownSaysWhereItIs()
{
    auto window = StartWindow();
    MessageCatcher messages;
    kv717app::SetDesktopOpenHook([](const QString &) { return QStringLiteral("нет программы для просмотра файлов этого типа"); });

    Find<QAction>(window.get(), "ManualItem")->trigger();

    QCOMPARE(messages.messages.size(), std::size_t(1));
    const kv717::UserMessage &box = messages.messages.front();
    QCOMPARE(box.caption, QStringLiteral("Руководство"));
    QCOMPARE(box.icon, kv717::MessageIcon::Warning);
    // The hook's text has no full stop: the window adds it together with the line break, and then
    // says where the manual is.
    QVERIFY2(box.detail.startsWith(QStringLiteral("нет программы для просмотра файлов этого типа.\n")), qPrintable(box.detail));
    QVERIFY2(box.detail.contains(QStringLiteral("docs/manual.html")), qPrintable(box.detail));
}

void WindowHelpTest::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // Both texts are fragments to look for, not whole outputs. An empty "out" matches anything,
    // while an empty "err" demands that nothing was written there.
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("help") << QStringList{"--help"} << 0 << "[options] [FILE]" << "";
    QTest::newRow("short help") << QStringList{"-h"} << 0 << "--version" << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "progkv717 1.1\n" << "";
    // A file name before the option does not prevent the help from being shown.
    QTest::newRow("help after a file") << QStringList{"panel.cf8", "--help"} << 0 << "[options] [FILE]" << "";
    QTest::newRow("unknown short option") << QStringList{"-x"} << 2 << ""
                                          << "progkv717: Unknown option 'x'.\nTry 'progkv717 --help'.\n";
    QTest::newRow("unknown long option") << QStringList{"--open", "panel.cf8"} << 2 << ""
                                         << "progkv717: Unknown option 'open'.\nTry 'progkv717 --help'.\n";
    // Qt itself understands this option, so the refusal shows that the program judges its
    // arguments before the toolkit can take them.
    QTest::newRow("toolkit option") << QStringList{"-platform", "offscreen"} << 2 << "" << "Try 'progkv717 --help'.";
}

void WindowHelpTest::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QProcess program;
    // No display anywhere: a window would end the program with the toolkit's error.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Replaces any value inherited from the test run: with "offscreen", a window could start
    // without a display and go unnoticed.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(environment);
    // The program is started by a relative name, so its own directory has to be the working one.
    program.setWorkingDirectory(QFileInfo(QStringLiteral(PROGKV717_APP)).path());
    program.start(QStringLiteral("./progkv717"), arguments);
    // False both when the program did not start and when it still runs after 10 seconds, as it
    // would with a window open.
    QVERIFY(program.waitForFinished(10000));
    // Checked first because the exit code means nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    const QString shownOut = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString shownErr = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitCode(), exitCode);
    QVERIFY2(shownOut.contains(out), qPrintable(shownOut));
    if (err.isEmpty())
        QCOMPARE(shownErr, QString());
    else
        QVERIFY2(shownErr.contains(err), qPrintable(shownErr));
}

QTEST_MAIN(WindowHelpTest)
#include "tst_window_help.moc"
