// The device session against a scripted device: what each way a Read, Write or
// Verify can end emits, in which order, what it keeps in the journal and what its
// result says.

#include "CatalogueTestData.h"
#include "ExchangeTestData.h"
#include "FakePort.h"

#include "journal/Journal.h"
#include "link/DeviceSession.h"
#include "link/ExchangeTexts.h"
#include "model/DeviceCatalogue.h"
#include "model/ImageLayout.h"
#include "model/ProgramState.h"
#include "platform/PrivateFiles.h"
#include "platform/SystemReason.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <thread>

using namespace kv717;
using namespace kv717::test;

namespace {

/// Image offset and the value the device holds or echoes there.
using ImageEdits = QList<QPair<int, int>>;

// Takes the image by value, so the caller's copy stays as it was. Each offset must lie inside the
// image, and the edits run in list order, so the later of two edits at one offset wins. {{0,
// 0x11}} changes byte 0 alone.
QByteArray Edited(QByteArray image, const ImageEdits &edits)
{
    for (const auto &[offset, value] : edits)
        image[offset] = char(value);
    return image;
}

/// What the scripted device does with a request.
struct Device {
    // The defaults make Device{} silent to reads yet ready to echo writes unchanged. They also
    // give the type the default constructor a Qt metatype needs, since rows carry a Device in a
    // test data column.
    Device(QByteArray reply = {}, bool echo = true, ImageEdits edits = {})
        : readReply(std::move(reply)), echoes(echo), echoEdits(std::move(edits))
    {
    }
    QByteArray readReply;  ///< the reply to every read request; empty: silent
    bool echoes;           ///< answers a write request at all
    ImageEdits echoEdits;  ///< how its echo differs from the image sent
};

// The replies and the expected "read done" texts both use this number, so a version lost on its
// way from the reply to the text fails the comparison.
constexpr int DeviceVersion = 3;

/// The reply a ZH8 device gives to a write: the image sent, edited, under its kind.
QByteArray EchoOf(const QByteArray &request, const ImageEdits &edits)
{
    // The echo is cut from the request itself, so it follows what the session really sent and not
    // what the test believes it sent. Kind 10 is also what the ZH8 read replies here carry, so
    // both halves of a Write meet the same model.
    const int size = FindModel(ZH8)->imageSize;
    return ReplyOf(ZH8, Edited(request.mid(layout::ImageInFrame, size), edits), 10, DeviceVersion);
}

/// A session over a state of model ZH8 on a scripted port, with a journal of its own
/// and short timings; records every signal as one line.
struct Bench {
    // The member order matters: the journal needs the folder's path, and the session takes the
    // state, the port and the journal. Destruction runs the other way, so the session goes first
    // and the folder is removed last.
    QTemporaryDir folder;
    Journal journal{folder.path()};
    FakePort port;
    ProgramState state;
    DeviceSession session{state, port, journal};
    QStringList log;
    // Empty until finished arrives, which makes it the condition the tests wait on. A second
    // session on the same bench needs it reset first, or the wait would end at once on the old
    // result.
    std::optional<SessionResult> result;

    explicit Bench(const Device &device)
    {
        // The session sends and compares the state's image, so a model has to be loaded before
        // anything starts.
        LoadDefaultImage(state, ZH8);
        // The name comes back at the start of every journal entry's source, which ends() checks.
        port.setPortName(QStringLiteral("/dev/ttyUSB0"));
        // With 80 ms an attempt, a silent device is given up after roughly 240 ms, far inside the
        // 5 s the tests wait.
        session.exchange().setTimings({.writeAttempt = 80, .readAttempt = 80, .collect = 30, .blinkStep = 1});
        // Queued, as a device answers after the request is out.
        port.respond = [this, device](const QByteArray &request) {
            // Byte 1 of a request is its letter, 'R' or 'W'; it decides which half of the script
            // answers.
            const bool write = request.at(1) == 'W';
            const QByteArray reply = write ? (device.echoes ? EchoOf(request, device.echoEdits) : QByteArray())
                                           : device.readReply;
            // An empty reply delivers nothing at all, so the session's attempt timer has to run
            // out. The port is the timer's context object, so a pending delivery dies with it.
            if (!reply.isEmpty())
                QTimer::singleShot(0, &port, [this, reply] { port.deliver(reply); });
        };
        // The stage is folded into the line. During a Write this tells the texts of its first
        // read, which carry a prefix, from the same texts of the write proper.
        QObject::connect(&session, &DeviceSession::statusText, [this](const QString &text, SessionStage stage) {
            log << DeviceSession::BarText(text, stage);
        });
        QObject::connect(&session, &DeviceSession::busyChanged,
                         [this](bool busy) { log << (busy ? "busy" : "idle"); });
        // Logs the id and not the index, so the expected lists do not depend on the catalogue's
        // order.
        QObject::connect(&session, &DeviceSession::modelSwitched,
                         [this](int index) { log << "switched to " + DeviceCatalogue()[index].Id(); });
        QObject::connect(&session, &DeviceSession::aboutToReplaceImage, [this] { log << "about to replace"; });
        QObject::connect(&session, &DeviceSession::imageReplaced, [this] { log << "replaced"; });
        QObject::connect(&session, &DeviceSession::echoDiffers,
                         [this](int count) { log << QStringLiteral("echo differs in %1").arg(count); });
        // The log line and the result are set together. The waiting test looks only once control
        // is back in its loop, so a signal sent right after finished in the same call would still
        // show up as an extra line.
        QObject::connect(&session, &DeviceSession::finished, [this](const SessionResult &end) {
            log << "finished";
            result = end;
        });
    }

    /// The letters of the requests sent, in order.
    QString requests() const
    {
        QString letters;
        for (const QByteArray &frame : port.sent)
            letters += QLatin1Char(frame.at(1));
        return letters;
    }

    /// The journal's events with their models, the earliest first.
    QStringList journalled() const
    {
        // Prepending turns the order of Entries() round, so a Write reads as "replaced" and then
        // "written".
        QStringList events;
        for (const JournalEntry &entry : journal.Entries())
            events.prepend(entry.event + QLatin1Char(' ') + entry.model);
        return events;
    }
};

// Builds the prefixed form that BarText gives the texts of a Write's first read: the
// read-before-write text, a colon, then the text itself.
QString ReadFirst(const QString &text) { return exchange::ReadBeforeWriteText() + QStringLiteral(": ") + text; }

} // namespace

// These stand at global scope, outside the unnamed namespace, because the macro specialises a Qt
// template. They must come before the first addColumn or QFETCH of either type.
Q_DECLARE_METATYPE(ImageEdits)
Q_DECLARE_METATYPE(Device)

class DeviceSessionTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs each private slot as a test; a slot whose name ends in _data supplies the rows
    // for the one named without it.
    void ends_data();
    void ends();
    void keeperTakesWhatTheDeviceHolds();
    void busySessionStartsNothing();
    void lateReadReplyIsNoEcho();
    void writesNothingUnkept_data();
    void writesNothingUnkept();
};

// The emitted column holds the complete log, so a missing, additional or misplaced signal fails
// its row. Values must be streamed in the order in which the columns are added.
void DeviceSessionTest::ends_data()
{
    QTest::addColumn<SessionKind>("kind");
    QTest::addColumn<Device>("device");
    QTest::addColumn<bool>("portOpens");
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<SessionOutcome>("outcome");
    QTest::addColumn<QString>("requests");
    QTest::addColumn<QStringList>("journal");  // events and models, the earliest first
    QTest::addColumn<QString>("stateModel");   // the state's model afterwards
    QTest::addColumn<QStringList>("differences");  // sent against echo, or state against device

    // Byte 0 is changed so that what the device held can be told from the factory image: a Read
    // must visibly alter the state, and what a Write replaced differs from what it wrote.
    const QByteArray held = Edited(FactoryImage(ZH8), {{0, 0x11}});
    const QByteArray heldReply = ReplyOf(ZH8, held, 10, DeviceVersion);
    const QStringList equal{SettingsEqualText()};
    // One changed byte, offset 17, gives two lines, since it carries both the loop's type and its
    // power reset. The arrow runs from the image sent, or the state's, to the device's.
    const QStringList loop7Alarm{"Прибор, шлейф 7 (зона 07): тип: Пожарный → Тревожный",
                                 "Прибор, шлейф 7 (зона 07): сброс питания: вкл → выкл"};
    // The port opens before the wait begins.
    const QStringList readTexts{PortOpened, "busy", DataReceived, Checking};
    // Only texts take the prefix; "busy" is a signal and stays bare.
    const QStringList readFirst{ReadFirst(PortOpened), "busy", ReadFirst(DataReceived), ReadFirst(Checking),
                                ReadFirst(LongReadDone(DeviceVersion))};
    // There is no "busy" here: the session stays busy from the first read through to the echo, so
    // the signal comes once per Write.
    const QStringList writeTexts{PortOpened, DataReceived, Checking};

    QTest::newRow("read")
        << SessionKind::Read << Device{heldReply} << true
        << readTexts + QStringList{"idle", "about to replace", "replaced", LongReadDone(DeviceVersion), "finished"}
        << SessionOutcome::Read << "R" << QStringList{"read " + ZH8} << ZH8 << equal;
    // The reply carries kind 11, so the state moves from ZH8 to Q8. The switch is announced
    // between "about to replace" and "replaced", while the version text follows the reply's own 1.
    QTest::newRow("read of another model switches the state's")
        << SessionKind::Read << Device{ReplyOf(Q8, FactoryImage(Q8), 11, 1)} << true
        << readTexts
               + QStringList{"idle", "about to replace", "switched to " + Q8, "replaced", LongReadDone(1), "finished"}
        << SessionOutcome::Read << "R" << QStringList{"read " + Q8} << Q8 << equal;
    // Three requests, with a text for the second and third only. Nothing came from the device, so
    // nothing is journalled and the state keeps its image.
    QTest::newRow("read without answer")
        << SessionKind::Read << Device{} << true
        << QStringList{PortOpened, "busy", AttemptText(2), AttemptText(3), "idle", NoAnswer, "finished"}
        << SessionOutcome::NoAnswer << "RRR" << QStringList{} << ZH8 << equal;
    // The session never becomes busy and sends nothing, but start() still returns true: the
    // failure arrives as an outcome through finished.
    QTest::newRow("port does not open")
        << SessionKind::Write << Device{heldReply} << false << QStringList{"finished"} << SessionOutcome::PortFailed
        << "" << QStringList{} << ZH8 << equal;

    // A Write: one wait from the read to the echo, the read's texts named as such.
    QTest::newRow("write")
        << SessionKind::Write << Device{heldReply} << true
        << readFirst + writeTexts + QStringList{"idle", WriteDone, "finished"}
        << SessionOutcome::Written << "RW" << QStringList{"replaced " + ZH8, "written " + ZH8} << ZH8 << equal;
    // Loop 7 comes back as an alarm loop.
    QTest::newRow("write whose echo differs")
        << SessionKind::Write << Device{heldReply, true, {{17, 0x01}}} << true
        << readFirst + writeTexts
               + QStringList{"idle", "about to replace", "echo differs in 1", "replaced", WriteDiffered, "finished"}
        << SessionOutcome::EchoDiffers << "RW" << QStringList{"replaced " + ZH8, "written " + ZH8} << ZH8
        << loop7Alarm;
    // The held image is journalled under Q8 although no write follows, so "replaced" alone does
    // not prove that a write went out. The state stays on ZH8.
    QTest::newRow("write to another model writes nothing")
        << SessionKind::Write << Device{ReplyOf(Q8, FactoryImage(Q8), 11, 1)} << true
        << QStringList{ReadFirst(PortOpened), "busy", ReadFirst(DataReceived), ReadFirst(Checking),
                       ReadFirst(LongReadDone(1)), "idle", "finished"}
        << SessionOutcome::OtherModel << "R" << QStringList{"replaced " + Q8} << ZH8 << equal;
    // Without a known model there is no name to keep the image under, so the journal stays empty
    // and the result carries the kind instead.
    QTest::newRow("write to a kind nobody has writes and keeps nothing")
        << SessionKind::Write << Device{ReplyOf(ZH8, held, KindNobodyHas(), 4)} << true
        << QStringList{ReadFirst(PortOpened), "busy", ReadFirst(DataReceived), ReadFirst(Checking),
                       ReadFirst(LongReadDone(4)), "idle", "finished"}
        << SessionOutcome::UnknownKind << "R" << QStringList{} << ZH8 << equal;
    // Its give-up ends it as a Read's does.
    QTest::newRow("write whose read gets no answer")
        << SessionKind::Write << Device{} << true
        << QStringList{ReadFirst(PortOpened), "busy", ReadFirst(AttemptText(2)), ReadFirst(AttemptText(3)), NoAnswer,
                       "idle", "finished"}
        << SessionOutcome::NoAnswer << "RRR" << QStringList{} << ZH8 << equal;
    // The read succeeds, then the write goes out three times unanswered: R, W, W, W. The journal
    // holds "replaced" without "written", because the device's present content is unknown, and the
    // outcome is CutWrite, not NoAnswer.
    QTest::newRow("write cut after its request")
        << SessionKind::Write << Device{heldReply, false} << true
        << readFirst
               + QStringList{PortOpened, AttemptText(2), AttemptText(3), "idle", NoAnswer, "finished"}
        << SessionOutcome::CutWrite << "RWWW" << QStringList{"replaced " + ZH8} << ZH8 << equal;

    // The device differs from the state at byte 17, yet neither replacement signal is expected: a
    // Verify reports the difference and leaves the state alone.
    QTest::newRow("verify")
        << SessionKind::Verify << Device{ReplyOf(ZH8, Edited(FactoryImage(ZH8), {{17, 0x01}}), 10, DeviceVersion)}
        << true << readTexts + QStringList{"idle", LongReadDone(DeviceVersion), "finished"}
        << SessionOutcome::Compared << "R" << QStringList{"read " + ZH8} << ZH8
        << loop7Alarm;
}

void DeviceSessionTest::ends()
{
    QFETCH(SessionKind, kind);
    QFETCH(Device, device);
    QFETCH(bool, portOpens);
    QFETCH(QStringList, emitted);
    QFETCH(SessionOutcome, outcome);
    QFETCH(QString, requests);
    QFETCH(QStringList, journal);
    QFETCH(QString, stateModel);
    QFETCH(QStringList, differences);

    Bench bench(device);
    bench.port.openSucceeds = portOpens;
    // A deep copy. The state's buffer may be overwritten during the session, so a view of it could
    // not serve as the earlier image.
    const QByteArray before(reinterpret_cast<const char *>(bench.state.ConfigImage()), bench.state.ImageSize);

    QVERIFY(bench.session.start(kind));
    QTRY_VERIFY_WITH_TIMEOUT(bench.result.has_value(), 5000);

    QCOMPARE(bench.log, emitted);
    QVERIFY(!bench.session.isBusy());
    const SessionResult &result = *bench.result;
    QCOMPARE(result.kind, kind);
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(bench.requests(), requests);
    QCOMPARE(bench.journalled(), journal);
    QCOMPARE(bench.state.CurrentDevice, stateModel);
    // Holds for rows that compared nothing too: without differences, the lines shrink to the
    // single "settings equal" text.
    QCOMPARE(ComparisonLines(result.differences), differences);

    const QByteArray now(reinterpret_cast<const char *>(bench.state.ConfigImage()), bench.state.ImageSize);
    // The image of the last frame if that was a write, otherwise empty. Only the two outcomes that
    // follow an echo use it.
    const QByteArray sent = bench.requests().endsWith(QLatin1Char('W'))
                                ? bench.port.sent.last().mid(layout::ImageInFrame, bench.state.ImageSize)
                                : QByteArray();
    switch (outcome) {
    case SessionOutcome::Read:
        QCOMPARE(now, result.device.image);
        QCOMPARE(result.device.modelId, stateModel);
        break;
    case SessionOutcome::Written:
        QCOMPARE(result.written->image, sent);
        QCOMPARE(now, before);
        break;
    case SessionOutcome::EchoDiffers:
        // The state shows what the device now holds.
        QCOMPARE(result.written->image, Edited(sent, device.echoEdits));
        QCOMPARE(now, result.written->image);
        QCOMPARE(result.differingBytes, device.echoEdits.size());
        break;
    // Covers failure to open, no answer, another model, an unknown kind, a cut write and a Verify:
    // in each the state's bytes stay put and no written image is reported.
    default:
        QCOMPARE(now, before);
        QVERIFY(!result.written);
    }
    // What a Write replaced is what the device answered to its read.
    if (journal.value(0).startsWith(QLatin1String("replaced"))) {
        // Rows whose journal begins with "replaced" must carry the same image in the result, even
        // where the write was then refused or cut. On an empty list value(0) gives an empty
        // string, which leads to the other branch.
        QVERIFY(result.replaced);
        // Rebuilding the whole reply from the result checks model, image and version in one
        // comparison. The kind is borrowed from the scripted reply, as it is not taken from the
        // result.
        QCOMPARE(ReplyOf(result.replaced->modelId, result.replaced->image,
                         device.readReply.at(frame::LongReplyKind), result.replaced->version.value_or(-1)),
                 device.readReply);
    } else {
        QVERIFY(!result.replaced);
    }
    if (outcome == SessionOutcome::UnknownKind)
        QCOMPARE(result.unknownKind, KindNobodyHas());
    // Every entry says where it came from.
    for (const JournalEntry &entry : bench.journal.Entries())
        QVERIFY2(entry.source.startsWith(QLatin1String("/dev/ttyUSB0")), qPrintable(entry.source));
}

// With a keeper set, images read and written go to it in place of the journal. The read that
// precedes a Write does not reach it: two sessions give one "read" and one "written".
void DeviceSessionTest::keeperTakesWhatTheDeviceHolds()
{
    Bench bench(Device{ReplyOf(ZH8, FactoryImage(ZH8), 10, DeviceVersion)});
    QStringList kept;
    bench.session.setKeeper([&kept](bool written, const QString &modelId, const QByteArray &image) {
        kept << QStringLiteral("%1 %2 %3").arg(written ? "written" : "read", modelId).arg(image.size());
    });

    QVERIFY(bench.session.start(SessionKind::Read));
    QTRY_VERIFY(bench.result.has_value());
    // Clears the first session's end so that the next wait really is for the Write.
    bench.result.reset();
    QTRY_VERIFY(!bench.session.exchange().isBusy());
    QVERIFY(bench.session.start(SessionKind::Write));
    QTRY_VERIFY(bench.result.has_value());

    const QString size = QString::number(FindModel(ZH8)->imageSize);
    QCOMPARE(kept, (QStringList{"read " + ZH8 + ' ' + size, "written " + ZH8 + ' ' + size}));
    // Only what was replaced is the session's own to keep.
    QCOMPARE(bench.journalled(), QStringList{"replaced " + ZH8});
}

// The silent device keeps the first session going, and the second start comes before the event
// loop has run. It must return false without adding a request or another finished.
void DeviceSessionTest::busySessionStartsNothing()
{
    Bench bench(Device{});
    QVERIFY(bench.session.start(SessionKind::Write));
    QVERIFY(bench.session.isBusy());
    QVERIFY(!bench.session.start(SessionKind::Read));
    QTRY_VERIFY_WITH_TIMEOUT(bench.result.has_value(), 5000);
    // One session, its three read requests.
    QCOMPARE(bench.requests(), QStringLiteral("RRR"));
    QCOMPARE(bench.log.count(QStringLiteral("finished")), 1);
}

void DeviceSessionTest::lateReadReplyIsNoEcho()
{
    // The device answers a read late: that answer, carrying what it held, arrives just
    // after the write went out, and the write's echo after it.
    const QByteArray held = Edited(FactoryImage(ZH8), {{0, 0x11}});
    const QByteArray heldReply = ReplyOf(ZH8, held, 10, DeviceVersion);
    Bench bench(Device{heldReply});
    // Replaces the bench's own script. A read is answered once; a write is answered twice, first
    // with the old read reply and then with the true echo.
    bench.port.respond = [&bench, heldReply](const QByteArray &request) {
        if (request.at(1) == 'R') {
            QTimer::singleShot(0, &bench.port, [&bench, heldReply] { bench.port.deliver(heldReply); });
            return;
        }
        const QByteArray echo = EchoOf(request, {});
        // This reply is complete and valid, so no frame check can reject it. Taken for the echo,
        // its byte 0 of 0x11 would count as a difference and end the session as EchoDiffers.
        QTimer::singleShot(0, &bench.port, [&bench, heldReply] { bench.port.deliver(heldReply); });
        // 40 ms is inside the 80 ms write attempt, so the real echo can arrive before a
        // retransmission is due.
        QTimer::singleShot(40, &bench.port, [&bench, echo] { bench.port.deliver(echo); });
    };
    QVERIFY(bench.session.start(SessionKind::Write));
    QTRY_VERIFY_WITH_TIMEOUT(bench.result.has_value(), 5000);
    QCOMPARE(bench.result->outcome, SessionOutcome::Written);
    QCOMPARE(bench.result->written->image,
             bench.port.sent.last().mid(layout::ImageInFrame, bench.state.ImageSize));
    QCOMPARE(bench.journalled(), (QStringList{"replaced " + ZH8, "written " + ZH8}));
}

void DeviceSessionTest::writesNothingUnkept_data()
{
    QTest::addColumn<QString>("journal");  // busy: another program holds its lock
    QTest::addColumn<int>("heldMs");        // busy: how long, from the start
    QTest::addColumn<int>("keepLimitMs");
    QTest::addColumn<int>("reason");
#ifdef Q_OS_WIN
    // Windows calls a folder under a file a path not found.
    constexpr int underAFile = ENOENT;
#else
    constexpr int underAFile = ENOTDIR;
#endif
    // The journal's path runs through a regular file, so making its folder fails at once with the
    // system's own error code.
    QTest::newRow("a file in the journal's place") << "file" << 0 << 0 << underAFile;
    // The hold of 2000 ms outlasts the journal's lock wait of 1000 ms, so the lock is never
    // obtained.
    QTest::newRow("busy all the while") << "busy" << 2000 << 0 << int(HeldTooLong);
    // Here the lock comes free after 400 ms, within the 1000 ms wait but past the keep limit of
    // 150 ms. Keeping that late still forbids the write.
    QTest::newRow("let go of after the keep limit") << "busy" << 400 << 150 << int(KeptTooLate);
}

void DeviceSessionTest::writesNothingUnkept()
{
    QFETCH(QString, journal);
    QFETCH(int, heldMs);
    QFETCH(int, keepLimitMs);
    QFETCH(int, reason);
    Bench bench(Device{ReplyOf(ZH8, FactoryImage(ZH8), 10, DeviceVersion)});
    bench.session.setKeepLimit(keepLimitMs);
    std::thread holder;
    if (journal == QLatin1String("file")) {
        const QString file = bench.folder.filePath(QStringLiteral("file"));
        QVERIFY(QFile(file).open(QIODevice::WriteOnly));
        // Assigned into the object the session was built with, so the session uses the new path
        // without being rebuilt.
        bench.journal = Journal(file + QStringLiteral("/journal"));
    } else {
        bench.journal.setLockWait(1000);
        // Shared ownership sets how long the lock lasts: this scope's pointer goes at the closing
        // brace, and the thread's copy keeps the file open until its sleep is over.
        auto lock = std::make_shared<PrivateFile>(QFile::encodeName(bench.folder.filePath(QStringLiteral(".lock"))),
                                                  PrivateAccess::Lock);
        // Taken before the session starts, so the session cannot win the lock first.
        QVERIFY(lock->LockExclusive(0));
        holder = std::thread([lock, heldMs] { std::this_thread::sleep_for(std::chrono::milliseconds(heldMs)); });
    }

    QVERIFY(bench.session.start(SessionKind::Write));
    QTRY_VERIFY_WITH_TIMEOUT(bench.result.has_value(), 5000);
    // The "file" row starts no thread. In the row held for 2000 ms the session has given up after
    // about 1000, and the join waits out the rest.
    if (holder.joinable())
        holder.join();
    QCOMPARE(bench.result->outcome, SessionOutcome::NotKept);
    // Read, never written.
    QCOMPARE(bench.requests(), QStringLiteral("R"));
    QVERIFY(!bench.result->written);
    QVERIFY(bench.result->keepFailure);
    QCOMPARE(bench.result->keepFailure->code, reason);
    // Only "written" is ruled out; a "replaced" entry may exist where the lock came free in the
    // end.
    QVERIFY(!bench.journalled().contains("written " + ZH8));
}

// Runs on a core application without a GUI; its event loop is what drives the timers and queued
// replies.
QTEST_GUILESS_MAIN(DeviceSessionTest)
#include "tst_devicesession.moc"
