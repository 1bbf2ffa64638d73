// A series against the simulator's bench of devices plugged in one after another:
// each device read first, written, verified and recorded; another model, a device
// silent in its write and the values rows handled as an installer needs.

#include "DocumentPage.h"
#include "QuickSeries.h"
#include "SerialSimProcess.h"

#include "documents/ConfigFile.h"
#include "journal/Journal.h"
#include "model/DeviceCatalogue.h"
#include "model/ProgramState.h"
#include "platform/PrivateFiles.h"
#include "platform/SystemReason.h"
#include "series/SeriesRecord.h"
#include "series/SeriesReport.h"
#include "series/SeriesRun.h"
#include "series/SeriesValues.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <thread>

using namespace kv717;
using namespace kv717::test;

namespace {

const QString LD = QStringLiteral("KV717LD");

// The id must be one the catalogue knows, because the model found is used without a check. The
// bytes are copied, so the result does not depend on the catalogue's own storage.
QByteArray FactoryImage(const QString &id)
{
    const DeviceModel &model = *FindModelByName(id);
    return QByteArray(reinterpret_cast<const char *>(model.defaultImage.data()), model.imageSize);
}

QList<SeriesValueRow> AlarmCounts(const QList<int> &counts)
{
    QString csv = QStringLiteral("Радиоканал: число посылок по тревоге\n");
    for (int count : counts)
        csv += QString::number(count) + QLatin1Char('\n');
    return std::get<QList<SeriesValueRow>>(ReadSeriesValues(csv.toUtf8()));
}

/// The alarm count a journal entry holds: the factory image's byte that holds 8.
int AlarmCountOf(const QString &entry)
{
    // An entry that cannot be read gives -1, which no expected count equals, so the comparison in
    // the calling test fails.
    ProgramState state;
    if (!ReadConfigFile(entry, state).ok)
        return -1;
    const QByteArray factory = FactoryImage(LD);
    // The first byte equal to 8 in the factory image gives the offset, and the same offset is then
    // read in the entry, whatever count it holds by now.
    const int at = int(factory.indexOf(char(8)));
    return state.ConfigImage()[at];
}

} // namespace

// The class has no fields: each test makes its own temporary folder and journal, so no entry or
// record of one test is met by the next. Where a simulator is needed, it is started before the run
// that opens its port.
class TestSeries : public QObject {
    Q_OBJECT
private slots:
    void refusesPlans_data();
    void refusesPlans();
    void benchOfDevices();
    void stopsWhileWaiting();
    void onePortOneSeries();
    void onePortBehindTwoNames_data();
    void onePortBehindTwoNames();
    void busyJournalWritesNothing();
    void stoppedShortOfTheCount();
    void lateDevice_data();
    void lateDevice();
    void lostReplyIsNoUnplug();
    void eachDeviceItsValues();
};

void TestSeries::refusesPlans_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<bool>("blockJournal");
    // A fragment of the reason as Line() words it; the next column holds the fragment expected in
    // Text().
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("text");  // the window's words
    const QStringList one{QStringLiteral("/dev/ttyUSB0")};
    QTest::newRow("unknown model") << "KV717XX" << one << 1 << QList<int>{} << false << "unknown model"
                                   << "неизвестный тип прибора «KV717XX»";
    QTest::newRow("no port") << LD << QStringList{} << 1 << QList<int>{} << false << "no port" << "не выбран ни один порт";
    QTest::newRow("a port twice") << LD << (one + one) << 1 << QList<int>{} << false << "named twice" << "порт назван дважды";
    QTest::newRow("fewer rows than devices") << LD << one << 3 << QList<int>{3, 4} << false << "2 rows for 3 devices"
                                             << "(строк: 2, приборов: 3)";
    // The count 300 is the second value, on the file's third line after the heading and the 3, and
    // that line number is what both messages must name.
    QTest::newRow("a row refused") << LD << one << 2 << QList<int>{3, 300} << false << "values line 3"
                                   << "файл значений, строка 3: значение не подходит";
    QTest::newRow("journal blocked") << LD << one << 1 << QList<int>{} << true << "journal cannot be written"
                                     << "журнал не записывается: ";
}

void TestSeries::refusesPlans()
{
    QFETCH(QString, model);
    QFETCH(QStringList, ports);
    QFETCH(int, count);
    QFETCH(QList<int>, values);
    QFETCH(bool, blockJournal);
    QFETCH(QString, problem);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("journal"));
    // A plain file takes the journal folder's name, so no folder can be made there. The temporary
    // QFile closes at once and leaves the empty file behind.
    if (blockJournal)
        QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
    Journal journal(folder);
    // The image stays that of a known model even in the row with the unknown name, so the name
    // alone is wrong there. An empty list stands for a series without a values file.
    SeriesRun run({model, FindModelByName(LD) ? FactoryImage(LD) : QByteArray(), {}, ports, count,
                   values.isEmpty() ? QList<SeriesValueRow>{} : AlarmCounts(values)},
                  journal);
    const std::optional<SeriesReason> refused = run.start();
    QVERIFY(refused);
    QVERIFY2(refused->Line().contains(problem), qPrintable(refused->Line()));
    QVERIFY2(refused->Text().contains(text), qPrintable(refused->Text()));
    // A refusal must leave nothing begun: no run in progress and no record file made.
    QVERIFY(!run.isRunning());
    QVERIFY(run.recordFile().isEmpty());
}

void TestSeries::benchOfDevices()
{
    SerialSimProcess sim;
    // Each device stays long enough to be named, read, kept and written on a busy machine:
    // a device of another model is named only once the line has asked in its reply form.
    QVERIFY(sim.start({QStringLiteral("--model"), LD, QStringLiteral("--replug"), QStringLiteral("3,1.5"),
                       QStringLiteral("--next"), QStringLiteral("KV717ZH8,KV717LD:silent-on-write")}));
    QTemporaryDir dir;
    Journal journal(dir.filePath(QStringLiteral("journal")));
    // Three written: the devices skipped are listed and do not count.
    SeriesRun run({LD, FactoryImage(LD), {}, {sim.path()}, 3, AlarmCounts({3, 4, 5, 6, 7})}, journal);
    run.setTimings(QuickSeries());
    // The spy is set up before start(), so that not even an early signal is missed.
    QSignalSpy finished(&run, &SeriesRun::finished);
    QCOMPARE(run.start(), std::nullopt);
    QVERIFY(finished.wait(60'000));

    const QList<SeriesDevice> &devices = run.devices();
    QList<SeriesOutcome> outcomes;
    for (const SeriesDevice &device : devices)
        outcomes << device.outcome;
    // The order is that of the bench: the first device, the two named in --next, then two more
    // that take the writing to three.
    QCOMPARE(outcomes, (QList<SeriesOutcome>{SeriesOutcome::Written, SeriesOutcome::OtherModel, SeriesOutcome::NoAnswer,
                                             SeriesOutcome::Written, SeriesOutcome::Written}));
    // For a device of another model the details name the model that was found.
    QCOMPARE(devices[1].details, QStringList{QStringLiteral("KV717ZH8")});
    QCOMPARE(run.written(), 3);
    QVERIFY(run.AllWritten());

    // Every device written has what it held and its echo in the journal; a device of
    // another model none; the silent one what it held.
    const auto entry = [&](const QString &name) { return journal.folder() + QLatin1Char('/') + name; };
    // Index 1, the other model, is left out: nothing was written to it, so nothing was replaced.
    for (int i : {0, 2, 3, 4})
        QVERIFY2(QFile::exists(entry(devices[i].replacedEntry)), qPrintable(devices[i].replacedEntry));
    QVERIFY(devices[1].replacedEntry.isEmpty() && devices[1].writtenEntry.isEmpty());
    QVERIFY(devices[2].writtenEntry.isEmpty());
    // The rows went to the devices written, in turn: the silent one took the second.
    QCOMPARE(AlarmCountOf(entry(devices[0].writtenEntry)), 3);
    QCOMPARE(AlarmCountOf(entry(devices[3].writtenEntry)), 5);
    QCOMPARE(AlarmCountOf(entry(devices[4].writtenEntry)), 6);
    // The factory's 8 shows that the entry was kept before the write; kept after it, it would hold
    // 3.
    QCOMPARE(AlarmCountOf(entry(devices[0].replacedEntry)), 8);

    // The record holds the same, line by line.
    QFile record(run.recordFile());
    QVERIFY(record.open(QIODevice::ReadOnly));
    const auto recorded = ReadSeriesRecord(record.readAll());
    QVERIFY(recorded);
    // A failed comparison leaves the test, so the loop below does not index past a shorter list.
    QCOMPARE(recorded->size(), devices.size());
    for (qsizetype i = 0; i < devices.size(); ++i)
        QCOMPARE(recorded->at(i).Fields(), devices[i].Fields());
}

void TestSeries::stopsWhileWaiting()
{
    SerialSimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--model"), LD, QStringLiteral("--silent")}));
    QTemporaryDir dir;
    Journal journal(dir.filePath(QStringLiteral("journal")));
    // A count of 0 is accepted by start(), and a run with that count and no device written is
    // still not "all written".
    SeriesRun run({LD, FactoryImage(LD), {}, {sim.path()}, 0, {}}, journal);
    run.setTimings(QuickSeries());
    QList<SeriesLineState> states;
    connect(&run, &SeriesRun::lineChanged, this, [&](const QString &, SeriesLineState state) { states << state; });
    QSignalSpy finished(&run, &SeriesRun::finished);
    QCOMPARE(run.start(), std::nullopt);
    // Half a second with the event loop running covers several polls of 100 ms, so the stop comes
    // in the middle of the waiting.
    QTest::qWait(500);
    run.stop();
    // Polls the count instead of waiting for the signal, so it also passes if finished came while
    // stop() was running.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 3000);
    // One waiting state in spite of the repeated polls: the line reports a change, not each
    // attempt.
    QCOMPARE(states, (QList<SeriesLineState>{SeriesLineState::WaitingForDevice, SeriesLineState::Done}));
    QVERIFY(run.devices().isEmpty());
    QVERIFY(!run.AllWritten());
    // The record is made at the start, so even a series that met no device leaves one.
    QVERIFY(QFile::exists(run.recordFile()));
}

void TestSeries::onePortOneSeries()
{
    // No device on the port: the first series waits there while the second is refused,
    // in both languages, until the first has ended.
    QTemporaryDir dir;
    const QString port = dir.filePath(QStringLiteral("ttyUSB5"));
    Journal journal(dir.filePath(QStringLiteral("journal")));
    // Both runs get the same plan and journal; the port is what they compete for.
    const SeriesPlan plan{LD, FactoryImage(LD), {}, {port}, 0, {}};
    SeriesRun first(plan, journal);
    first.setTimings(QuickSeries());
    QCOMPARE(first.start(), std::nullopt);
    SeriesRun second(plan, journal);
    second.setTimings(QuickSeries());
    const std::optional<SeriesReason> refused = second.start();
    QVERIFY(refused);
    QCOMPARE(refused->Line(), QStringLiteral("%1 is in use by another series").arg(port));
    QCOMPARE(refused->Text(), QStringLiteral("порт %1 занят другой серией").arg(port));
    QVERIFY(second.recordFile().isEmpty());

    QSignalSpy finished(&first, &SeriesRun::finished);
    first.stop();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 3000);
    // The run refused before can be started again once the first has finished, so a refusal leaves
    // no lasting mark on it and the end of a series gives its port up.
    QCOMPARE(second.start(), std::nullopt);
    second.stop();
}

void TestSeries::onePortBehindTwoNames_data()
{
    QTest::addColumn<QString>("other");  // how the second series names the first one's port
    QTest::newRow("a link") << "link";
    QTest::newRow("a roundabout path") << "path";
}

void TestSeries::onePortBehindTwoNames()
{
    QFETCH(QString, other);
    SerialSimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--model"), LD, QStringLiteral("--silent")}));
    QTemporaryDir dir;
    QString name = sim.path();
    if (other == QLatin1String("link")) {
        name = dir.filePath(QStringLiteral("ttyBench"));
        QVERIFY(QFile::link(sim.path(), name));
    } else {
        const QFileInfo device(sim.path());
        // Leaves the folder and enters it again: /dev/pts/4 would become /dev/pts//../pts/4. The
        // text differs from the first name while the device is the same, so comparing names as
        // typed would let the second series in.
        name = device.path() + QStringLiteral("//../") + QFileInfo(device.path()).fileName() + QLatin1Char('/') + device.fileName();
    }
    Journal journal(dir.filePath(QStringLiteral("journal")));
    SeriesRun first({LD, FactoryImage(LD), {}, {sim.path()}, 0, {}}, journal);
    first.setTimings(QuickSeries());
    QCOMPARE(first.start(), std::nullopt);
    // No quick timings are set, since this run is refused before it talks to the port.
    SeriesRun second({LD, FactoryImage(LD), {}, {name}, 0, {}}, journal);
    const std::optional<SeriesReason> refused = second.start();
    QVERIFY(refused);
    QCOMPARE(refused->problem, SeriesProblem::PortInSeries);
    // Nor may one series take it twice.
    SeriesRun twice({LD, FactoryImage(LD), {}, {sim.path(), name}, 0, {}}, journal);
    // Check() judges the plan without starting it. The first series still holds the port at this
    // point, yet the answer expected is that the plan names it twice, not that another series has
    // it.
    QCOMPARE(twice.Check().value_or(SeriesReason{}).problem, SeriesProblem::PortTwice);
    QSignalSpy finished(&first, &SeriesRun::finished);
    first.stop();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 3000);
}

void TestSeries::stoppedShortOfTheCount()
{
    // Every device that passed was written, but fewer than the count: not all written.
    SerialSimProcess sim;
    // Without --replug the one device stays in place, so the second of the two asked for does not
    // come.
    QVERIFY(sim.start({QStringLiteral("--model"), LD}));
    QTemporaryDir dir;
    Journal journal(dir.filePath(QStringLiteral("journal")));
    SeriesRun run({LD, FactoryImage(LD), {}, {sim.path()}, 2, {}}, journal);
    run.setTimings(QuickSeries());
    QSignalSpy passed(&run, &SeriesRun::devicePassed);
    QSignalSpy finished(&run, &SeriesRun::finished);
    QCOMPARE(run.start(), std::nullopt);
    // The stop waits for a device to have passed; sooner, it could cut the write short and leave
    // nothing written.
    QVERIFY(passed.wait(5000));
    run.stop();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 3000);
    QCOMPARE(run.devices().size(), 1);
    QCOMPARE(run.written(), 1);
    QVERIFY(!run.AllWritten());
}

void TestSeries::lateDevice_data()
{
    QTest::addColumn<int>("lateMs");
    // 180 ms lies beyond the 150 that QuickSeries gives otherFormMs and collect; 400 ms equals its
    // readAttempt and stays within the 500 of the probe's answer.
    QTest::newRow("180 ms") << 180;
    QTest::newRow("400 ms") << 400;
}

void TestSeries::lateDevice()
{
    QFETCH(int, lateMs);
    SerialSimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--model"), LD, QStringLiteral("--delay"), QString::number(lateMs)}));
    QTemporaryDir dir;
    Journal journal(dir.filePath(QStringLiteral("journal")));
    SeriesRun run({LD, FactoryImage(LD), {}, {sim.path()}, 1, AlarmCounts({3})}, journal);
    run.setTimings(QuickSeries());
    QSignalSpy finished(&run, &SeriesRun::finished);
    QCOMPARE(run.start(), std::nullopt);
    QVERIFY(finished.wait(10'000));
    QVERIFY(run.AllWritten());
    const SeriesDevice &device = run.devices().front();
    // A late device must still end up with its own row, not merely be reported as written.
    QCOMPARE(AlarmCountOf(journal.folder() + QLatin1Char('/') + device.writtenEntry), 3);
}

void TestSeries::busyJournalWritesNothing()
{
    // Another program holds the journal while the first device is plugged in: what it
    // holds cannot be kept in time, so it is not written, and its row goes to the next.
    SerialSimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--model"), LD, QStringLiteral("--replug"), QStringLiteral("1.2,1.5")}));
    QTemporaryDir dir;
    Journal journal(dir.filePath(QStringLiteral("journal")));
    // Recorded before the lock is taken, as this call would otherwise meet the held journal
    // itself. A result that tests false means no failure. The pointer into the temporary image is
    // good until the end of the full expression, which covers the call.
    QVERIFY(!journal.RecordImage(LD, reinterpret_cast<const quint8 *>(FactoryImage(LD).constData()),
                                 int(FactoryImage(LD).size()), JournalEvent::Read));
    // Held through a shared pointer so that the thread can own the lock by itself; the file is let
    // go when the last owner drops it.
    auto lock = std::make_shared<PrivateFile>(QFile::encodeName(journal.folder() + QStringLiteral("/.lock")),
                                              PrivateAccess::Lock);
    QVERIFY(lock->LockExclusive(0));
    std::thread holder([lock]() mutable {
        // 1000 ms is well over the keepLimitMs of 300 in QuickSeries, so the first device's wait
        // for the journal runs out.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        lock.reset();
    });
    // The test gives up its own share, which makes the thread's reset() the one that frees the
    // lock. Kept here, it would hold the journal until the test ended and the second device would
    // fail as well.
    lock.reset();
    SeriesRun run({LD, FactoryImage(LD), {}, {sim.path()}, 1, AlarmCounts({3})}, journal);
    run.setTimings(QuickSeries());
    QSignalSpy finished(&run, &SeriesRun::finished);
    QCOMPARE(run.start(), std::nullopt);
    // The outcome is noted now and checked after the join: a failed QVERIFY leaves the function,
    // and destroying a thread that is still joinable ends the whole program.
    const bool ended = finished.wait(15'000);
    holder.join();
    QVERIFY(ended);

    const QList<SeriesDevice> &devices = run.devices();
    QCOMPARE(devices.size(), 2);
    QCOMPARE(devices[0].outcome, SeriesOutcome::NotKept);
    QVERIFY(devices[0].writtenEntry.isEmpty());
    // value(0) gives an empty string if there are no details, so the check fails with a message
    // instead of reading outside the list.
    QVERIFY2(devices[0].details.value(0).contains(SystemReasonRussian(HeldTooLong)), qPrintable(devices[0].details.value(0)));
    QCOMPARE(devices[1].outcome, SeriesOutcome::Written);
    // The single row, 3, was not used up by the device that could not be kept. That differs from a
    // device silent in its write, which does spend its row.
    QCOMPARE(AlarmCountOf(journal.folder() + QLatin1Char('/') + devices[1].writtenEntry), 3);
    QVERIFY(run.AllWritten());
}

void TestSeries::lostReplyIsNoUnplug()
{
    // Each device loses the reply to the first question after its write: it stays one device.
    SerialSimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--model"), LD, QStringLiteral("--replug"), QStringLiteral("1.5,1.5"),
                       QStringLiteral("--lose-after-write"), QStringLiteral("1")}));
    QTemporaryDir dir;
    Journal journal(dir.filePath(QStringLiteral("journal")));
    // Two rows for two devices: were the first taken for a new one after its lost reply, it would
    // get the second row, 4, over its own 3.
    SeriesRun run({LD, FactoryImage(LD), {}, {sim.path()}, 2, AlarmCounts({3, 4})}, journal);
    run.setTimings(QuickSeries());
    QSignalSpy finished(&run, &SeriesRun::finished);
    QCOMPARE(run.start(), std::nullopt);
    QVERIFY(finished.wait(20'000));

    const QList<SeriesDevice> &devices = run.devices();
    QCOMPARE(devices.size(), 2);
    QVERIFY(run.AllWritten());
    // Two fresh devices, one after the other: the second did not hold the first's row.
    const auto entry = [&](const QString &name) { return journal.folder() + QLatin1Char('/') + name; };
    for (const SeriesDevice &device : devices)
        QCOMPARE(AlarmCountOf(entry(device.replacedEntry)), 8);
    QCOMPARE(AlarmCountOf(entry(devices[1].writtenEntry)), 4);
}


void TestSeries::eachDeviceItsValues()
{
    // Two devices, two accounts: the record and the report carry each device's own, under
    // the values file's column names, not the card's common one.
    SerialSimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--model"), LD, QStringLiteral("--replug"), QStringLiteral("1.2,1.5")}));
    QTemporaryDir dir;
    Journal journal(dir.filePath(QStringLiteral("journal")));
    const QString account = QStringLiteral("Объект: договор");
    const QString alarm = QStringLiteral("Радиоканал: число посылок по тревоге");
    // The second row leaves the alarm count empty, so the test also covers a cell with no value.
    const auto rows = std::get<QList<SeriesValueRow>>(ReadSeriesValues(
        QStringLiteral("%1;%2\n100123;3\n100124;\n").arg(account, alarm).toUtf8()));
    ObjectCard card;
    card.SetField(CardField::Account, QStringLiteral("999999"));
    SeriesRun run({LD, FactoryImage(LD), card, {sim.path()}, 2, rows}, journal);
    run.setTimings(QuickSeries());
    QSignalSpy finished(&run, &SeriesRun::finished);
    QCOMPARE(run.start(), std::nullopt);
    QVERIFY(finished.wait(30'000));
    QCOMPARE(run.written(), 2);
    // The names keep the order of the file's columns, and the record and the report below are
    // checked in that order.
    QCOMPARE(run.valueNames(), (QStringList{account, alarm}));

    // The empty cell stays in the list as an empty string. Dropped, it would shift the values that
    // follow it under the wrong names.
    const QList<QList<SeriesValue>> expected{{{account, QStringLiteral("100123")}, {alarm, QStringLiteral("3")}},
                                             {{account, QStringLiteral("100124")}, {alarm, QString()}}};
    QCOMPARE(run.devices().size(), 2);
    for (qsizetype i = 0; i < 2; ++i)
        QCOMPARE(run.devices()[i].values, expected[i]);

    QFile record(run.recordFile());
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QByteArray text = record.readAll();
    // The first three bytes are the UTF-8 byte order mark. Splitting at line breaks works here
    // because no cell of these two devices contains one.
    const QStringList lines = QString::fromUtf8(text.mid(3)).split(QLatin1Char('\n'));
    // The value columns come after the record's fixed ones, so the ends of the lines are enough to
    // check.
    QVERIFY2(lines.value(0).endsWith(QStringLiteral(";%1;%2").arg(account, alarm)), qPrintable(lines.value(0)));
    QVERIFY2(lines.value(1).endsWith(QStringLiteral(";100123;3")), qPrintable(lines.value(1)));
    QVERIFY2(lines.value(2).endsWith(QStringLiteral(";100124;")), qPrintable(lines.value(2)));
    // The reader gets the whole text, byte order mark included, as it stands in the file.
    const auto recorded = ReadSeriesRecord(text);
    QVERIFY(recorded);
    QCOMPARE(recorded->size(), 2);
    for (qsizetype i = 0; i < 2; ++i)
        QCOMPARE(recorded->at(i).values, expected[i]);

    // What each device now holds is its own account.
    for (qsizetype i = 0; i < 2; ++i) {
        ProgramState state;
        QVERIFY(ReadConfigFile(journal.folder() + QLatin1Char('/') + run.devices()[i].writtenEntry, state).ok);
        // The account travels in the entry's card. The common 999999 here would mean the row's
        // value had not replaced it.
        QCOMPARE(state.Card.Field(CardField::Account), expected[i][0].value);
    }

    ProgramState state;
    LoadDefaultImage(state, LD);
    // The report is made from the common card, so 999999 is at hand for it to show by mistake in a
    // device's row.
    state.Card = card;
    const QString html = SeriesReportHtml({{state.Model(), state.ConfigImage(), state.Card, QDate::currentDate(), {}},
                                           run.devices(), run.valueNames()});
    const ReadPage page = Read(html);
    QVERIFY2(page.error.isEmpty(), qPrintable(page.error));
    const QStringList head = page.RowStartingWith(QStringLiteral("№"));
    QCOMPARE(head.mid(head.size() - 2), (QStringList{account, alarm}));
    // The row is cut at the position taken from the heads, so a row with a cell too few yields a
    // shorter list and fails instead of matching by luck.
    QCOMPARE(page.RowStartingWith(QStringLiteral("1")).mid(head.size() - 2), (QStringList{"100123", "3"}));
    QCOMPARE(page.RowStartingWith(QStringLiteral("2")).mid(head.size() - 2), (QStringList{"100124", ""}));
}

// A core application is set up, without a GUI one; it supplies the event loop in which the runs
// work and the spies wait.
QTEST_GUILESS_MAIN(TestSeries)
#include "tst_series.moc"
