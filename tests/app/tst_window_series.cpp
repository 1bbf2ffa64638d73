// "Сервис" → "Серия...": a series run from the window against the simulator's bench
// of devices, the report saved from it, and the plans the dialog refuses in Russian.

#include "FakePort.h"
#include "QuickSeries.h"
#include "SerialSimProcess.h"
#include "WindowFixture.h"

#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/SeriesDialog.h"
#include "app/widgets/PortBox.h"
#include "journal/Journal.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace fixture;
using namespace kv717::test;

namespace {

const QString LD = QStringLiteral("KV717LD");

/// The series dialog the window's menu item opens.
kv717app::SeriesDialog *OpenSeries(TForm1 &window)
{
    // trigger() has to return while the dialog is still open, so the tests depend on a dialog that
    // does not block its caller.
    Find<QAction>(&window, "SeriesItem")->trigger();
    // Dialogs opened earlier may still be children of the window, so the last one found is taken
    // as the new one; onePortOneSeries checks that it differs from the first.
    const QList<kv717app::SeriesDialog *> dialogs = window.findChildren<kv717app::SeriesDialog *>();
    return dialogs.isEmpty() ? nullptr : dialogs.last();
}

// Each cell of the column must already have an item, as item() returns null for a cell that was
// never filled.
QStringList Column(const QTableWidget *table, int column)
{
    QStringList cells;
    for (int row = 0; row < table->rowCount(); ++row)
        cells << table->item(row, column)->text();
    return cells;
}

/// Every text a port's state line showed while it lives.
class StateWatch : public QObject {
public:
    // Samples the labels every 10 ms instead of following a signal, so it works only while the
    // event loop runs, and a text shown for less than that can be missed. The dialog must outlive
    // the watch.
    explicit StateWatch(const QWidget *dialog) : m_dialog(dialog)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (const QLabel *label : m_dialog->findChildren<QLabel *>(QStringLiteral("PortState"))) {
                // Drops a text equal to the one stored just before it, so a state lasting many
                // ticks is kept once, while a state that returns later is stored again: A, A, B, A
                // becomes A, B, A.
                if (!label->text().isEmpty() && (texts.isEmpty() || texts.last() != label->text()))
                    texts << label->text();
            }
        });
        m_timer.start(10);
    }
    QStringList texts;

private:
    const QWidget *m_dialog;
    QTimer m_timer;
};

// QVERIFY returns from this helper only, not from the test that calls it. The file closes on
// leaving, so its bytes are written before the caller goes on.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class WindowSeriesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { SetSettings({}); }
    void menuPlacesTheItem();
    void benchOfDevices();
    void refusesPlans_data();
    void refusesPlans();
    void onePortOneSeries();
    void notOnTheWindowsExchange();
    void remembersPortsAndValues();
    void asksWhenTheWindowChanged();
    void endedProgramKeepsTheRow();
};

void WindowSeriesTest::menuPlacesTheItem()
{
    const auto window = StartWindow();
    QStringList items;
    for (const QAction *action : Find<QMenu>(window.get(), "N9")->actions())
        items << action->objectName();
    QCOMPARE(items, (QStringList{QStringLiteral("N10"), QStringLiteral("CompareFileItem"), QStringLiteral("CompareDeviceItem"),
                                 QStringLiteral("FindDeviceItem"), QStringLiteral("SeriesItem"), QStringLiteral("CarryItem"),
                                 QStringLiteral("ApplyTemplateItem"), QStringLiteral("SaveLoopListItem"),
                                 QStringLiteral("TeamServerItem")}));
}

void WindowSeriesTest::benchOfDevices()
{
    SerialSimProcess sim;
    // Each device stays long enough to be named, read, kept and written on a busy machine:
    // a device of another model is named only once the line has asked in its reply form.
    QVERIFY(sim.start({QStringLiteral("--model"), LD, QStringLiteral("--replug"), QStringLiteral("3,1.5"),
                       QStringLiteral("--next"), QStringLiteral("KV717ZH8,KV717LD:silent-on-write")}));
    const auto window = StartWindow();
    QVERIFY(ChooseModel(*window, LD));
    Find<kv717app::PortBox>(window.get(), "PortNameBox")->setEditText(sim.path());
    const QByteArray image = ImageBytes(*window);

    kv717app::SeriesDialog *dialog = OpenSeries(*window);
    QVERIFY(dialog);
    dialog->setTimings(QuickSeries());
    // The window's port comes checked.
    auto *ports = Find<QListWidget>(dialog, "SeriesPorts");
    QCOMPARE(ports->item(0)->text(), sim.path());
    QCOMPARE(ports->item(0)->checkState(), Qt::Checked);
    Find<QSpinBox>(dialog, "SeriesCount")->setValue(3);

    StateWatch states(dialog);
    QVERIFY(Click(Find<QPushButton>(dialog, "SeriesStart")));
    QVERIFY(dialog->isRunning());
    QVERIFY(!Find<QPushButton>(dialog, "SeriesStart")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isRunning(), 60'000);

    // Three written, the two skipped listed beside them.
    auto *table = Find<QTableWidget>(dialog, "SeriesDevices");
    QCOMPARE(Column(table, 5), (QStringList{QStringLiteral("записан"), QStringLiteral("другой тип прибора"),
                                            QStringLiteral("нет ответа"), QStringLiteral("записан"), QStringLiteral("записан")}));
    QCOMPARE(Column(table, 3), (QStringList{LD, QStringLiteral("KV717ZH8"), LD, LD, LD}));
    QCOMPARE(table->item(1, 6)->text(), QStringLiteral("KV717ZH8"));
    QVERIFY2(table->item(2, 6)->text().contains(QStringLiteral("замолчал во время записи")), qPrintable(table->item(2, 6)->text()));
    // What each device held is in the journal; the one of another model has no entry.
    // In a few words; the entries' names in the tool tip.
    QCOMPARE(table->item(0, 7)->text(), QStringLiteral("прочитан и сохранён\nответ сохранён"));
    QVERIFY(table->item(0, 7)->toolTip().contains(QStringLiteral("было: ")));
    QVERIFY(table->item(0, 7)->toolTip().contains(QStringLiteral("записано: ")));
    QVERIFY(table->item(1, 7)->text().isEmpty());

    for (const QString &state : {QStringLiteral("Подключите прибор"), QStringLiteral("Запись..."),
                                 QStringLiteral("Записан — отключите прибор"), QStringLiteral("Другой тип прибора: KV717ZH8"),
                                 QStringLiteral("Не записан (нет ответа) — отключите прибор")})
        QVERIFY2(states.texts.contains(state), qPrintable(states.texts.join(QLatin1String(" | "))));
    QCOMPARE(Find<QLabel>(dialog, "PortState")->text(), QStringLiteral("Готово"));
    QVERIFY(Find<QLabel>(dialog, "SeriesSummary")->text().contains(QStringLiteral("записано и проверено приборов — 3 из 3, пропущено — 2")));
    // The series wrote copies: the window's image is the one it had.
    QCOMPARE(ImageBytes(*window), image);

    // The report, as PDF and as HTML.
    QTemporaryDir dir;
    QString reportName;
    kv717app::SetFileDialogHook([&reportName](const kv717app::FileDialogRequest &) { return reportName; });
    MessageCatcher boxes;
    for (const QString &name : {QStringLiteral("report.pdf"), QStringLiteral("report.html")}) {
        reportName = dir.filePath(name);
        QVERIFY(Click(Find<QPushButton>(dialog, "SeriesReport")));
        QFile report(reportName);
        QVERIFY2(report.open(QIODevice::ReadOnly), qPrintable(name));
        const QByteArray bytes = report.readAll();
        QVERIFY(name.endsWith(QLatin1String(".pdf")) ? bytes.startsWith("%PDF") : bytes.contains("KV717ZH8"));
    }
    // The record beside the first, the second beside it under the next name; the summary names it.
    for (const QString &copy : {QStringLiteral("report.csv"), QStringLiteral("report (2).csv")}) {
        QFile record(dir.filePath(copy));
        QVERIFY2(record.open(QIODevice::ReadOnly), qPrintable(copy));
        QVERIFY(record.readAll().startsWith("\xEF\xBB\xBF№;"));
    }
    QVERIFY(Find<QLabel>(dialog, "SeriesSummary")->text().contains(QDir::toNativeSeparators(dir.filePath(QStringLiteral("report (2).csv")))));
    // A name of neither kind, and a folder that cannot take the file: said, nothing written.
    for (const QString &name : {QStringLiteral("report.txt"), QStringLiteral("missing/report.pdf")}) {
        reportName = dir.filePath(name);
        QVERIFY(Click(Find<QPushButton>(dialog, "SeriesReport")));
        QVERIFY(!QFile::exists(reportName));
    }
    kv717app::SetFileDialogHook({});
    QCOMPARE(boxes.messages.size(), size_t(2));
    QCOMPARE(boxes.messages[0].text, QStringLiteral("Отчёт сохраняется в PDF или HTML."));
    QVERIFY(boxes.messages[1].text.startsWith(QStringLiteral("Невозможно сохранить отчёт о серии")));

    // An ended series closes without a question.
    QVERIFY(dialog->isVisible());
    QVERIFY(Click(Find<QPushButton>(dialog, "SeriesClose")));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(boxes.messages.size(), size_t(2));
}

void WindowSeriesTest::refusesPlans_data()
{
    QTest::addColumn<bool>("portChecked");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("values");  // empty: no values file
    QTest::addColumn<bool>("blockJournal");
    QTest::addColumn<QString>("detail");
    // A values file starts with a heading line that names the setting as place and name, followed
    // by one value per device.
    const QByteArray alarm = "Радиоканал: число посылок по тревоге\n";
    QTest::newRow("no port") << false << 1 << QByteArray() << false << "не выбран ни один порт";
    // Two values for three devices: the heading is not counted as a row.
    QTest::newRow("fewer rows than devices") << true << 3 << alarm + "3\n4\n" << false
                                             << "в файле значений меньше строк, чем приборов (строк: 2, приборов: 3)";
    QTest::newRow("unknown setting") << true << 1 << QByteArray("Радиоканал: число повторов\n3\n") << false
                                     << "файл значений, строка 2: у KV717LD нет настройки «Радиоканал: число повторов»";
    QTest::newRow("value out of range") << true << 2 << alarm + "3\n300\n" << false
                                        << "файл значений, строка 3: значение не подходит: «Радиоканал: число посылок по тревоге: 300»";
    QTest::newRow("file refused") << true << 1 << QByteArray("Радиоканал\n3\n") << false
                                  << "строка 1: столбец 1 «Радиоканал» не называет настройку";
    // Just the start of the message is given, since the check is for containment and the rest may
    // vary.
    QTest::newRow("journal blocked") << true << 1 << QByteArray() << true << "журнал не записывается: ";
}

void WindowSeriesTest::refusesPlans()
{
    QFETCH(bool, portChecked);
    QFETCH(int, count);
    QFETCH(QByteArray, values);
    QFETCH(bool, blockJournal);
    QFETCH(QString, detail);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("journal"));
    // A plain file takes the path of the journal folder, so the folder cannot be created there. It
    // is written before the journal is constructed on that path.
    if (blockJournal)
        WriteFile(folder, "not a folder");
    kv717::Journal journal(folder);
    const kv717::DeviceModel &model = *kv717::FindModel(LD);
    // The dialog is built directly, without a window, from the model's default image. The port
    // path points into the temporary folder, where no such device exists.
    kv717app::SeriesDialog dialog({LD, QByteArray(reinterpret_cast<const char *>(model.defaultImage.data()), model.imageSize),
                                   {}, dir.filePath(QStringLiteral("ttyS9"))},
                                  journal, {});
    Find<QListWidget>(&dialog, "SeriesPorts")->item(0)->setCheckState(portChecked ? Qt::Checked : Qt::Unchecked);
    Find<QSpinBox>(&dialog, "SeriesCount")->setValue(count);
    if (!values.isEmpty()) {
        const QString valuesFile = dir.filePath(QStringLiteral("values.csv"));
        WriteFile(valuesFile, values);
        Find<QLineEdit>(&dialog, "SeriesValues")->setText(valuesFile);
    }
    MessageCatcher boxes;
    QVERIFY(Click(Find<QPushButton>(&dialog, "SeriesStart")));
    QVERIFY(!dialog.isRunning());
    QCOMPARE(boxes.messages.size(), size_t(1));
    QVERIFY(boxes.messages[0].text.startsWith(QStringLiteral("Серия не начата")));
    QVERIFY2(boxes.messages[0].detail.contains(detail), qPrintable(boxes.messages[0].detail));
    // Nothing was made: no record, no state lines.
    QVERIFY(dialog.findChildren<QLabel *>(QStringLiteral("PortState")).isEmpty());
    // In the blocked case the path holds the file written above, so the check is skipped.
    // Otherwise the folder may exist, but it must have no entries.
    if (!blockJournal)
        QVERIFY(!QFileInfo::exists(folder) || QDir(folder).isEmpty());
}

void WindowSeriesTest::onePortOneSeries()
{
    // A port where no device answers: the first series waits there, the second is refused.
    QTemporaryDir dir;
    const QString port = dir.filePath(QStringLiteral("ttyUSB7"));
    const auto window = StartWindow();
    QVERIFY(ChooseModel(*window, LD));
    Find<kv717app::PortBox>(window.get(), "PortNameBox")->setEditText(port);
    kv717app::SeriesDialog *first = OpenSeries(*window);
    QVERIFY(first);
    first->setTimings(QuickSeries());
    QVERIFY(Click(Find<QPushButton>(first, "SeriesStart")));
    QVERIFY(first->isRunning());

    kv717app::SeriesDialog *second = OpenSeries(*window);
    // Opening the item again must give a second dialog; if the first were returned, the refusal
    // below would prove nothing.
    QVERIFY(second && second != first);
    MessageCatcher boxes;
    QVERIFY(Click(Find<QPushButton>(second, "SeriesStart")));
    QVERIFY(!second->isRunning());
    QCOMPARE(boxes.messages.size(), size_t(1));
    QCOMPARE(boxes.messages[0].detail, QStringLiteral("порт %1 занят другой серией").arg(port));

    // Neither the dialog nor the window ends under a running series: asked, and "Отмена" keeps it.
    QuestionCloser cancel(boxes);
    QVERIFY(!window->close());
    QVERIFY(Click(Find<QPushButton>(first, "SeriesClose")));
    QTest::keyClick(first, Qt::Key_Escape);
    // One refusal plus three questions: closing the window, the dialog's close button, and Escape.
    // Each route has to ask, and after all three the series still runs in a visible dialog.
    QCOMPARE(boxes.messages.size(), size_t(4));
    QVERIFY(first->isRunning() && first->isVisible());
    // Stopping is not immediate, so the test waits for the end before it tries the port again.
    first->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!first->isRunning(), 3000);
    // Once it ended the port is free again.
    QVERIFY(Click(Find<QPushButton>(second, "SeriesStart")));
    QVERIFY(second->isRunning());
    // The second series is stopped too, so the window is not destroyed under a running one.
    second->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!second->isRunning(), 3000);
}

void WindowSeriesTest::notOnTheWindowsExchange()
{
    FakePort port;  // outlives the window; it never answers, so the Read goes on
    QTemporaryDir dir;
    const QString portPath = dir.filePath(QStringLiteral("ttyUSB3"));
    const auto window = StartWindow();
    QVERIFY(ChooseModel(*window, LD));
    window->SetCommPort(&port);
    Find<kv717app::PortBox>(window.get(), "PortNameBox")->setEditText(portPath);
    // Leaves a read in progress on the window's port; the dialog is opened afterwards and must
    // find that port busy.
    QVERIFY(Click(Find<QPushButton>(window.get(), "ButtonRead")));
    kv717app::SeriesDialog *dialog = OpenSeries(*window);
    QVERIFY(dialog);
    MessageCatcher boxes;
    QVERIFY(Click(Find<QPushButton>(dialog, "SeriesStart")));
    QVERIFY(!dialog->isRunning());
    QCOMPARE(boxes.messages.size(), size_t(1));
    // The reason differs from that of a port held by another series, so the user can tell what to
    // wait for.
    QCOMPARE(boxes.messages[0].detail, QStringLiteral("порт %1 занят: окно читает или записывает прибор").arg(portPath));
}

void WindowSeriesTest::remembersPortsAndValues()
{
    // A port typed and a values file chosen come back the next time the dialog opens.
    QTemporaryDir dir;
    const QString typed = dir.filePath(QStringLiteral("ttyUSB9"));
    const QString values = dir.filePath(QStringLiteral("values.csv"));
    QFile csv(values);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("Радиоканал: число посылок по тревоге\n3\n");
    csv.close();
    const auto window = StartWindow();
    QVERIFY(ChooseModel(*window, LD));
    Find<kv717app::PortBox>(window.get(), "PortNameBox")->setEditText(dir.filePath(QStringLiteral("ttyUSB8")));
    kv717app::SeriesDialog *first = OpenSeries(*window);
    QVERIFY(first);
    first->setTimings(QuickSeries());
    Find<QListWidget>(first, "SeriesPorts")->item(0)->setCheckState(Qt::Unchecked);
    Find<QLineEdit>(first, "SeriesTypedPort")->setText(typed);
    QVERIFY(Click(Find<QPushButton>(first, "SeriesAddPort")));
    Find<QLineEdit>(first, "SeriesValues")->setText(QDir::toNativeSeparators(values));
    QVERIFY(Click(Find<QPushButton>(first, "SeriesStart")));
    QVERIFY(first->isRunning());
    first->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!first->isRunning(), 3000);
    QVERIFY(Click(Find<QPushButton>(first, "SeriesClose")));

    kv717app::SeriesDialog *second = OpenSeries(*window);
    QVERIFY(second && second != first);
    auto *ports = Find<QListWidget>(second, "SeriesPorts");
    QStringList checked;
    for (int row = 0; row < ports->count(); ++row) {
        if (ports->item(row)->checkState() == Qt::Checked)
            checked << ports->item(row)->text();
    }
    // The window's port, checked as always, then the one the last series ran on.
    QCOMPARE(checked, (QStringList{dir.filePath(QStringLiteral("ttyUSB8")), typed}));
    QCOMPARE(Find<QLineEdit>(second, "SeriesValues")->text(), QDir::toNativeSeparators(values));
}

void WindowSeriesTest::asksWhenTheWindowChanged()
{
    QTemporaryDir dir;
    const auto window = StartWindow();
    QVERIFY(ChooseModel(*window, LD));
    Find<kv717app::PortBox>(window.get(), "PortNameBox")->setEditText(dir.filePath(QStringLiteral("ttyUSB6")));
    kv717app::SeriesDialog *dialog = OpenSeries(*window);
    QVERIFY(dialog);
    dialog->setTimings(QuickSeries());
    // The installer goes back to the window and picks another model.
    QVERIFY(ChooseModel(*window, QStringLiteral("KV717ZH8")));

    MessageCatcher boxes;
    {
        QuestionCloser cancel(boxes);
        QVERIFY(Click(Find<QPushButton>(dialog, "SeriesStart")));
    }
    QVERIFY(!dialog->isRunning());
    QCOMPARE(boxes.messages.size(), size_t(1));
    QCOMPARE(boxes.messages[0].text, QStringLiteral("Настройки в окне изменились после того, как открылся этот диалог."));

    QStringList asked;
    kv717app::SetQuestionHook([&asked](const kv717::UserMessage &message, const QStringList &) {
        asked << message.text;
        return 0;  // as the window shows it now
    });
    QVERIFY(Click(Find<QPushButton>(dialog, "SeriesStart")));
    QVERIFY(dialog->isRunning());
    dialog->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isRunning(), 3000);
    // Now the dialog writes what the window shows: no question the next time.
    QVERIFY(Click(Find<QPushButton>(dialog, "SeriesStart")));
    kv717app::SetQuestionHook({});
    QCOMPARE(asked.size(), 1);
    dialog->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isRunning(), 3000);
}

// The system ending the program closes the window with the series running: the
// write waiting for its echo is let go, and its device has its row in the record.
void WindowSeriesTest::endedProgramKeepsTheRow()
{
    SerialSimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--model"), LD, QStringLiteral("--silent-on-write")}));
    QString record;
    {
        const auto window = StartWindow();
        QVERIFY(ChooseModel(*window, LD));
        Find<kv717app::PortBox>(window.get(), "PortNameBox")->setEditText(sim.path());
        kv717app::SeriesDialog *dialog = OpenSeries(*window);
        QVERIFY(dialog);
        kv717::SeriesTimings timings = QuickSeries();
        timings.exchange.writeAttempt = 10'000;
        dialog->setTimings(timings);
        QVERIFY(Click(Find<QPushButton>(dialog, "SeriesStart")));
        const QString summary = Find<QLabel>(dialog, "SeriesSummary")->text();
        record = summary.mid(summary.indexOf(QStringLiteral(": ")) + 2);
        QTRY_VERIFY_WITH_TIMEOUT(Find<QLabel>(dialog, "PortState")->text() == QStringLiteral("Запись..."), 10'000);
        QTest::qWait(300);  // past the read: its echo is awaited
    }
    QFile file(QDir::fromNativeSeparators(record));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(record));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY2(text.contains(QStringLiteral(";остановлено;")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("KV717LD replaced.cf8")), qPrintable(text));
}

QTEST_MAIN(WindowSeriesTest)
#include "tst_window_series.moc"
