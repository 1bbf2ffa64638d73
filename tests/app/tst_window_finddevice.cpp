// "Сервис" → "Найти прибор...": the dialog against simulated devices on
// pseudo-terminals, and the window taking the device chosen in it.

#include "ExchangeTestData.h"
#include "SerialSimProcess.h"
#include "WindowFixture.h"

#include "app/dialogs/FindDeviceDialog.h"
#include "app/widgets/PortBox.h"
#include "journal/Journal.h"
#include "sim/PseudoTerminal.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

using namespace fixture;
using namespace kv717::test;

namespace {

// Milliseconds: cancelStopsAsking adds the two and passes the sum to QTest::qWait. Each test that
// builds its own dialog sets these before start().
constexpr kv717::ProbeTimings Quick{.answer = 300, .pause = 30};

// Keeps the row order, which nothingFound relies on when it reads the reasons by index.
QStringList Texts(const QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

} // namespace

// Three tests build the dialog themselves and hand it a list of ports; the last one reaches it
// through the window's menu action and checks what the window does with the choice.
class WindowFindDeviceTest : public QObject {
    Q_OBJECT

private slots:
    void listsWhatItFoundAndTakesTheChoice();
    void nothingFound();
    void cancelStopsAsking();
    void windowTakesPortAndModel();
};

// The dialog is built with LM but the Q8 row is chosen, so the model checked at the end has to
// come from the device's answer and not from the constructor argument.
void WindowFindDeviceTest::listsWhatItFoundAndTakesTheChoice()
{
    // Declared before the dialog, so they are destroyed after it and the ports stay served for as
    // long as the dialog lives.
    SerialSimProcess zc8, q8, lm;
    QVERIFY(zc8.start({QStringLiteral("--model"), ZC8}));
    QVERIFY(q8.start({QStringLiteral("--model"), Q8, QStringLiteral("--version"), QStringLiteral("3")}));
    QVERIFY(lm.start({QStringLiteral("--model"), LM}));
    kv717app::FindDeviceDialog dialog({zc8.path(), q8.path(), lm.path()}, LM);
    dialog.setTimings(Quick);
    dialog.start();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isProbing(), 10000);

    auto *list = Find<QListWidget>(&dialog, "FoundList");
    // The ZC8 simulator gets no --version and is expected to show 1; the LM row names two models
    // and carries no version.
    QStringList expected{zc8.path() + QStringLiteral(" — KV717ZC8, версия прибора - 1"),
                         q8.path() + QStringLiteral(" — KV717Q8, версия прибора - 3"),
                         lm.path() + QStringLiteral(" — KV717LM или KV717LD")};
    QStringList shown = Texts(list);
    // Listed as the ports answer; which answers first is the line's business.
    shown.sort();
    // Pseudo-terminal paths come in no fixed order, so both lists are sorted before they are
    // compared.
    expected.sort();
    QCOMPARE(shown, expected);
    QCOMPARE(Find<QLabel>(&dialog, "FindStatus")->text(), QStringLiteral("Найдено приборов: 3"));

    // The row text continues after the path, hence the match by prefix. The size check also keeps
    // first() from being called on an empty list.
    const QList<QListWidgetItem *> q8Item = list->findItems(q8.path(), Qt::MatchStartsWith);
    QCOMPARE(q8Item.size(), 1);
    list->setCurrentItem(q8Item.first());
    QVERIFY(Click(Find<QPushButton>(&dialog, "ChooseButton")));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.chosen()->port, q8.path());
    QCOMPARE(dialog.chosen()->model, Q8);
}

// Two ways to fail: an open terminal that never answers runs into the timeout, and a path with no
// device behind it gives an error of its own.
void WindowFindDeviceTest::nothingFound()
{
    kv717::PseudoTerminal silent;
    QVERIFY(silent.open());
    kv717app::FindDeviceDialog dialog({silent.slavePath(), QStringLiteral("/dev/ttyGone")}, ZH8);
    dialog.setTimings(Quick);
    dialog.start();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isProbing(), 10000);
    QCOMPARE(Find<QLabel>(&dialog, "FindStatus")->text(), QStringLiteral("Прибор не найден"));
    // With no device found, the same list holds one reason per port, in the order the ports were
    // passed in.
    const QStringList reasons = Texts(Find<QListWidget>(&dialog, "FoundList"));
    QCOMPARE(reasons.size(), 2);
    QCOMPARE(reasons[0], silent.slavePath() + QStringLiteral(": нет ответа"));
    // Just the prefix is compared, because the rest is an error text that this test does not fix.
    QVERIFY2(reasons[1].startsWith(QStringLiteral("/dev/ttyGone: ")), qPrintable(reasons[1]));
    QVERIFY(!Find<QPushButton>(&dialog, "ChooseButton")->isEnabled());
    QCOMPARE(Find<QPushButton>(&dialog, "CancelButton")->text(), QStringLiteral("Закрыть"));
}

void WindowFindDeviceTest::cancelStopsAsking()
{
    kv717::PseudoTerminal silent;
    QVERIFY(silent.open());
    QByteArray asked;
    // Connected before start(), so the first request cannot be missed. Bytes may arrive in several
    // pieces and are therefore appended.
    connect(&silent, &kv717::PseudoTerminal::received, this, [&](const QByteArray &bytes) { asked += bytes; });
    kv717app::FindDeviceDialog dialog({silent.slavePath()}, ZH8);
    dialog.setTimings(Quick);
    dialog.start();
    // start() returns while the probe is still running, which is what lets the button be pressed
    // in the middle of it.
    QVERIFY(dialog.isProbing());
    QVERIFY(Click(Find<QPushButton>(&dialog, "CancelButton")));
    QVERIFY(!dialog.isProbing());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.chosen());
    // Only the first request went out.
    QTest::qWait(3 * (Quick.answer + Quick.pause));
    // The wait lasted 3 * (300 + 30) = 990 ms, long enough for another request to show up as extra
    // bytes.
    QCOMPARE(asked.size(), kv717::frame::RequestLength(23));
}

void WindowFindDeviceTest::windowTakesPortAndModel()
{
    SerialSimProcess q8;
    QVERIFY(q8.start({QStringLiteral("--model"), Q8}));
    // The starting model differs from the simulator's, so taking the device forces a change of
    // model.
    auto window = StartWindow({{QStringLiteral("devicetype"), ZH8}});
    const kv717::Journal journal;
    // Counted before the edit, so entries already in the journal do not affect the check at the
    // end.
    const qsizetype before = journal.Entries().size();
    // An edit the model step keeps in the journal.
    QVERIFY(Choose(Find<QComboBox>(window.get(), "FShlfType", 6), QStringLiteral("Пожарный")));
    auto *portBox = Find<kv717app::PortBox>(window.get(), "PortNameBox");
    portBox->setEditText(q8.path());
    // What a Write to a device of another model left in the bar.
    window->SetStatusText(QStringLiteral("Ничего не записано: прибор - %1").arg(Q8));

    bool chose = false;
    // The dialog is modal: it is answered from the event loop it runs.
    std::function<void()> answer = [&] {
        // Null while no modal widget is up or when it is of another class; in that case, as during
        // probing, the function re-arms itself 50 ms later.
        auto *dialog = qobject_cast<kv717app::FindDeviceDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->isProbing()) {
            QTimer::singleShot(50, this, answer);
            return;
        }
        auto *list = Find<QListWidget>(dialog, "FoundList");
        const QList<QListWidgetItem *> items = list->findItems(q8.path(), Qt::MatchStartsWith);
        // A plain test, since a failing QCOMPARE would return from the lambda alone and leave the
        // dialog open with trigger() still blocked. The outcome is carried out in chose.
        if (items.size() == 1)
            list->setCurrentItem(items.first());
        chose = Click(Find<QPushButton>(dialog, "ChooseButton"));
    };
    // Has to be queued before trigger(), which does not return until the dialog closes. The lambda
    // refers to locals of this test, and they outlive that nested loop.
    QTimer::singleShot(0, this, answer);
    auto *item = Find<QAction>(window.get(), "FindDeviceItem");
    QCOMPARE(item->text(), QStringLiteral("&Найти прибор..."));
    // After the specified items of "Сервис" ("Серия..." follows it).
    const QList<QAction *> service = Find<QMenu>(window.get(), "N9")->actions();
    QCOMPARE(service.indexOf(item), service.indexOf(Find<QAction>(window.get(), "CompareDeviceItem")) + 1);
    item->trigger();

    QVERIFY(chose);
    QCOMPARE(portBox->currentText(), q8.path());
    QCOMPARE(window->State().CurrentDevice, Q8);
    QCOMPARE(Find<QComboBox>(window.get(), "DeviceTypeList")->currentText(), kv717::FindModel(Q8)->Caption());
    QCOMPARE(Setting(QStringLiteral("devicetype")), Q8);
    QCOMPARE(Setting(QStringLiteral("comportname")), q8.path());
    // The window shows factory settings, not the device's: the bar says what brings those.
    QVERIFY2(window->StatusText().contains(Q8) && window->StatusText().contains(QStringLiteral("Нажмите «Прочитать»")),
             qPrintable(window->StatusText()));
    // Newest first, so first() is the entry made by the model change. It is filed under ZH8, the
    // model that was edited, and not under the Q8 that replaced it.
    const QList<kv717::JournalEntry> entries = journal.Entries();
    QCOMPARE(entries.size(), before + 1);
    QCOMPARE(entries.first().event, QStringLiteral("unsaved"));
    QCOMPARE(entries.first().model, ZH8);
}

QTEST_MAIN(WindowFindDeviceTest)
#include "tst_window_finddevice.moc"
