// The keyboard around an exchange, the mark of an adopted echo, and the ways the program
// is ended from outside: signals, with the journal able or unable to keep the edits.

#include "WindowFixture.h"

#include "ExchangeTestData.h"
#include "FakePort.h"

#include "app/QuitSignals.h"
#include "files/Journal.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>

using namespace fixture;
using namespace kv717::test;

namespace {

const QString Title = QStringLiteral("Программатор KV-717 v. 1.1");
constexpr kv717::ExchangeTimings Shortened{.writeAttempt = 400, .readAttempt = 300, .collect = 100, .blinkStep = 50};

/// A shown, active window on ZH8 that exchanges through a scripted port.
struct Bench {
    FakePort port;  // outlives the window
    std::unique_ptr<TForm1> window;

    Bench()
    {
        window = StartWindow({{QStringLiteral("devicetype"), ZH8}});
        window->SetCommPort(&port);
        window->Exchange().setTimings(Shortened);
        window->show();
        window->activateWindow();
    }
    QWidget *widget(const char *name) const { return Find<QWidget>(window.get(), QString::fromLatin1(name)); }
    bool idle() const { return !window->Exchange().isBusy() && !window->Exchange().isBlinking(); }
};

void EmptyJournal()
{
    const QString journal = kv717::Journal::DefaultFolder();
    QFile::remove(journal);
    QDir(journal).removeRecursively();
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
    kv717app::QuitSignals quit;
    QSignalSpy received(&quit, &kv717app::QuitSignals::received);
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
    // A port left open by an exchange that the end cut short. A Read would first ask
    // about edits the journal cannot keep; a Write leaves them in the window.
    const char *button = journalBlocked && edited ? "ButtonWrite" : "ButtonRead";
    QVERIFY(Click(Find<QPushButton>(bench.window.get(), button)));
    QVERIFY(bench.port.isOpen());

    bench.window->CloseWithoutQuestions();
    QVERIFY(!bench.window->isVisible());
    QVERIFY(!bench.port.isOpen());
    QTest::qWait(20);
    QVERIFY(boxes.messages.empty());

    const QString dataFolder = QFileInfo(kv717::Journal::DefaultFolder()).path();
    const QStringList rescued = QDir(dataFolder).entryList({QStringLiteral("*.cf8")}, QDir::Files);
    if (!journalBlocked) {
        const QList<kv717::JournalEntry> entries = kv717::Journal().Entries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].event, QStringLiteral("unsaved"));
        QCOMPARE(FileImage(entries[0].path), image);
        QVERIFY(rescued.isEmpty());
        return;
    }
    bench.window.reset();
    // Started on the settings the last run left.
    auto next = std::make_unique<TForm1>();
    if (!edited) {
        QVERIFY(rescued.isEmpty());
        QVERIFY(next->StatusText().isEmpty());
        return;
    }
    QCOMPARE(rescued.size(), 1);
    const QString fileName = QDir(dataFolder).filePath(rescued.front());
    QCOMPARE(FileImage(fileName), image);
    // The next start names the file once.
    QVERIFY2(next->StatusText().endsWith(rescued.front()), qPrintable(next->StatusText()));
    QCOMPARE(Find<QLabel>(next.get(), "StatusLabel")->toolTip(), QDir::toNativeSeparators(fileName));
    QVERIFY(std::make_unique<TForm1>()->StatusText().isEmpty());
    QVERIFY(QFile::remove(fileName));
}

QTEST_MAIN(WindowEndsTest)
#include "tst_window_ends.moc"
