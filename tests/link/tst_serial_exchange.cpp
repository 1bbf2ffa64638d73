// Whole exchanges through the real QSerialPort adapter against progkv717-sim on
// a pseudo-terminal: reads and writes of both reply forms, the faults a device
// can show, and the model switch. Faulty devices run with shortened attempts.

#include "ExchangeTestData.h"
#include "SerialSimProcess.h"

#include "frame/Crc8.h"
#include "link/ExchangeController.h"
#include "link/QtSerialPortAdapter.h"
#include "model/DeviceCatalogue.h"
#include "model/ImageLayout.h"
#include "model/ProgramState.h"

#include <QElapsedTimer>
#include <QTest>

#include <optional>

using namespace kv717;
using namespace kv717::test;

namespace {

/// Attempts short enough that three of them fit a test; the collection window
/// stays well inside one attempt, as with the real intervals.
constexpr ExchangeTimings Shortened{.writeAttempt = 900, .readAttempt = 700, .collect = 300, .blinkStep = 100};

/// A frame as the line carries it: start, letter, body, CRC-8 of all before it, CR LF.
QByteArray Framed(char letter, const QByteArray &body)
{
    // Starting from a QByteArray makes + join bytes; two plain chars would be added as numbers. A
    // 167-byte image gives a frame of 2 + 167 + 1 + 2 = 172 bytes.
    QByteArray frame = QByteArray(1, '\x7E') + letter + body;
    // The CRC is computed before append changes the frame, so it covers start, letter and body but
    // not itself.
    frame.append(char(Crc8Of(reinterpret_cast<const quint8 *>(frame.constData()), int(frame.size()))));
    return frame + "\r\n";
}

/// One image byte as the window holds it before a write and as the device stores it.
struct ImageEdit {
    // Counts from the start of the image, not of the frame.
    int offset;
    quint8 written;
    quint8 stored;
};
using ImageEdits = QList<ImageEdit>;

/// One program instance: state, the real port on the simulator's terminal and
/// the controller, with everything the controller reports recorded.
struct Programmer {
    // The order of these members matters: the controller is built from state and port, so both
    // must be declared before it. On destruction the controller goes first, while they still
    // exist.
    ProgramState state;
    QtSerialPortAdapter port;
    ExchangeController controller{state, port};

    QStringList texts;
    // Holds one entry per transmission, repeats included, so its size is the number of attempts
    // made.
    QList<QByteArray> frames;
    QByteArray received;
    QList<BarColor> colors;
    QList<int> switches;
    QList<int> verified;
    // The outer optional tells whether readDone arrived at all, the inner one whether the reply
    // carried a version. After a short reply the outer one is set and the inner one empty.
    std::optional<std::optional<int>> readVersion;
    bool gaveUp = false;
    // Stays empty until finished arrives. The tests wait for it to be set and look at true or
    // false afterwards.
    std::optional<bool> result;

    // The connections capture this, so an instance has to stay where it was built. The default
    // timings are the real intervals; tests that sit through several attempts pass Shortened.
    Programmer(const QString &path, const QString &model, const ExchangeTimings &timings = {})
    {
        LoadDefaultImage(state, model);
        port.setPortName(path);
        controller.setTimings(timings);
        QObject::connect(&controller, &ExchangeController::statusText, [this](const QString &t) { texts << t; });
        QObject::connect(&controller, &ExchangeController::frameSent, [this](const QByteArray &f) { frames << f; });
        QObject::connect(&controller, &ExchangeController::barColorChanged, [this](BarColor c) { colors << c; });
        QObject::connect(&controller, &ExchangeController::modelSwitched, [this](int i) { switches << i; });
        QObject::connect(&controller, &ExchangeController::writeVerified, [this](int n) { verified << n; });
        // Assigning an empty version still sets the outer optional, so a short read is not
        // mistaken for a missing signal.
        QObject::connect(&controller, &ExchangeController::readDone, [this](std::optional<int> v) { readVersion = v; });
        QObject::connect(&controller, &ExchangeController::gaveUp, [this] { gaveUp = true; });
        QObject::connect(&controller, &ExchangeController::finished, [this](bool ok) { result = ok; });
        QObject::connect(&port, &SerialPort::dataReceived, [this](const QByteArray &b) { received += b; });
    }

    // Returns a copy, so an image taken before an exchange can be compared with the one after it.
    // Its length follows state.ImageSize and thus changes with a model switch.
    QByteArray image() const
    {
        return QByteArray(reinterpret_cast<const char *>(state.ConfigImage()), state.ImageSize);
    }
    // Copies without a check and leaves ImageSize alone, so the image must have the size of the
    // loaded model.
    void setImage(const QByteArray &image) { std::copy(image.cbegin(), image.cend(), state.ConfigImage()); }
};

} // namespace

// Lets ImageEdits serve as a column of test data. The macro has to stand outside the namespace.
Q_DECLARE_METATYPE(ImageEdits)

class TestSerialExchange : public QObject {
    Q_OBJECT
private slots:
    void readsEachReplyForm_data();
    void readsEachReplyForm();
    void writesEachReplyForm_data();
    void writesEachReplyForm();
    void silentDeviceGivesUp_data();
    void silentDeviceGivesUp();
    void badReplyThenGoodOne_data();
    void badReplyThenGoodOne();
    void differingEchoIsAdopted_data();
    void differingEchoIsAdopted();
    void reportedKindSwitchesModel_data();
    void reportedKindSwitchesModel();
    void deviceGoneDuringExchange();
    void lineMisbehaviour_data();
    void lineMisbehaviour();
    void hangUpInTheMiddleOfAReply();
};

// The 23-byte and the short row spell out their frames, CRC included, and so check the exchange
// independently of Framed. In the long replies two bytes precede the image, kind and version: 0A
// 01 in the first row, 00 07 in the second.
void TestSerialExchange::readsEachReplyForm_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("doneText");
    QTest::addColumn<std::optional<int>>("version");

    QTest::newRow("long reply, 23-byte image")
        << ZH8 << QStringList{}
        << QByteArray::fromHex("7E52 08052D00 0717 1306 1506 1505 1405 1402 0F83 0483 0400 00 22 0D0A")
        << QByteArray::fromHex("7E44 0A01 08052D00 0717 1306 1506 1505 1405 1402 0F83 0483 0400 00 57 0D0A")
        << LongReadDone(1) << std::optional<int>(1);
    QTest::newRow("long reply, 167-byte image")
        << ZC8 << QStringList{QStringLiteral("--version"), QStringLiteral("7")}
        << Framed('R', FactoryImage(ZC8)) << Framed('D', QByteArray::fromHex("0007") + FactoryImage(ZC8))
        << LongReadDone(7) << std::optional<int>(7);
    // A short reply carries no version, so the expected value is an empty optional.
    QTest::newRow("short reply")
        << LD << QStringList{}
        << QByteArray::fromHex("7E52 08052D00 0100000000 00 42 0D0A")
        << QByteArray::fromHex("7E44 08052D00 0100000000 00 64 0D0A")
        << ShortReadDone << std::optional<int>();
}

void TestSerialExchange::readsEachReplyForm()
{
    QFETCH(QString, model);
    QFETCH(QStringList, simArguments);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(QString, doneText);
    QFETCH(std::optional<int>, version);

    SerialSimProcess sim;
    QVERIFY(sim.start(QStringList{QStringLiteral("--model"), model} + simArguments));
    Programmer p(sim.path(), model);
    QElapsedTimer sinceFirstBytes;
    // The clock starts with the first bytes of the reply; isValid keeps later pieces from
    // restarting it. Time spent opening the port and sending the request is thereby left out.
    QObject::connect(&p.port, &SerialPort::dataReceived, [&] {
        if (!sinceFirstBytes.isValid())
            sinceFirstBytes.start();
    });
    qint64 judgedAfter = -1;
    QObject::connect(&p.controller, &ExchangeController::finished, [&] { judgedAfter = sinceFirstBytes.elapsed(); });
    QVERIFY(p.controller.SendData(false));
    // Can be checked right after SendData, because the reply is handled by the event loop, which
    // does not run before the wait below.
    QVERIFY(p.controller.isBusy());
    QTRY_VERIFY_WITH_TIMEOUT(p.result.has_value(), 3000);

    QVERIFY(*p.result);
    // Every reply form is judged the moment it is complete, long before the
    // collection window opened by its first bytes would close.
    const int window = ExchangeTimings{}.collect - 1;
    // A reply judged by the closing window would come about collect milliseconds after its first
    // bytes. The bound is one less because elapsed counts whole milliseconds.
    QVERIFY2(judgedAfter < window, qPrintable(QString::number(judgedAfter)));
    QCOMPARE(p.frames, QList<QByteArray>{request});
    QCOMPARE(p.received.toHex(' '), reply.toHex(' '));
    QCOMPARE(p.texts, (QStringList{PortOpened, DataReceived, Checking, doneText}));
    // The explicit outer optional is always set, so the comparison also fails when readDone did
    // not arrive.
    QCOMPARE(p.readVersion, std::optional<std::optional<int>>(version));
    QCOMPARE(p.image(), FactoryImage(model));
    QVERIFY(!p.controller.isBusy());
    QVERIFY(!p.port.isOpen());
    // The status bar goes on blinking after the exchange has ended, so its end is awaited
    // separately. Success shows as one green phase.
    QTRY_VERIFY_WITH_TIMEOUT(!p.controller.isBlinking(), 2000);
    QCOMPARE(p.colors, (QList<BarColor>{BarColor::Green, BarColor::Normal}));
}

void TestSerialExchange::writesEachReplyForm_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<ImageEdits>("edits");

    using layout::ExpanderLoopTypeOffset;
    using layout::PanelLoopTypeOffset;
    // Loops 7 and 8, and every zone expander loop, lose all but their type bits
    // unless they are fire loops; nothing else is touched.
    QTest::newRow("long reply, 167-byte image")
        << ZC8 << ImageEdits{{PanelLoopTypeOffset(1), 0x85, 0x85},
                             {PanelLoopTypeOffset(7), 0x85, 0x05},
                             {ExpanderLoopTypeOffset(1, 1), 0xF6, 0x06},
                             {ExpanderLoopTypeOffset(8, 8), 0x83, 0x83},
                             {layout::ImageTailFirst, 0x85, 0x85}};
    // Loop 7 goes from 0x84 to 0x04, while loop 8 with type 3 keeps 0x83. The delay byte lies
    // outside the loops and must pass unchanged.
    QTest::newRow("long reply, 23-byte image")
        << ZH8 << ImageEdits{{PanelLoopTypeOffset(7), 0x84, 0x04},
                             {PanelLoopTypeOffset(8), 0x83, 0x83},
                             {layout::DelayByte, 0x23, 0x23}};
    QTest::newRow("short reply")
        << LD << ImageEdits{{layout::AlarmTxCount, 0x0C, 0x0C}, {layout::OptionFlags, 0x03, 0x03}};
}

// Checks the stored image at three places: in the frame sent, in the window after the write, and
// in what a second program instance reads back. The bits are thus dropped before sending and not
// by the device.
void TestSerialExchange::writesEachReplyForm()
{
    QFETCH(QString, model);
    QFETCH(ImageEdits, edits);

    QByteArray written = FactoryImage(model);
    QByteArray stored = written;
    for (const ImageEdit &edit : edits) {
        written[edit.offset] = char(edit.written);
        stored[edit.offset] = char(edit.stored);
    }

    SerialSimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--model"), model}));
    Programmer writer(sim.path(), model);
    writer.setImage(written);
    QVERIFY(writer.controller.SendData(true));
    QTRY_VERIFY_WITH_TIMEOUT(writer.result.has_value(), 3000);

    QVERIFY(*writer.result);
    // One report of zero differing bytes: the echo matched what was sent.
    QCOMPARE(writer.verified, QList<int>{0});
    QCOMPARE(writer.texts, (QStringList{PortOpened, DataReceived, Checking, WriteDone}));
    QCOMPARE(writer.frames.size(), 1);
    QCOMPARE(writer.frames.first().mid(layout::ImageInFrame, stored.size()).toHex(' '), stored.toHex(' '));
    // The window keeps the image as it went out.
    QCOMPARE(writer.image().toHex(' '), stored.toHex(' '));
    QVERIFY(!writer.port.isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(!writer.controller.isBlinking(), 2000);
    QCOMPARE(writer.colors, (QList<BarColor>{BarColor::Green, BarColor::Normal}));

    // Another program instance, starting from the factory image, reads back what the device stored.
    Programmer reader(sim.path(), model);
    // Works on the same terminal because the writer has closed its port. The reader's window holds
    // the factory image, so the edited bytes can have come from the device alone.
    QVERIFY(reader.controller.SendData(false));
    QTRY_VERIFY_WITH_TIMEOUT(reader.result.has_value(), 3000);
    QVERIFY(*reader.result);
    QCOMPARE(reader.image().toHex(' '), stored.toHex(' '));
}

// The attempt column is the interval that applies to the direction: three read attempts take at
// least 2100 ms, three write attempts at least 2700 ms.
void TestSerialExchange::silentDeviceGivesUp_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("attempt");
    QTest::newRow("read, long reply") << ZC8 << false << Shortened.readAttempt;
    QTest::newRow("write, short reply") << LD << true << Shortened.writeAttempt;
}

void TestSerialExchange::silentDeviceGivesUp()
{
    QFETCH(QString, model);
    QFETCH(bool, write);
    QFETCH(int, attempt);

    SerialSimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--model"), model, QStringLiteral("--silent")}));
    Programmer p(sim.path(), model, Shortened);
    const QByteArray before = p.image();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(p.controller.SendData(write));
    // The 2000 ms on top are slack for a slow machine; the lower bound below is what proves that
    // all three attempts ran their full time.
    QTRY_VERIFY_WITH_TIMEOUT(p.result.has_value(), 3 * attempt + 2000);
    const qint64 elapsed = clock.elapsed();

    QVERIFY(!*p.result);
    QVERIFY(p.gaveUp);
    QVERIFY2(elapsed >= 3 * attempt, qPrintable(QString::number(elapsed)));
    // The first attempt has no text of its own, so the numbering starts with 2 and ends with 3.
    QCOMPARE(p.texts, (QStringList{PortOpened, AttemptText(2), AttemptText(3), NoAnswer}));
    QCOMPARE(p.frames.size(), 3);
    // An attempt repeats the frame byte for byte.
    QCOMPARE(p.frames.at(1), p.frames.at(0));
    QCOMPARE(p.frames.at(2), p.frames.at(0));
    QVERIFY(p.received.isEmpty());
    QCOMPARE(p.image(), before);
    QVERIFY(!p.controller.isBusy());
    QVERIFY(!p.port.isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(!p.controller.isBlinking(), 2000);
    // Failure blinks red twice, where success blinks green once.
    QCOMPARE(p.colors, (QList<BarColor>{BarColor::Red, BarColor::Normal, BarColor::Red, BarColor::Normal}));
}

// Each spoiled reply costs one attempt, so transmissions is the number of spoiled replies plus
// one. Two garbled replies use up all but the last of the three attempts. A stray byte counts as
// spoiling too: the exchange does not search for a reply behind it.
void TestSerialExchange::badReplyThenGoodOne_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("transmissions");
    QTest::addColumn<QString>("doneText");

    const QString garble = QStringLiteral("--garble");
    QTest::newRow("garbled long read") << ZC8 << QStringList{garble, QStringLiteral("1")} << false << 2 << LongReadDone(1);
    QTest::newRow("garbled short write") << LD << QStringList{garble, QStringLiteral("1")} << true << 2 << WriteDone;
    QTest::newRow("two garbled short reads") << LD << QStringList{garble, QStringLiteral("2")} << false << 3 << ShortReadDone;
    QTest::newRow("stray byte before a long read")
        << ZH8 << QStringList{QStringLiteral("--stray"), QStringLiteral("1")} << false << 2 << LongReadDone(1);
}

void TestSerialExchange::badReplyThenGoodOne()
{
    QFETCH(QString, model);
    QFETCH(QStringList, simArguments);
    QFETCH(bool, write);
    QFETCH(int, transmissions);
    QFETCH(QString, doneText);

    SerialSimProcess sim;
    QVERIFY(sim.start(QStringList{QStringLiteral("--model"), model} + simArguments));
    Programmer p(sim.path(), model, Shortened);
    QVERIFY(p.controller.SendData(write));
    // Sized for three of the longer write attempts, 3 * 900 + 2000 = 4700 ms, and so enough for
    // reads as well.
    QTRY_VERIFY_WITH_TIMEOUT(p.result.has_value(), 3 * Shortened.writeAttempt + 2000);

    QVERIFY(*p.result);
    QCOMPARE(p.frames.size(), transmissions);
    for (const QByteArray &frame : p.frames)
        QCOMPARE(frame, p.frames.first());
    // How often an invalid collection is checked depends on how the bytes
    // arrive; the attempts and the outcome do not.
    QCOMPARE(p.texts.first(), PortOpened);
    for (int n = 2; n <= transmissions; ++n)
        QVERIFY2(p.texts.contains(AttemptText(n)), qPrintable(p.texts.join(u'|')));
    // Rules out an attempt too many. With two transmissions the loop above requires the text for
    // attempt 2, and this line forbids the one for attempt 3.
    QVERIFY(!p.texts.contains(AttemptText(transmissions + 1)));
    QCOMPARE(p.texts.last(), doneText);
    QCOMPARE(p.image(), FactoryImage(model));
    QVERIFY(!p.port.isOpen());
}

void TestSerialExchange::differingEchoIsAdopted_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("changed");
    QTest::newRow("long reply, 3 bytes") << ZC8 << 3;
    QTest::newRow("short reply, 1 byte") << LD << 1;
}

// A valid echo with another image ends the exchange unsuccessfully but without a repeat: one
// frame, a count of the differing bytes, no blinking, and the window takes over the device's
// image.
void TestSerialExchange::differingEchoIsAdopted()
{
    QFETCH(QString, model);
    QFETCH(int, changed);

    SerialSimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--model"), model, QStringLiteral("--change"), QString::number(changed)}));
    Programmer writer(sim.path(), model);
    // Taken before the write, because the window's image is replaced by the echo.
    const QByteArray sent = writer.image();
    QVERIFY(writer.controller.SendData(true));
    QTRY_VERIFY_WITH_TIMEOUT(writer.result.has_value(), 3000);

    QVERIFY(!*writer.result);
    QCOMPARE(writer.verified, QList<int>{changed});
    QCOMPARE(writer.frames.size(), 1);
    QCOMPARE(writer.texts.last(), WriteDiffered);
    QVERIFY(!writer.texts.contains(WriteDone));
    QVERIFY(writer.colors.isEmpty());
    QVERIFY(!writer.port.isOpen());
    // Counts the differences anew from the window's image, so the number reported by writeVerified
    // is checked against the bytes themselves.
    int differing = 0;
    for (qsizetype i = 0; i < sent.size(); ++i)
        differing += writer.image().at(i) != sent.at(i);
    QCOMPARE(differing, changed);

    // What the window adopted is what the device holds.
    Programmer reader(sim.path(), model);
    QVERIFY(reader.controller.SendData(false));
    QTRY_VERIFY_WITH_TIMEOUT(reader.result.has_value(), 3000);
    QVERIFY(*reader.result);
    QCOMPARE(reader.image().toHex(' '), writer.image().toHex(' '));
}

// In the first two rows the kind in the reply names another model than the selected one, and the
// window follows the reply. In the third it confirms the selection. In the last the panel stays
// selected although kind 11 led to a switch in the first row.
void TestSerialExchange::reportedKindSwitchesModel_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");

    QTest::newRow("head unit selected, kind 11") << ZH8 << Q8 << 11 << Q8;
    QTest::newRow("two-loop expander selected, kind 10") << Q2 << ZH8 << 10 << ZH8;
    QTest::newRow("head unit selected, own kind") << ZH8 << ZH8 << 10 << ZH8;
    QTest::newRow("panel selected, kind 11") << ZC8 << ZC8 << 11 << ZC8;
}

void TestSerialExchange::reportedKindSwitchesModel()
{
    QFETCH(QString, selected);
    QFETCH(QString, device);
    QFETCH(int, kind);
    QFETCH(QString, expected);

    SerialSimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--model"), device, QStringLiteral("--kind"), QString::number(kind),
                       QStringLiteral("--version"), QStringLiteral("3")}));
    // The device first gets settings that differ from every factory image, so
    // the window must end up with those, not with the default of the model it
    // switches to.
    QByteArray deviceImage = FactoryImage(device);
    deviceImage[layout::AlarmTxCount] = 3;
    // Writes with the device's own model selected, so no switch is involved yet. The simulator
    // keeps running, and the instance under test later reads from it what was stored here.
    Programmer setup(sim.path(), device);
    setup.setImage(deviceImage);
    QVERIFY(setup.controller.SendData(true));
    QTRY_VERIFY_WITH_TIMEOUT(setup.result.has_value(), 3000);
    QVERIFY(*setup.result);

    Programmer p(sim.path(), selected);
    QVERIFY(p.controller.SendData(false));
    QTRY_VERIFY_WITH_TIMEOUT(p.result.has_value(), 3000);

    QVERIFY(*p.result);
    QCOMPARE(p.state.CurrentDevice, expected);
    QCOMPARE(p.state.ImageSize, FindModel(expected)->imageSize);
    // modelSwitched is expected once, with the catalogue index of the new model, and not at all
    // when the model stays the same.
    const QList<int> switches = expected == selected ? QList<int>{} : QList<int>{CatalogueIndexOf(expected)};
    QCOMPARE(p.switches, switches);
    // Also guards the order inside a switch: loading the new model's default after taking over the
    // image would wipe out the 3 set above.
    QCOMPARE(p.image().toHex(' '), deviceImage.toHex(' '));
    QCOMPARE(p.texts.last(), LongReadDone(3));
}

void TestSerialExchange::deviceGoneDuringExchange()
{
    SerialSimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--model"), ZH8, QStringLiteral("--silent")}));
    Programmer p(sim.path(), ZH8);
    QVERIFY(p.controller.SendData(false));
    // Runs the event loop for 100 ms, so the terminal disappears while the first attempt is
    // waiting for its reply.
    QTest::qWait(100);
    sim.stop();
    // Ends like a device that does not answer, without waiting for the attempts.
    QTRY_VERIFY_WITH_TIMEOUT(p.result.has_value(), ExchangeTimings{}.readAttempt - 200);
    QVERIFY(!*p.result);
    QVERIFY(p.gaveUp);
    QCOMPARE(p.texts, (QStringList{PortOpened, NoAnswer}));
    QVERIFY(!p.controller.isBusy());
    QVERIFY(!p.port.isOpen());
}

// Transmissions follows from how each attempt ends: a reply accepted in attempt n gives n, and a
// failure gives 3. Windows are counted from the first piece of a reply. One that begins at 640 ms
// is collected until 940 ms, although the read attempt itself ends at 700 ms.
void TestSerialExchange::lineMisbehaviour_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<bool>("write");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("transmissions");

    // Splits at single spaces, so an argument in these rows cannot contain one.
    const auto args = [](const char *text) { return QString::fromLatin1(text).split(u' '); };
    // Shortened: attempts of 700 ms (read) and 900 ms (write), a collection window of 300 ms.
    QTest::newRow("long reply in 29-byte pieces") << ZC8 << args("--split 29 --gap 40") << false << true << 1;
    // The 15-byte reply comes in three pieces at 0, 100 and 200 ms, inside the 300 ms window. With
    // the gap of 200 in the next row the last piece comes at 400 ms and is too late.
    QTest::newRow("short reply in pieces within the window") << LD << args("--split 5 --gap 100") << true << true << 1;
    // The window opened by the first piece closes before the last arrives.
    QTest::newRow("short reply in pieces beyond the window") << LD << args("--split 5 --gap 200") << false << false << 3;
    // The extra byte arrives together with the reply, so the collected length is already wrong
    // when it is judged, and each attempt fails.
    QTest::newRow("long reply, a byte behind it in the same delivery") << ZH8 << args("--trailing 00") << false << false << 3;
    QTest::newRow("short reply, CR LF again behind it") << LM << args("--trailing 0D0A") << false << false << 3;
    // A reply is judged the moment it is whole; what comes later finds no exchange.
    QTest::newRow("long reply, bytes behind it after a pause")
        << ZH8 << args("--trailing 7E44 --trailing-after 100") << true << true << 1;
    QTest::newRow("short reply, bytes behind it inside the window")
        << LD << args("--trailing 7E --trailing-after 100") << false << true << 1;
    // Late past the attempt's end: the window still judges the reply before anything is sent again.
    // It begins 60 ms before the end, room for a loaded machine's scheduling; its pieces run past it.
    QTest::newRow("short reply beginning just before the attempt runs out")
        << LM << args("--delay 640 --split 5 --gap 100") << false << true << 1;
    // The size of the reply is judged by the selected model, so another model's image is refused
    // in both directions, too long here and too short in the next row.
    QTest::newRow("23-byte device answering with a 167-byte image") << ZH8 << args("--reply-size 167") << false << false << 3;
    QTest::newRow("167-byte device answering with a 23-byte image") << ZC8 << args("--reply-size 23") << true << false << 3;
    QTest::newRow("endless random bytes") << ZC8 << args("--endless random") << false << false << 3;
    // 126 is 0x7E, the start byte itself, so each byte received could be the beginning of a frame.
    QTest::newRow("endless start bytes") << LD << args("--endless 126") << true << false << 3;
    QTest::newRow("answers the third request") << ZH8 << args("--answer-from 3") << false << true << 3;
    QTest::newRow("answers the third request, write") << LM << args("--answer-from 3") << true << true << 3;
    // The counterpart to the rows above: an answer to the third request is still in time, but a
    // fourth request is not sent.
    QTest::newRow("answers only the fourth request") << ZH8 << args("--answer-from 4") << false << false << 3;
    // The 174-byte reply comes in five pieces, the last 150 + 4 * 30 = 270 ms after the second
    // request, well within the attempt.
    QTest::newRow("late, in pieces, from the second request")
        << ZC8 << args("--delay 150 --split 40 --gap 30 --answer-from 2") << false << true << 2;
}

void TestSerialExchange::lineMisbehaviour()
{
    QFETCH(QString, model);
    QFETCH(QStringList, simArguments);
    QFETCH(bool, write);
    QFETCH(bool, ok);
    QFETCH(int, transmissions);

    SerialSimProcess sim;
    QVERIFY(sim.start(QStringList{QStringLiteral("--model"), model} + simArguments));
    Programmer p(sim.path(), model, Shortened);
    const QByteArray before = p.image();
    QVERIFY(p.controller.SendData(write));
    QTRY_VERIFY_WITH_TIMEOUT(p.result.has_value(), 3 * Shortened.writeAttempt + 2000);

    QCOMPARE(*p.result, ok);
    QCOMPARE(p.gaveUp, !ok);
    QCOMPARE(p.frames.size(), transmissions);
    for (const QByteArray &frame : p.frames)
        QCOMPARE(frame, p.frames.first());
    // A failure ends with the same text in either direction. On success a write has one text for
    // both forms, while a read names the version in the long form, here 1 because no row sets
    // another.
    QCOMPARE(p.texts.last(), ok ? (write ? WriteDone : FindModel(model)->replyForm == ReplyForm::Short ? ShortReadDone : LongReadDone(1)) : NoAnswer);
    // A read fetches the factory image the simulator holds; a failure leaves the window's as it was.
    QCOMPARE(p.image(), ok ? FactoryImage(model) : before);
    QCOMPARE(p.state.CurrentDevice, model);
    // Matters most for the endless rows: however much the line delivers, the count of collected
    // bytes must stay within the buffer.
    QVERIFY(p.state.RxLength <= int(p.state.RxBuffer.size()));
    QVERIFY(!p.controller.isBusy());
    QVERIFY(!p.port.isOpen());
}

// The line breaks after 40 of the 174 reply bytes. A vanished port must end the exchange at once,
// without a repeat, and the incomplete image must not reach the window.
void TestSerialExchange::hangUpInTheMiddleOfAReply()
{
    SerialSimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--model"), ZC8, QStringLiteral("--hang-up-after"), QStringLiteral("40")}));
    Programmer p(sim.path(), ZC8);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(p.controller.SendData(false));
    // Ends as soon as the port vanishes, long before the first attempt would run out.
    QTRY_VERIFY_WITH_TIMEOUT(p.result.has_value(), ExchangeTimings{}.readAttempt - 200);
    QVERIFY(!*p.result);
    QVERIFY(p.gaveUp);
    QCOMPARE(p.frames.size(), 1);
    // An upper bound rather than an exact number, because bytes still under way may be lost when
    // the terminal closes.
    QVERIFY2(p.received.size() <= 40, qPrintable(QString::number(p.received.size())));
    QCOMPARE(p.texts.first(), PortOpened);
    QCOMPARE(p.texts.last(), NoAnswer);
    QCOMPARE(p.image(), FactoryImage(ZC8));
    QVERIFY(!p.port.isOpen());
    QVERIFY(clock.elapsed() < ExchangeTimings{}.readAttempt);
}

// Supplies a QCoreApplication without a GUI; the serial port, the timers and the waits in these
// tests need its event loop.
QTEST_GUILESS_MAIN(TestSerialExchange)
#include "tst_serial_exchange.moc"
