// The keyboard around an exchange, the mark of an adopted echo, and the ways the program
// is ended from outside: signals, with the journal able or unable to keep the edits.

#include "WindowFixture.h"

#include "ExchangeTestData.h"
#include "WindowBench.h"

#include "app/desktop/UnsavedFiles.h"
#include "journal/Journal.h"
#include "platform/QuitSignals.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>

using namespace fixture;
using namespace kv717::test;

namespace {


/// A shown, active window on ZH8 that exchanges through a scripted port.
struct Bench : WindowBench {
    Bench() : WindowBench(ZH8)
    {
        window->show();
        window->activateWindow();
    }
};

/// The journal and the settings earlier windows left behind are gone.
void EmptyJournal()
{
    const QString journal = kv717::Journal::DefaultFolder();
    QFile::remove(journal);
    QDir(journal).removeRecursively();
    QDir(kv717app::UnsavedFiles::DefaultFolders().front()).removeRecursively();
}

/// Blocks the journal's folder with a file, so that no entry can be written.
void BlockJournal()
{
    const QString folder = kv717::Journal::DefaultFolder();
    QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
}

} // namespace

class WindowEndsTest : public QObject {
    Q_OBJECT
private slots:
    void init();

    void keysNeverReachExitDuringAnExchange_data();
    void keysNeverReachExitDuringAnExchange();
    void keyboardShortcutsAndTabOrder();
    void adoptedEchoKeepsTheFileButMarksIt();
    void quitSignalsReachTheEventLoop_data();
    void quitSignalsReachTheEventLoop();
    void closeWithoutQuestions_data();
    void closeWithoutQuestions();
};

void WindowEndsTest::init() { EmptyJournal(); }

namespace {

/// Answers the read a Write starts with as a KV717ZH8 in its factory state; the
/// write request goes out at once.
void AnswerReadBeforeWrite(Bench &bench)
{
    QVERIFY(bench.port.sent.back().startsWith("\x7E" "R"));
    bench.port.deliver(ReplyOf(ZH8, FactoryImage(ZH8), 10, 1));
    QVERIFY(bench.port.sent.back().startsWith("\x7E" "W"));
}

} // namespace

void WindowEndsTest::keysNeverReachExitDuringAnExchange_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("read") << "ButtonRead";
    QTest::newRow("write") << "ButtonWrite";
}

void WindowEndsTest::keysNeverReachExitDuringAnExchange()
{
    QFETCH(QString, button);
    Bench bench;
    QVERIFY(QTest::qWaitForWindowActive(bench.window.get()));
    auto *pressed = Find<QPushButton>(bench.window.get(), button);

    // Twice, as an installer presses Space again when nothing seems to happen.
    for (int round = 0; round < 2; ++round) {
        pressed->setFocus();
        QTest::keyClick(pressed, Qt::Key_Space);
        QTRY_VERIFY(bench.window->Exchange().isBusy());
        QWidget *focused = bench.window->focusWidget();
        QVERIFY(focused != bench.widget("BtnClose"));
        QTest::keyClick(focused, Qt::Key_Space);
        QTest::keyClick(focused, Qt::Key_Return);
        QVERIFY(bench.window->isVisible());

        const bool write = button == QLatin1String("ButtonWrite");
        if (write)
            AnswerReadBeforeWrite(bench);
        const QByteArray sent = bench.port.sent.back().mid(2, 23);
        bench.port.deliver(ReplyOf(ZH8, write ? sent : FactoryImage(ZH8), 10, 1));
        QTRY_VERIFY(bench.idle());
        QCOMPARE(bench.window->focusWidget(), pressed);
    }
    // A Write reads the device first: two requests each.
    QCOMPARE(bench.port.sent.size(), button == QLatin1String("ButtonWrite") ? 4 : 2);
}

void WindowEndsTest::keyboardShortcutsAndTabOrder()
{
    Bench bench;
    QVERIFY(QTest::qWaitForWindowActive(bench.window.get()));
    TForm1 &window = *bench.window;

    // The port box follows the model list at once.
    bench.widget("DeviceTypeList")->setFocus();
    QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
    QVERIFY2(bench.widget("PortNameBox")->isAncestorOf(window.focusWidget())
                 || window.focusWidget() == bench.widget("PortNameBox"),
             window.focusWidget()->objectName().toLatin1());

    // Alt with the underlined letter presses the button, wherever the focus is.
    QCOMPARE(Find<QPushButton>(&window, "ButtonRead")->shortcut(), QKeySequence(Qt::ALT | Qt::Key(u'П')));
    QCOMPARE(Find<QPushButton>(&window, "ButtonWrite")->shortcut(), QKeySequence(Qt::ALT | Qt::Key(u'З')));
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // One press reads: no menu title shares the letter, which would take the first press.
    QTest::sendKeyEvent(QTest::Click, window.focusWidget(), Qt::Key(u'П'), QStringLiteral("п"), Qt::AltModifier);
    // The button shows itself pressed for a moment before it clicks.
    QTRY_VERIFY(bench.port.isOpen());
    QVERIFY(window.Exchange().isBusy());
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!window.isVisible());
    QVERIFY(!bench.port.isOpen());
}

void WindowEndsTest::adoptedEchoKeepsTheFileButMarksIt()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("panel.cf8"));
    kv717::ProgramState saved;
    kv717::LoadDefaultImage(saved, ZH8);
    QVERIFY(!kv717::WriteConfigFile(fileName, saved));
    Bench bench;
    MessageCatcher boxes;
    // The echo-differs box is answered "Закрыть": the echo stays in the window.
    kv717app::SetQuestionHook([](const kv717::UserMessage &, const QStringList &buttons) { return int(buttons.size()) - 1; });
    const auto unhook = qScopeGuard([] { kv717app::SetQuestionHook({}); });
    bench.window->SetCommandLineArguments({fileName});
    QTRY_COMPARE(bench.window->State().CurrentFileName, fileName);
    const QString titled = Title + QStringLiteral(" : ") + QDir::toNativeSeparators(fileName);
    QCOMPARE(bench.window->windowTitle(), titled);

    // An echo that agrees leaves the window as saved.
    QVERIFY(Click(Find<QPushButton>(bench.window.get(), "ButtonWrite")));
    AnswerReadBeforeWrite(bench);
    bench.port.deliver(ReplyOf(ZH8, bench.port.sent.back().mid(2, 23), 10, 1));
    QTRY_VERIFY(bench.idle());
    QCOMPARE(bench.window->windowTitle(), titled);

    QVERIFY(Click(Find<QPushButton>(bench.window.get(), "ButtonWrite")));
    AnswerReadBeforeWrite(bench);
    QByteArray echo = bench.port.sent.back().mid(2, 23);
    echo[kv717::layout::AlarmTxCount] = char(echo[kv717::layout::AlarmTxCount] ^ 0x03);
    bench.port.deliver(ReplyOf(ZH8, echo, 10, 1));
    QTRY_VERIFY(bench.idle());
    QCOMPARE(ImageBytes(*bench.window), echo);
    QCOMPARE(bench.window->State().CurrentFileName, fileName);
    QCOMPARE(bench.window->windowTitle(), titled + QStringLiteral("*"));
}

void WindowEndsTest::quitSignalsReachTheEventLoop_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
}

void WindowEndsTest::quitSignalsReachTheEventLoop()
{
    QFETCH(int, signalNumber);
    kv717::QuitSignals quit;
    QSignalSpy received(&quit, &kv717::QuitSignals::received);
    QCOMPARE(::raise(signalNumber), 0);
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.front().front().toInt(), signalNumber);
}

void WindowEndsTest::closeWithoutQuestions_data()
{
    QTest::addColumn<bool>("journalBlocked");
    QTest::addColumn<bool>("edited");
    QTest::newRow("edits into the journal") << false << true;
    QTest::newRow("edits beside a blocked journal") << true << true;
    QTest::newRow("nothing to keep") << true << false;
}

void WindowEndsTest::closeWithoutQuestions()
{
    QFETCH(bool, journalBlocked);
    QFETCH(bool, edited);
    if (journalBlocked)
        BlockJournal();
    MessageCatcher boxes;
    Bench bench;
    if (edited)
        QVERIFY(Choose(Find<QComboBox>(bench.window.get(), "FShlfType", 6), QStringLiteral("Пожарный")));
    const QByteArray image = ImageBytes(*bench.window);
    // A port left open by an exchange that the end cut short. A Read would first keep
    // the edits in the journal (or ask, when it cannot); a Write leaves them unsaved.
    const char *button = edited ? "ButtonWrite" : "ButtonRead";
    QVERIFY(Click(Find<QPushButton>(bench.window.get(), button)));
    QVERIFY(bench.port.isOpen());

    bench.window->CloseWithoutQuestions();
    QVERIFY(!bench.window->isVisible());
    QVERIFY(!bench.port.isOpen());
    QTest::qWait(20);
    QVERIFY(boxes.messages.empty());

    // The edits are left for the next start, in the journal too when it can keep them.
    const QDir unsaved(kv717app::UnsavedFiles::DefaultFolders().front());
    const QStringList left = unsaved.entryList({QStringLiteral("* unsaved.cf8")}, QDir::Files);
    QCOMPARE(left.size(), edited ? 1 : 0);
    if (edited)
        QCOMPARE(FileImage(unsaved.filePath(left.front())), image);
    if (!journalBlocked) {
        const QList<kv717::JournalEntry> entries = kv717::Journal().Entries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].event, QStringLiteral("unsaved"));
        QCOMPARE(FileImage(entries[0].path), image);
    }
    bench.window.reset();
    auto next = std::make_unique<TForm1>();
    if (!edited) {
        QVERIFY(next->StatusText().isEmpty());
        return;
    }
    // The next start offers them back, once, naming the file they are in.
    const QStringList offered = unsaved.entryList({QStringLiteral("* offered.cf8")}, QDir::Files);
    QCOMPARE(offered.size(), 1);
    QCOMPARE(FileImage(unsaved.filePath(offered.front())), image);
    QVERIFY2(next->StatusText().contains(QStringLiteral("несохранёнными настройками для %1 (").arg(ZH8)),
             qPrintable(next->StatusText()));
    QCOMPARE(Find<QLabel>(next.get(), "StatusLabel")->toolTip(), QDir::toNativeSeparators(unsaved.filePath(offered.front())));
    QVERIFY(!Find<QPushButton>(next.get(), "RestoreButton")->isHidden());
    QVERIFY(std::make_unique<TForm1>()->StatusText().isEmpty());
}

QTEST_MAIN(WindowEndsTest)
#include "tst_window_ends.moc"
