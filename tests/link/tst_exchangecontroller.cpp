// The exchange state machine against a scripted port. Most cases drive the
// timer handlers directly, so they are deterministic; a few run the real timers
// with short intervals to show the handlers are wired and paced as intended.

#include "CatalogueTestData.h"
#include "ExchangeTestData.h"
#include "FakePort.h"
#include "PreWriteCleanupCases.h"

#include "frame/Crc8.h"
#include "link/ExchangeController.h"
#include "link/ExchangeTexts.h"
#include "link/Frames.h"
#include "model/DeviceCatalogue.h"
#include "model/ProgramState.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace kv717;
using namespace kv717::test;

namespace {

// Dereferences without a check, so the id must be in the catalogue.
const DeviceModel &Model(const QString &id) { return *FindModel(id); }

QByteArray DefaultImage(const QString &id)
{
    const auto image = Model(id).defaultImage;
    return QByteArray(reinterpret_cast<const char *>(image.data()), qsizetype(image.size()));
}

/// A device's settings that differ from the factory image at both ends.
QByteArray DeviceImage(const QString &id)
{
    // The XOR with 0x5A changes the last byte whatever it was, and byte 0 gets a fixed 3. With
    // both ends marked, a copy that is shifted or one byte short shows up in a comparison.
    QByteArray image = DefaultImage(id);
    image[0] = 3;
    image[image.size() - 1] = char(image.at(image.size() - 1) ^ 0x5A);
    return image;
}

// Inverting all eight bits guarantees a different byte, so a row built with this cannot turn out
// valid by chance. The argument is a copy; the original reply stays good.
QByteArray Flipped(QByteArray bytes, int at)
{
    bytes[at] = char(bytes.at(at) ^ 0xFF);
    return bytes;
}

// Unlike Flipped, this changes nothing if the byte already has that value, so the caller must pick
// one that differs.
QByteArray Replaced(QByteArray bytes, int at, char value)
{
    bytes[at] = value;
    return bytes;
}

/// One row per catalogue model and direction, so a new model is tested without new rows.
void AddEveryModelRows()
{
    // Adds the columns as well as the rows, so a _data slot that calls this needs nothing else,
    // and the test must fetch exactly "model" and "write".
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("write");
    for (const DeviceModel &model : DeviceCatalogue()) {
        QTest::addRow("%s read", model.id) << model.Id() << false;
        QTest::addRow("%s write", model.id) << model.Id() << true;
    }
}

/// What happens to the window between the request and its reply.
enum Disturbance { Nothing, EditImage, OverwriteCommandByte, SwitchWindowModel };

} // namespace

// Holds one controller on a fake port and records its signals in plain lists. Calling the timer
// handlers stands in for time passing, which lets a test place an attempt's end exactly before or
// after a delivery.
class ExchangeControllerTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each row, so no row sees the state, port or
    // records of the one before.
    void init();
    void cleanup();

    void knownGoodExchange_data();
    void knownGoodExchange();
    void validReply_data();
    void validReply();
    void invalidReply_data();
    void invalidReply();
    void endlessStreamStaysInsideRxBuffer();
    void retransmissionsBelongToTheExchange_data();
    void retransmissionsBelongToTheExchange();
    void givesUpAfterThreeTransmissions();
    void attemptWaitsForOpenWindow_data();
    void attemptWaitsForOpenWindow();
    void silentDeviceOfEveryModel_data();
    void silentDeviceOfEveryModel();
    void garbageFromEveryModel_data();
    void garbageFromEveryModel();
    void modelSwitch_data();
    void modelSwitch();
    void inspectChangesNothing_data();
    void inspectChangesNothing();
    void inspectOfSilentDevice();
    void writeVerification_data();
    void writeVerification();
    void preWriteCleanup_data();
    void preWriteCleanup();
    void portCannotOpen_data();
    void portCannotOpen();
    void portLost_data();
    void portLost();
    void blink_data();
    void blink();

    void silentDeviceWithRealTimers_data();
    void silentDeviceWithRealTimers();
    void blinkStepsWithRealTimer();
    void incompleteReplyWaitsForCollectionWindow();
    void garbledReplyThenGoodOneWithRealTimers();
    void lateRepliesAreWaitedOut();
    void collectionWindowOpensOnceWithTheFirstDelivery();
    void defaultTimings();
    void defaultTimingsRunAsSet_data();
    void defaultTimingsRunAsSet();

private:
    // True only if the default image loaded and the controller accepted the request. On success
    // one request has already gone out.
    bool Start(const QString &model, bool write);
    QByteArray Image() const;
    // True for either end, success or failure; tests that care which one look at the events
    // themselves.
    bool Finished() const { return events.contains(QStringLiteral("finished:1")) || events.contains(QStringLiteral("finished:0")); }

    // The controller is built on references to the other two, so it is declared after them and
    // goes before them.
    std::unique_ptr<ProgramState> state;
    std::unique_ptr<FakePort> port;
    std::unique_ptr<ExchangeController> exchange;
    // Texts and events are kept in separate lists, so each order is checked by itself but not the
    // order between a text and an event.
    QStringList statuses;
    QStringList events;
    // Holds changes only. An empty list means the bar never left the colour it started with.
    QList<BarColor> colors;
    QList<QByteArray> frames;
    // The state's image at the moment writeVerified was emitted, which shows whether the echo had
    // been adopted by then.
    QByteArray imageAtVerification;
};

void ExchangeControllerTest::init()
{
    state = std::make_unique<ProgramState>();
    port = std::make_unique<FakePort>();
    exchange = std::make_unique<ExchangeController>(*state, *port);
    // The test object lives on through all rows, so its lists have to be emptied by hand while the
    // pointers are simply replaced.
    statuses.clear();
    events.clear();
    colors.clear();
    frames.clear();
    imageAtVerification.clear();

    ExchangeController *c = exchange.get();
    connect(c, &ExchangeController::statusText, this, [this](const QString &text) { statuses << text; });
    connect(c, &ExchangeController::frameSent, this, [this](const QByteArray &bytes) { frames << bytes; });
    connect(c, &ExchangeController::barColorChanged, this, [this](BarColor color) { colors << color; });
    connect(c, &ExchangeController::busyChanged, this,
            [this](bool busy) { events << QStringLiteral("busy:%1").arg(int(busy)); });
    connect(c, &ExchangeController::portOpenFailed, this, [this] { events << QStringLiteral("openfailed"); });
    connect(c, &ExchangeController::modelSwitched, this,
            [this](int index) { events << QStringLiteral("switched:%1").arg(index); });
    connect(c, &ExchangeController::imageReplaced, this, [this] { events << QStringLiteral("image"); });
    // A reply without a version is recorded as "read:-", which keeps it apart from a real version
    // 0, "read:0".
    connect(c, &ExchangeController::readDone, this, [this](std::optional<int> version) {
        events << (version ? QStringLiteral("read:%1").arg(*version) : QStringLiteral("read:-"));
    });
    // The connection is direct, so the image is copied while the signal is still being emitted and
    // before the controller goes on.
    connect(c, &ExchangeController::writeVerified, this, [this](int count) {
        events << QStringLiteral("verified:%1").arg(count);
        imageAtVerification = Image();
    });
    connect(c, &ExchangeController::gaveUp, this, [this] { events << QStringLiteral("gaveup"); });
    connect(c, &ExchangeController::finished, this,
            [this](bool ok) { events << QStringLiteral("finished:%1").arg(int(ok)); });
}

void ExchangeControllerTest::cleanup()
{
    // The controller goes first, because it still refers to the port and the state.
    exchange.reset();
    port.reset();
    state.reset();
}

bool ExchangeControllerTest::Start(const QString &model, bool write)
{
    // If the model does not load, the && stops there and no request is made.
    return LoadDefaultImage(*state, model) && exchange->SendData(write);
}

QByteArray ExchangeControllerTest::Image() const
{
    return QByteArray(reinterpret_cast<const char *>(state->ConfigImage()), state->ImageSize);
}

// These frames are written out byte by byte and not built with ReplyOf, so an error shared by the
// helpers and the controller cannot hide here.
void ExchangeControllerTest::knownGoodExchange_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("write");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("result");

    // 7E, the letter D, ten image bytes, the check byte, CR and LF make 15 bytes. One reply serves
    // both LD rows: the device holds the image that is sent, so it is also a correct echo.
    const QByteArray ldReply = QByteArray::fromHex("7E 44 08 05 2D 00 01 00 00 00 00 00 64 0D 0A");
    QTest::newRow("KV717LD read") << LD << false
                                  << QByteArray::fromHex("7E 52 08 05 2D 00 01 00 00 00 00 00 42 0D 0A") << ldReply
                                  << QStringLiteral("Настройки прочитаны.");
    QTest::newRow("KV717LD write") << LD << true
                                   << QByteArray::fromHex("7E 57 08 05 2D 00 01 00 00 00 00 00 68 0D 0A") << ldReply
                                   << QStringLiteral("Настройки записаны");
    // The request has 28 bytes: two in front, 23 of image, a check byte, CR and LF. The reply has
    // two more, 0A and 01, between letter and image: kind 10 and the version 1 named in the text.
    QTest::newRow("KV717ZH8 read")
        << ZH8 << false
        << QByteArray::fromHex("7E 52 08 05 2D 00 07 17 13 06 15 06 15 05 14 05 14 02 0F 83 04 83 04 00 00 22 0D 0A")
        << QByteArray::fromHex(
               "7E 44 0A 01 08 05 2D 00 07 17 13 06 15 06 15 05 14 05 14 02 0F 83 04 83 04 00 00 57 0D 0A")
        << QStringLiteral("Настройки прочитаны, версия прибора - 1");
}

void ExchangeControllerTest::knownGoodExchange()
{
    QFETCH(QString, model);
    QFETCH(bool, write);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(QString, result);

    QVERIFY(Start(model, write));
    QCOMPARE(port->sent, QList<QByteArray>{request});
    QCOMPARE(frames, port->sent);
    // The flush between open and send clears bytes left on the line, which might otherwise be
    // collected as part of the reply.
    QCOMPARE(port->calls, (QStringList{"open", "flush", "send"}));
    QCOMPARE(statuses, QStringList{QStringLiteral("Порт открыт")});
    QCOMPARE(events, QStringList{"busy:1"});
    QCOMPARE(exchange->phase(), ExchangeController::Phase::Waiting);
    // A request during an exchange is refused, here in the other direction, and must not reach the
    // port.
    QVERIFY(!exchange->SendData(!write));
    QCOMPARE(port->sent.size(), 1);

    port->deliver(reply);
    // Closes the collection window by hand if the delivery alone did not settle the reply.
    if (exchange->phase() == ExchangeController::Phase::Collecting)
        exchange->RxTimerTimer();
    QCOMPARE(statuses.last(), result);
    QVERIFY(events.contains("finished:1"));
    QVERIFY(!port->isOpen());
    QCOMPARE(exchange->barColor(), BarColor::Green);
}

void ExchangeControllerTest::validReply_data()
{
    QTest::addColumn<QString>("model");
    // Kind and version matter for the long form only; a short reply has no place for either, so
    // those rows give 0.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("version");
    QTest::addColumn<QList<int>>("chunks");

    // Every reply form is judged the moment its last byte is in.
    QTest::newRow("KV717ZC8 long reply in one delivery") << ZC8 << 0 << 7 << QList<int>{174};
    // A long reply is the image plus seven bytes: 23 + 7 = 30 = 1 + 28 + 1. The first and last
    // pieces are single bytes, the tightest places to split it.
    QTest::newRow("KV717ZH8 long reply split 1+28+1") << ZH8 << 10 << 1 << QList<int>{1, 28, 1};
    // Version 255 is the largest a byte can hold; read as a signed char it would show as -1.
    QTest::newRow("KV717Q2 long reply in three parts") << Q2 << 12 << 255 << QList<int>{10, 10, 10};
    QTest::newRow("KV717LD short reply in one delivery") << LD << 0 << 0 << QList<int>{15};
    QTest::newRow("KV717LM short reply split 4+11") << LM << 0 << 0 << QList<int>{4, 11};
    QTest::newRow("KV717LM short reply byte by byte") << LM << 0 << 0 << QList<int>(15, 1);
}

void ExchangeControllerTest::validReply()
{
    QFETCH(QString, model);
    QFETCH(int, kind);
    QFETCH(int, version);
    QFETCH(QList<int>, chunks);

    const bool longForm = Model(model).replyForm == ReplyForm::Long;
    const QByteArray image = DeviceImage(model);
    const QByteArray reply = ReplyOf(model, image, kind, version);
    QVERIFY(Start(model, false));
    // Before each piece the exchange must still be open, and after the last it must be over
    // without RxTimerTimer being called. Together this shows the reply is judged on its last byte,
    // neither earlier nor by the window.
    qsizetype at = 0;
    for (int size : chunks) {
        QVERIFY(!Finished());
        port->deliver(reply.mid(at, size));
        at += size;
    }
    // Guards the row itself: the pieces must add up to the whole reply.
    QCOMPARE(at, reply.size());
    QVERIFY(Finished());

    const QString done = longForm ? QStringLiteral("Настройки прочитаны, версия прибора - %1").arg(version)
                                  : QStringLiteral("Настройки прочитаны.");
    // "Data received" appears once, however many pieces came.
    QCOMPARE(statuses, (QStringList{"Порт открыт", "Данные получены", "Проверка данных", done}));
    const QString read = longForm ? QStringLiteral("read:%1").arg(version) : QStringLiteral("read:-");
    // "busy:0" comes before the image and result signals, so their handlers already find the
    // exchange idle; finished is last.
    QCOMPARE(events, (QStringList{"busy:1", "busy:0", "image", read, "finished:1"}));
    QCOMPARE(state->CurrentDevice, model);
    QCOMPARE(Image(), image);
    // The two bytes in front of the image in the reply land in front of ConfigImage.
    const int imageAt = ReplyImageOffset(Model(model));
    // In a long reply these are kind and version, in a short one the start byte and letter. After
    // a read the front of TxFrame is therefore not a request header.
    QCOMPARE(state->TxFrame[0], quint8(reply.at(imageAt - 2)));
    QCOMPARE(state->TxFrame[1], quint8(reply.at(imageAt - 1)));
    QCOMPARE(port->calls.last(), "close");
    QCOMPARE(exchange->phase(), ExchangeController::Phase::Idle);
    QCOMPARE(exchange->barColor(), BarColor::Green);
    QCOMPARE(state->RxLength, 0);

    // Bytes that straggle in after the exchange are ignored.
    port->deliver(reply);
    // The idle controller neither reports nor stores the repeated reply, although it is valid.
    QCOMPARE(statuses.size(), 4);
    QCOMPARE(state->RxLength, 0);
}

void ExchangeControllerTest::invalidReply_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("bytes");
    // Whether the bytes are checked on delivery. False means that only the end of the collection
    // window leads to the check.
    QTest::addColumn<bool>("atOnce");

    // In this 30-byte reply the image takes offsets 4 to 26, the check byte 27, CR 28 and LF 29.
    // The rows below garble by these positions.
    const QByteArray zh8 = ReplyOf(ZH8, DeviceImage(ZH8), 10, 1);
    const QByteArray zc8 = ReplyOf(ZC8, DeviceImage(ZC8), 0, 1);
    const QByteArray lm = ReplyOf(LM, DeviceImage(LM));

    // A collection of exactly a long reply's length is checked at once; any other waits for the window.
    QTest::newRow("one byte short") << ZH8 << zh8.chopped(1) << false;
    QTest::newRow("one byte extra") << ZH8 << zh8 + '\n' << false;
    QTest::newRow("KV717ZC8, 173 bytes") << ZC8 << zc8.chopped(1) << false;
    // The whole reply is present but shifted by one. It must not be searched for inside the
    // collection.
    QTest::newRow("KV717ZC8, stray byte in front") << ZC8 << QByteArray(1, '\0') + zc8 << false;
    QTest::newRow("wrong start byte") << ZH8 << Replaced(zh8, 0, 0x7F) << true;
    // 0x64 is a lower-case d where 0x44, D, is due: the letter is compared with its case.
    QTest::newRow("wrong letter") << ZH8 << Replaced(zh8, 1, 0x64) << true;
    QTest::newRow("wrong CRC") << ZH8 << Flipped(zh8, 27) << true;
    QTest::newRow("image byte garbled") << ZH8 << Flipped(zh8, 10) << true;
    QTest::newRow("no CR") << ZH8 << Replaced(zh8, 28, 0) << true;
    QTest::newRow("no LF") << ZH8 << Replaced(zh8, 29, 0) << true;
    // Sixty bytes in one delivery never pass through a count of 30, so nothing is checked at once,
    // and the valid first half does not count.
    QTest::newRow("two replies back to back") << ZH8 << zh8 + zh8 << false;
    // The short form of a 23-byte image has 28 bytes, two fewer than the long reply awaited.
    QTest::newRow("short form for KV717ZH8") << ZH8 << ReplyOf(LM, DeviceImage(ZH8)) << false;
    QTest::newRow("KV717ZC8 reply for KV717ZH8") << ZH8 << zc8 << false;
    QTest::newRow("KV717ZH8 reply for KV717ZC8") << ZC8 << zh8 << false;
    QTest::newRow("valid reply buried in an overflow") << ZC8 << zc8 + QByteArray(100, '\x7E') << false;
    QTest::newRow("short, letter 0x64") << LM << Replaced(lm, 1, 0x64) << false;
    QTest::newRow("short, LF CR at the end") << LM << Replaced(Replaced(lm, 13, '\n'), 14, '\r') << false;
    // In the 15-byte short reply the check byte is at 12, CR at 13 and LF at 14. A bad short reply
    // of full length still waits for the window, while a good one is accepted on delivery.
    QTest::newRow("short, wrong CRC") << LM << Flipped(lm, 12) << false;
    // Ten image bytes in the long form make 17, a long reply's length for this image size. It is
    // therefore checked at once although the model uses the short form, and fails.
    QTest::newRow("long form for KV717LM") << LM << ReplyOf(ZH8, DeviceImage(LM), 10, 1) << true;
}

void ExchangeControllerTest::invalidReply()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, atOnce);

    QVERIFY(Start(model, false));
    const QByteArray before = Image();
    port->deliver(bytes);
    // The "checking" text is the visible sign of a check, so its presence right after the delivery
    // tells the two paths apart.
    QCOMPARE(statuses.contains("Проверка данных"), atOnce);
    if (!atOnce) {
        QCOMPARE(exchange->phase(), ExchangeController::Phase::Collecting);
        exchange->RxTimerTimer();
    }

    QCOMPARE(statuses.last(), QStringLiteral("Проверка данных"));
    // A bad reply raises no event of its own: the exchange stays busy and waits for better bytes.
    QCOMPARE(events, QStringList{"busy:1"});
    QCOMPARE(Image(), before);
    QVERIFY(port->isOpen());
    // What is left on the line goes too, so the tail of a bad reply cannot become the head of the
    // next collection.
    QCOMPARE(port->calls.last(), "flush");
    // A check from the collection window keeps the window running; one made at
    // once goes back to waiting for the next bytes or attempt.
    QCOMPARE(exchange->phase(),
             atOnce ? ExchangeController::Phase::Waiting : ExchangeController::Phase::Collecting);
    QCOMPARE(state->RxLength, 0);
    // The zeroing is checked over a short reply's length, the image plus five bytes: 28 for a
    // 23-byte image.
    const int cleared = frame::ShortReplyLength(state->ImageSize);
    QVERIFY(std::all_of(state->RxBuffer.begin(), state->RxBuffer.begin() + cleared, [](quint8 b) { return b == 0; }));
    // A bad reply does not trigger a new request; that is left to the attempt timer.
    QCOMPARE(port->sent.size(), 1);
}

void ExchangeControllerTest::endlessStreamStaysInsideRxBuffer()
{
    QVERIFY(Start(ZC8, false));
    QByteArray stream;
    for (int i = 0; i < 1000; ++i)
        stream.append(char(i * 7));
    // The running totals are multiples of 37: 148, then 185. They step over 174, the length of
    // this model's long reply, so no early check empties the buffer on the way.
    for (qsizetype at = 0; at < stream.size(); at += 37) {
        port->deliver(stream.mid(at, 37));
        QVERIFY(state->RxLength <= int(state->RxBuffer.size()));
    }
    // The count stops at the buffer's size. The last slot holds the stream's byte of that same
    // index, so it is the later bytes that are dropped and not the earlier ones overwritten.
    QCOMPARE(state->RxLength, int(state->RxBuffer.size()));
    QCOMPARE(state->RxBuffer.back(), quint8(stream.at(state->RxBuffer.size() - 1)));
    // The fields behind the buffer are intact.
    QCOMPARE(state->CurrentDevice, ZC8);
    QCOMPARE(state->ImageSize, 167);

    // The check empties the collection but the window goes on, since the stream may contain a
    // reply yet.
    exchange->RxTimerTimer();
    QCOMPARE(exchange->phase(), ExchangeController::Phase::Collecting);
    QVERIFY(!Finished());

    // The stream goes on through every attempt; the exchange still ends by giving
    // up, each attempt once the window has judged what it holds.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each round refills the buffer, lets an attempt run out while the window is open, then
        // closes the window. Rounds one and two send again and round three gives up, which makes
        // three requests in all.
        port->deliver(stream);
        exchange->AttemptTimerTimer();
        exchange->RxTimerTimer();
    }
    QCOMPARE(events.last(), "finished:0");
    QCOMPARE(port->sent.size(), 3);
}

void ExchangeControllerTest::retransmissionsBelongToTheExchange_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("disturbance");
    QTest::addColumn<QString>("device");
    // The image the state must show at the end, together with its model in the column before.
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("result");

    // The echo of a write is the image sent; the reply to a read carries the device's settings.
    const QByteArray sent = DefaultImage(ZH8);
    const QByteArray edited = Replaced(sent, 0, 9);
    const QString written = QStringLiteral("Настройки записаны");
    const QString read = QStringLiteral("Настройки прочитаны, версия прибора - 1");

    // In the read rows the device's settings win over whatever happened in the window meanwhile.
    QTest::newRow("read") << false << int(Nothing) << ZH8 << DeviceImage(ZH8) << read;
    QTest::newRow("read, image edited") << false << int(EditImage) << ZH8 << DeviceImage(ZH8) << read;
    QTest::newRow("read, command byte rewritten") << false << int(OverwriteCommandByte) << ZH8 << DeviceImage(ZH8)
                                                  << read;
    // The reply is judged as ZH8, the model the exchange began with, and the state is brought back
    // to that model.
    QTest::newRow("read, window switched to KV717LM")
        << false << int(SwitchWindowModel) << ZH8 << DeviceImage(ZH8) << read;
    // In the write rows the echo equals what was sent, so nothing is adopted and the window keeps
    // its present content, edited or switched.
    QTest::newRow("write") << true << int(Nothing) << ZH8 << sent << written;
    QTest::newRow("write, image edited, edit kept") << true << int(EditImage) << ZH8 << edited << written;
    QTest::newRow("write, command byte rewritten") << true << int(OverwriteCommandByte) << ZH8 << sent << written;
    QTest::newRow("write, window switched to KV717LM")
        << true << int(SwitchWindowModel) << LM << DefaultImage(LM) << written;
}

void ExchangeControllerTest::retransmissionsBelongToTheExchange()
{
    QFETCH(bool, write);
    QFETCH(int, disturbance);
    QFETCH(QString, device);
    QFETCH(QByteArray, image);
    QFETCH(QString, result);

    QVERIFY(Start(ZH8, write));
    // The frame as first sent is the standard for the two that follow.
    const QByteArray first = port->sent.at(0);
    switch (Disturbance(disturbance)) {
    case Nothing:
        break;
    case EditImage:
        state->Image(0) = 9;
        break;
    case OverwriteCommandByte:
        // What saving a file does to the frame buffer.
        state->TxFrame[0] = frame::StartByte;
        // The opposite command is put in, so a retransmission taken from this buffer would turn a
        // read into a write or the reverse.
        state->TxFrame[1] = write ? frame::ReadCommand : frame::WriteCommand;
        // Offset ImageSize + 2, 25 for this model, is where a request has its check byte;
        // inverting it spoils the frame as it stands in the buffer.
        state->TxFrame[state->ImageSize + 2] ^= 0xFF;
        break;
    case SwitchWindowModel:
        LoadDefaultImage(*state, LM);
        break;
    }
    exchange->AttemptTimerTimer();
    exchange->AttemptTimerTimer();
    // All three must match byte for byte. A controller that rebuilt the frame from the state would
    // fail after an edit or a model switch.
    QCOMPARE(port->sent, (QList<QByteArray>{first, first, first}));
    QCOMPARE(statuses, (QStringList{"Порт открыт", "Попытка 2", "Попытка 3"}));

    // A write is answered with the 23 image bytes of the first request, so it verifies with no
    // differences even if the window now shows something else.
    const QByteArray answer = write ? first.mid(2, 23) : DeviceImage(ZH8);
    port->deliver(ReplyOf(ZH8, answer, 10, 1));
    QCOMPARE(statuses.last(), result);
    QVERIFY(events.contains(write ? "verified:0" : "read:1"));
    // The switch back to index 1 is expected only for a read whose window had moved to LM. A write
    // leaves the window on the model chosen meanwhile.
    QCOMPARE(events.contains("switched:1"), !write && disturbance == SwitchWindowModel);
    QCOMPARE(state->CurrentDevice, device);
    QCOMPARE(Image(), image);
}

void ExchangeControllerTest::givesUpAfterThreeTransmissions()
{
    QVERIFY(Start(ZH8, true));
    // Seven bytes that form no reply open the collection window, so the next attempt tick finds it
    // open.
    port->deliver("garbage");
    exchange->AttemptTimerTimer();
    // The open window is judged first, then the request goes out again.
    QCOMPARE(port->sent.size(), 1);
    // Closing the window does two things here: it rejects the bytes and then sends the request
    // that was held back.
    exchange->RxTimerTimer();
    QCOMPARE(port->sent.size(), 2);
    QCOMPARE(exchange->phase(), ExchangeController::Phase::Waiting);
    QCOMPARE(state->RxLength, 0);
    exchange->AttemptTimerTimer();
    QVERIFY(exchange->isBusy());
    // The third attempt running out ends the exchange. The count includes the first request, so
    // there are two retransmissions and not three.
    exchange->AttemptTimerTimer();

    QCOMPARE(statuses, (QStringList{"Порт открыт", "Данные получены", "Проверка данных", "Попытка 2", "Попытка 3",
                                    "Нет связи, проверьте соединение или тип прибора"}));
    // The end is told in this order: no longer busy, gave up, finished without success. Handlers
    // of the last two may rely on the controller being idle.
    QCOMPARE(events, (QStringList{"busy:1", "busy:0", "gaveup", "finished:0"}));
    QCOMPARE(port->sent.size(), 3);
    QVERIFY(!port->isOpen());
    QCOMPARE(exchange->phase(), ExchangeController::Phase::Idle);
    QCOMPARE(exchange->barColor(), BarColor::Red);
    QVERIFY(exchange->isBlinking());

    // Late ticks and bytes find no exchange.
    exchange->AttemptTimerTimer();
    exchange->RxTimerTimer();
    port->deliver(ReplyOf(ZH8, DefaultImage(ZH8), 10, 1));
    QCOMPARE(statuses.size(), 6);
    QCOMPARE(port->sent.size(), 3);
}

void ExchangeControllerTest::attemptWaitsForOpenWindow_data()
{
    QTest::addColumn<QString>("model");
    // With 2 the exchange is already on its third and last request, so the next tick would
    // normally end it.
    QTest::addColumn<int>("retransmissionsBefore");
    QTest::addColumn<bool>("completes");
    // Whether the rest of the reply arrives while the window is open; otherwise the window closes
    // on five bytes.
    QTest::addColumn<int>("sends");
    QTest::addColumn<QString>("last");

    QTest::newRow("KV717LD, reply completes") << LD << 0 << true << 1 << ShortReadDone;
    QTest::newRow("KV717ZH8, reply completes") << ZH8 << 0 << true << 1 << LongReadDone(1);
    QTest::newRow("KV717LD, window judges, then sends again") << LD << 0 << false << 2 << AttemptText(2);
    QTest::newRow("KV717LM, last attempt, reply completes") << LM << 2 << true << 3 << ShortReadDone;
    QTest::newRow("KV717LM, last attempt, window judges, gives up") << LM << 2 << false << 3 << NoAnswer;
}

// An attempt that runs out during a collection is put off until the window closes. Sending then
// would flush away a reply that is still coming in.
void ExchangeControllerTest::attemptWaitsForOpenWindow()
{
    QFETCH(QString, model);
    QFETCH(int, retransmissionsBefore);
    QFETCH(bool, completes);
    QFETCH(int, sends);
    QFETCH(QString, last);

    const QByteArray reply = ReplyOf(model, DeviceImage(model), 10, 1);
    QVERIFY(Start(model, false));
    for (int i = 0; i < retransmissionsBefore; ++i)
        exchange->AttemptTimerTimer();
    // Five bytes are less than any complete reply, so the window opens and stays open.
    port->deliver(reply.left(5));
    exchange->AttemptTimerTimer();
    // Nothing goes out while the window is open, and the collection is kept.
    QCOMPARE(port->sent.size(), retransmissionsBefore + 1);
    QCOMPARE(exchange->phase(), ExchangeController::Phase::Collecting);
    QCOMPARE(state->RxLength, 5);

    // Completing the reply cancels the postponed attempt. Closing the window on the fragment
    // carries it out: another request, or giving up if that was the last.
    if (completes)
        port->deliver(reply.mid(5));
    else
        exchange->RxTimerTimer();
    QCOMPARE(port->sent.size(), sends);
    QCOMPARE(statuses.last(), last);
    // Over if the reply was completed or no attempt was left; otherwise a further request is out
    // and the exchange goes on.
    QCOMPARE(Finished(), completes || retransmissionsBefore == 2);
    if (completes)
        QCOMPARE(Image(), DeviceImage(model));
}

void ExchangeControllerTest::silentDeviceOfEveryModel_data() { AddEveryModelRows(); }

void ExchangeControllerTest::silentDeviceOfEveryModel()
{
    QFETCH(QString, model);
    QFETCH(bool, write);
    QVERIFY(Start(model, write));
    const QByteArray image = Image();
    const QByteArray request = port->sent.at(0);
    QCOMPARE(request.mid(2, state->ImageSize), image);
    // Everything but CR and LF goes in, the check byte included. A CRC run over data and its own
    // check byte comes out as zero, so no expected value is needed for each model.
    QCOMPARE(Crc8Of(reinterpret_cast<const quint8 *>(request.constData()), int(request.size()) - 2), quint8(0));

    exchange->AttemptTimerTimer();
    exchange->AttemptTimerTimer();
    QVERIFY(exchange->isBusy());
    exchange->AttemptTimerTimer();
    QCOMPARE(port->sent, (QList<QByteArray>{request, request, request}));
    QCOMPARE(statuses, (QStringList{PortOpened, AttemptText(2), AttemptText(3), NoAnswer}));
    QCOMPARE(events, (QStringList{"busy:1", "busy:0", "gaveup", "finished:0"}));
    QVERIFY(!port->isOpen());
    QCOMPARE(exchange->barColor(), BarColor::Red);
    QCOMPARE(state->CurrentDevice, model);
    QCOMPARE(Image(), image);

    // A tick after the end must not start a fourth transmission.
    exchange->AttemptTimerTimer();
    QCOMPARE(port->sent.size(), 3);
}

void ExchangeControllerTest::garbageFromEveryModel_data() { AddEveryModelRows(); }

void ExchangeControllerTest::garbageFromEveryModel()
{
    QFETCH(QString, model);
    QFETCH(bool, write);
    // Settings that differ from the window's, in replies that are each wrong in one way.
    const QByteArray reply = ReplyOf(model, DeviceImage(model), 10, 1);
    // The form this model does not use, so one entry below is well made but in the wrong form.
    const ReplyForm otherForm = Model(model).replyForm == ReplyForm::Long ? ReplyForm::Short : ReplyForm::Long;
    QByteArray noise(reply.size(), Qt::Uninitialized);
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char(i * 37 + 11);
    // The positions are counted from the reply's length, so they fit both forms. The check byte is
    // third from the end, 27 of 30 or 12 of 15, and the middle, 15 or 7, lies inside the image.
    const QList<QByteArray> garbage = {
        Flipped(reply, int(reply.size()) - 3),                  // check byte
        Flipped(reply, int(reply.size()) / 2),                  // image byte
        Replaced(reply, 0, 0x7F),                               // start byte
        Replaced(reply, 1, 0x64),                               // letter
        Replaced(reply, int(reply.size()) - 1, 0x0D),           // line end
        reply.chopped(1),
        reply + '\n',
        QByteArray(1, '\0') + reply,
        reply + reply,
        ReplyInForm(otherForm, DeviceImage(model), 10, 1),
        noise,
    };

    QVERIFY(Start(model, write));
    const QByteArray image = Image();
    for (int transmission = 1; transmission <= 3; ++transmission) {
        for (const QByteArray &bytes : garbage) {
            // Some entries are checked on delivery and others wait for the window; closing it
            // where needed leaves each entry judged by itself.
            port->deliver(bytes);
            if (exchange->phase() == ExchangeController::Phase::Collecting)
                exchange->RxTimerTimer();
            // Nothing may carry over, or the end of one entry could join the start of the next
            // into something valid.
            QCOMPARE(state->RxLength, 0);
        }
        // The window may still be open after the last entry, in which case this tick is only noted
        // and the window's end carries it out.
        exchange->AttemptTimerTimer();
        if (exchange->phase() == ExchangeController::Phase::Collecting)
            exchange->RxTimerTimer();
    }

    // Eleven wrong replies in each of three attempts, 33 in all, and still just three requests and
    // one failed end.
    QCOMPARE(port->sent.size(), 3);
    QCOMPARE(events, (QStringList{"busy:1", "busy:0", "gaveup", "finished:0"}));
    QCOMPARE(statuses.last(), NoAnswer);
    QCOMPARE(state->CurrentDevice, model);
    QCOMPARE(Image(), image);
}

void ExchangeControllerTest::modelSwitch_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");

    // Every model that reports a kind, answered by a device of each of them, its own included.
    for (const DeviceModel &current : DeviceCatalogue()) {
        // Crosses every pair of models that have a kind. Models with a negative deviceKind are
        // skipped, as they report none.
        for (const DeviceModel &device : DeviceCatalogue()) {
            if (current.deviceKind >= 0 && device.deviceKind >= 0)
                QTest::addRow("%s reports %d", current.id, device.deviceKind) << current.Id() << device.deviceKind << device.Id();
        }
    }
    QTest::newRow("KV717ZH8 reports 0") << ZH8 << 0 << ZH8;
    // A kind that matches no model leaves the selected one in place, and the image is taken over
    // all the same.
    QTest::newRow("KV717ZH8 reports a kind nobody has") << ZH8 << KindNobodyHas() << ZH8;
    QTest::newRow("KV717ZH8 reports 255") << ZH8 << 255 << ZH8;
    // For ZC8 the kind byte is not used to choose a model: even 10 and 12, which stand for ZH8 and
    // Q2, change nothing.
    QTest::newRow("KV717ZC8 reports 10") << ZC8 << 10 << ZC8;
    QTest::newRow("KV717ZC8 reports 12") << ZC8 << 12 << ZC8;
    // Transmitter replies carry no kind; image byte 0 sits where a kind would.
    QTest::newRow("KV717LD, image byte 0 is 11") << LD << 11 << LD;
    QTest::newRow("KV717LM, image byte 0 is 10") << LM << 10 << LM;
}

void ExchangeControllerTest::modelSwitch()
{
    QFETCH(QString, current);
    QFETCH(int, kind);
    QFETCH(QString, expected);

    const bool longForm = Model(current).replyForm == ReplyForm::Long;
    QByteArray image = DeviceImage(current);
    // Puts the number where a long reply would have its kind. Treating a short reply as a long one
    // would then switch the model.
    if (!longForm)
        image[0] = char(kind);
    QVERIFY(Start(current, false));
    port->deliver(ReplyOf(current, image, kind, 9));
    // Does nothing if the reply has already ended the exchange, since a tick in the idle phase is
    // ignored.
    if (!longForm)
        exchange->RxTimerTimer();

    QCOMPARE(state->CurrentDevice, expected);
    QCOMPARE(state->ImageSize, Model(expected).imageSize);
    QCOMPARE(Image(), image);
    QStringList expectedEvents{"busy:1", "busy:0"};
    // The switch is announced before the image, so a view can change to the new model before it
    // shows the bytes.
    if (expected != current)
        expectedEvents << QStringLiteral("switched:%1").arg(CatalogueIndexOf(expected));
    expectedEvents << "image" << (longForm ? "read:9" : "read:-") << "finished:1";
    QCOMPARE(events, expectedEvents);
}

void ExchangeControllerTest::inspectChangesNothing_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("device");
    // Empty for a reply in the short form, which carries no version; this is distinct from a
    // version of 0.
    QTest::addColumn<std::optional<int>>("version");

    const std::optional<int> none;
    QTest::newRow("the selected model") << ZH8 << ReplyOf(ZH8, DeviceImage(ZH8), 10, 4) << ZH8 << std::optional(4);
    QTest::newRow("a KV717Q8 by its kind") << ZH8 << ReplyOf(Q8, DeviceImage(Q8), 11, 2) << Q8 << std::optional(2);
    QTest::newRow("KV717ZC8 whatever its kind byte") << ZC8 << ReplyOf(ZC8, DeviceImage(ZC8), 11, 1) << ZC8
                                                     << std::optional(1);
    // Inspection accepts a reply in the other form than the selected model's, which a Read rejects
    // as invalid.
    QTest::newRow("a transmitter where a head unit was chosen") << ZH8 << ReplyOf(LD, DeviceImage(LD)) << LD << none;
    QTest::newRow("a KV717ZH8 where a panel was chosen") << ZC8 << ReplyOf(ZH8, DeviceImage(ZH8), 10, 1) << ZH8
                                                         << std::optional(1);
    // The two transmitters answer alike: the one selected is taken.
    QTest::newRow("KV717LM selected, a transmitter answers") << LM << ReplyOf(LD, DeviceImage(LM)) << LM << none;
}

// Inspect() sends the request of a Read but delivers the result through the inspected signal
// alone, leaving the state's model and image untouched.
void ExchangeControllerTest::inspectChangesNothing()
{
    QFETCH(QString, selected);
    QFETCH(QByteArray, reply);
    QFETCH(QString, device);
    QFETCH(std::optional<int>, version);
    QString inspectedModel;
    QByteArray inspectedImage;
    std::optional<int> inspectedVersion;
    connect(exchange.get(), &ExchangeController::inspected, this,
            [&](const QString &modelId, const QByteArray &image, std::optional<int> v) {
                events << QStringLiteral("inspected");
                inspectedModel = modelId;
                inspectedImage = image;
                inspectedVersion = v;
            });
    // These two are recorded only to be missed: the exact event list further down fails if either
    // signal is emitted.
    connect(exchange.get(), &ExchangeController::aboutToReplaceImage, this, [this] { events << "about"; });
    connect(exchange.get(), &ExchangeController::deviceImage, this, [this] { events << "deviceimage"; });

    QVERIFY(LoadDefaultImage(*state, selected));
    const QByteArray before = Image();
    QVERIFY(exchange->Inspect());
    // The request of a Read, after the line was cleared.
    QCOMPARE(port->calls, (QStringList{"open", "flush", "send"}));
    QCOMPARE(port->sent.at(0).left(2), QByteArray("\x7E" "R"));
    QCOMPARE(port->sent.at(0).mid(2, state->ImageSize), before);
    port->deliver(reply);
    // A reply of another length than the selected model's is not recognised on delivery, so the
    // window has to close first.
    if (exchange->isBusy())
        exchange->RxTimerTimer();

    QCOMPARE(events, (QStringList{"busy:1", "busy:0", "inspected", "finished:1"}));
    QCOMPARE(inspectedModel, device);
    QCOMPARE(inspectedImage, DeviceImage(device));
    QCOMPARE(inspectedVersion, version);
    // The closing text is the one a Read shows, with the version if the device gave one.
    QCOMPARE(statuses.last(), exchange::ReadDoneText(version));
    QCOMPARE(exchange->barColor(), BarColor::Green);
    QCOMPARE(state->CurrentDevice, selected);
    QCOMPARE(Image(), before);
    QVERIFY(!port->isOpen());

    // A blink can be ended at once, back to the colour it started from.
    exchange->StopBlink();
    QVERIFY(!exchange->isBlinking());
    QCOMPARE(exchange->barColor(), BarColor::Normal);
}

void ExchangeControllerTest::inspectOfSilentDevice()
{
    QVERIFY(LoadDefaultImage(*state, ZH8));
    QVERIFY(exchange->Inspect());
    exchange->AttemptTimerTimer();
    exchange->AttemptTimerTimer();
    exchange->AttemptTimerTimer();
    QCOMPARE(statuses, (QStringList{PortOpened, AttemptText(2), AttemptText(3), NoAnswer}));
    QCOMPARE(events, (QStringList{"busy:1", "busy:0", "gaveup", "finished:0"}));
    // Whatever waits on the line is discarded before every request.
    QCOMPARE(port->calls, (QStringList{"open", "flush", "send", "flush", "send", "flush", "send", "close"}));
    // The port is opened once and closed once, and the same frame goes out each time.
    QCOMPARE(port->sent, (QList<QByteArray>(3, port->sent.at(0))));
}

void ExchangeControllerTest::writeVerification_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("differing");
    QTest::addColumn<QString>("expected");

    QTest::newRow("KV717ZC8, echo equal") << ZC8 << 0 << QList<int>{} << ZC8;
    // Offsets 0 and 166 are the first and last of the 167 image bytes, so a comparison that misses
    // either end gives a lower count.
    QTest::newRow("KV717ZC8, three bytes differ") << ZC8 << 0 << QList<int>{0, 100, 166} << ZC8;
    QTest::newRow("KV717LD, last byte differs") << LD << 0 << QList<int>{9} << LD;
    QTest::newRow("KV717ZH8, echo equal") << ZH8 << 10 << QList<int>{} << ZH8;
    // The device is another model: the window follows it and shows what it stored.
    QTest::newRow("KV717ZH8 written into a KV717Q8, echo equal") << ZH8 << 11 << QList<int>{} << Q8;
    // The reply names Q2 and two bytes differ as well, so the window must both change its model
    // and take over the echo.
    QTest::newRow("KV717ZH8 written into a KV717Q2, two differ") << ZH8 << 12 << QList<int>{4, 17} << Q2;
}

void ExchangeControllerTest::writeVerification()
{
    QFETCH(QString, model);
    QFETCH(int, kind);
    QFETCH(QList<int>, differing);
    QFETCH(QString, expected);

    QVERIFY(Start(model, true));
    const int size = state->ImageSize;
    // Taken from the frame and not from the state, because the controller may adjust the image
    // before sending and the echo has to match what went out.
    QByteArray echo = port->sent.at(0).mid(2, size);
    // Flipped is sure to change the byte, so the expected count is the number of offsets, provided
    // none is listed twice.
    for (int at : differing)
        echo = Flipped(echo, at);
    port->deliver(ReplyOf(model, echo, kind, 1));
    if (exchange->phase() == ExchangeController::Phase::Collecting)
        exchange->RxTimerTimer();

    const int count = int(differing.size());
    QVERIFY(events.contains(QStringLiteral("verified:%1").arg(count)));
    QVERIFY(!exchange->isBusy());
    QVERIFY(!port->isOpen());
    QCOMPARE(state->CurrentDevice, expected);
    // The event must be there exactly when the replying model is not the selected one.
    QCOMPARE(events.contains(QStringLiteral("switched:%1").arg(CatalogueIndexOf(expected))), expected != model);
    QCOMPARE(Image(), echo);
    // Differences count as failure: finished carries 0 although a valid reply came and the
    // exchange ran to its end.
    QCOMPARE(events.last(), QStringLiteral("finished:%1").arg(int(count == 0)));
    if (count == 0) {
        QCOMPARE(statuses.last(), QStringLiteral("Настройки записаны"));
        QCOMPARE(exchange->barColor(), BarColor::Green);
    } else {
        // The box is shown before the echo is adopted; there is no blink.
        QVERIFY(imageAtVerification != echo);
        QCOMPARE(statuses.last(), QStringLiteral("Принято с ошибками"));
        // After a faulty write the bar keeps its colour, unlike a success, which turns it green,
        // or no answer, which turns it red.
        QVERIFY(colors.isEmpty());
        QVERIFY(!exchange->isBlinking());
        QCOMPARE(exchange::WriteErrorsMessage(count).text,
                 QStringLiteral("Есть ошибки записи в прибор. ( %1 )\r\nпроверьте конфигурацию").arg(count));
        QCOMPARE(exchange::WriteErrorsMessage(count).caption, QStringLiteral("Ошибка"));
    }
}

void ExchangeControllerTest::preWriteCleanup_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("sentByte");

    // The cases come from a shared table that gives one byte before and after. Each is run as a
    // write, since the cleanup belongs to writing.
    for (const PreWriteCleanupCase &c : PreWriteCleanupCases)
        QTest::newRow(c.name) << ModelOf(c.model).Id() << true << c.offset << c.before << c.after;
    // The counterpart: a read sends the byte 0x85 at offset 17 just as it stands.
    QTest::newRow("read leaves loop 7") << ZH8 << false << 17 << 0x85 << 0x85;
}

void ExchangeControllerTest::preWriteCleanup()
{
    QFETCH(QString, model);
    QFETCH(bool, write);
    QFETCH(int, offset);
    QFETCH(int, before);
    QFETCH(int, sentByte);

    QVERIFY(LoadDefaultImage(*state, model));
    // One byte of an otherwise default image is set, so a change in the frame can be traced to it.
    state->Image(offset) = quint8(before);
    QVERIFY(exchange->SendData(write));

    const QByteArray sent = port->sent.at(0);
    const int size = state->ImageSize;
    QCOMPARE(quint8(sent.at(2 + offset)), quint8(sentByte));
    // The cleaned byte must be in the state as well as in the frame, so the window shows what the
    // device was sent.
    QCOMPARE(state->Image(offset), quint8(sentByte));
    // Computed over the two leading bytes and the image as sent. A check byte worked out before
    // the cleanup would no longer match.
    QCOMPARE(Crc8Of(reinterpret_cast<const quint8 *>(sent.constData()), size + 2), quint8(sent.at(size + 2)));
}

void ExchangeControllerTest::portCannotOpen_data()
{
    QTest::addColumn<bool>("write");
    QTest::newRow("read") << false;
    QTest::newRow("write") << true;
}

void ExchangeControllerTest::portCannotOpen()
{
    QFETCH(bool, write);
    port->openSucceeds = false;
    QVERIFY(LoadDefaultImage(*state, ZH8));
    // A value that a write might alter. It must survive the failed attempt, which shows the image
    // is not touched before the port is open.
    state->Image(17) = 0x85;

    QVERIFY(!exchange->SendData(write));
    // There is no "busy:1", no "gaveup" and no "finished": an exchange that could not open its
    // port never began, and the false result says so.
    QCOMPARE(events, QStringList{"openfailed"});
    QVERIFY(statuses.isEmpty());
    // Neither a flush nor a send is tried on a port that did not open.
    QCOMPARE(port->calls, QStringList{"open"});
    QCOMPARE(exchange->phase(), ExchangeController::Phase::Idle);
    QCOMPARE(state->Image(17), quint8(0x85));

    const UserMessage box = exchange::PortOpenFailedMessage();
    QCOMPARE(box.text, QStringLiteral("Невозможно открыть последовательный порт.\r\nВыберите другой порт и попробуйте снова"));
    QCOMPARE(box.caption, QStringLiteral("Ошибка открытия порта"));
    QCOMPARE(box.icon, MessageIcon::Error);
}

void ExchangeControllerTest::portLost_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("waiting") << "waiting";
    QTest::newRow("collecting") << "collecting";
    QTest::newRow("inside send") << "send";
    QTest::newRow("after a retransmission") << "retry";
}

void ExchangeControllerTest::portLost()
{
    QFETCH(QString, when);
    // Loses the port while the controller is still inside its own send call. The script must be in
    // place before Start(), which sends the request.
    if (when == "send")
        port->respond = [this](const QByteArray &) { port->lose(); };
    QVERIFY(Start(ZH8, false));
    // The first two bytes of a reply, enough to open the collection window.
    if (when == "collecting")
        port->deliver("\x7E\x44");
    if (when == "retry")
        exchange->AttemptTimerTimer();
    if (when != "send")
        port->lose();

    // Waits in the event loop, as the end need not come within the call that lost the port.
    QTRY_VERIFY(Finished());
    QCOMPARE(statuses.last(), QStringLiteral("Нет связи, проверьте соединение или тип прибора"));
    // Losing the port ends the exchange as silence does, with the same text and events, and
    // without using up the remaining attempts.
    QCOMPARE(events.mid(events.size() - 3), (QStringList{"busy:0", "gaveup", "finished:0"}));
    QCOMPARE(exchange->phase(), ExchangeController::Phase::Idle);
    QCOMPARE(exchange->barColor(), BarColor::Red);

    const int seen = int(statuses.size());
    port->deliver(ReplyOf(ZH8, DefaultImage(ZH8), 10, 1));
    exchange->AttemptTimerTimer();
    port->lose();
    // Lets anything the second loss may have queued run before the texts are counted.
    QCoreApplication::processEvents();
    QCOMPARE(statuses.size(), seen);
}

void ExchangeControllerTest::blink_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("colours");

    // R3 / G1: start a red blink of 3 steps / a green one of 1; t: one blink step.
    // The colours are those of the bar after each entry.
    QTest::newRow("success") << "G1 t" << "G N";
    // Three steps after the start alternate the bar: red, normal, red, normal. The blink ends on
    // the colour it began from.
    QTest::newRow("no answer") << "R3 t t t" << "R N R N";
    // A new blink returns to the colour shown when it starts. Begun during the red flash, the
    // green one ends on red.
    QTest::newRow("new blink during a red flash keeps the red") << "R3 G1 t" << "R G R";
    // Begun in the pause, when the bar is normal, the same green blink ends on normal.
    QTest::newRow("new blink during the pause") << "R3 t G1 t" << "R N G N";
}

void ExchangeControllerTest::blink()
{
    QFETCH(QString, script);
    QFETCH(QString, colours);

    const QHash<QChar, BarColor> byLetter{{'N', BarColor::Normal}, {'R', BarColor::Red}, {'G', BarColor::Green}};
    const QStringList steps = script.split(' ');
    const QStringList expected = colours.split(' ');
    // Each script entry needs one expected colour; a row with lists of unequal length would
    // otherwise be read past its end.
    QCOMPARE(steps.size(), expected.size());
    for (int i = 0; i < steps.size(); ++i) {
        const QString &step = steps.at(i);
        // "t" is one timer step. Any other entry is a colour letter followed by the number of
        // steps, so "R3" gives red and 3.
        if (step == "t")
            exchange->IndTimerTimer();
        else
            exchange->StartBlink(byLetter.value(step.at(0)), step.mid(1).toInt());
        QCOMPARE(exchange->barColor(), byLetter.value(expected.at(i).at(0)));
    }
    QVERIFY(!exchange->isBlinking());
}

void ExchangeControllerTest::silentDeviceWithRealTimers_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("attempt");
    // Long enough that a timer allowed to round its ticks would come visibly early.
    QTest::newRow("read") << false << 200;
    QTest::newRow("write") << true << 400;
}

void ExchangeControllerTest::silentDeviceWithRealTimers()
{
    QFETCH(bool, write);
    QFETCH(int, attempt);
    // Both directions get their own interval in the same setting, so a write that was paced by the
    // read's 200 ms would resend too early and fail.
    exchange->setTimings({.writeAttempt = 400, .readAttempt = 200, .collect = 20, .blinkStep = 10});
    QList<qint64> sentAt;
    QElapsedTimer clock;
    port->respond = [&](const QByteArray &) { sentAt << clock.elapsed(); };

    // Started before the request, so the times measured cannot come out shorter than the real
    // intervals.
    clock.start();
    QVERIFY(Start(ZC8, write));
    QTRY_VERIFY_WITH_TIMEOUT(Finished(), 5000);
    const qint64 gaveUpAt = clock.elapsed();

    QCOMPARE(port->sent.size(), 3);
    QCOMPARE(port->sent.at(1), port->sent.at(0));
    QCOMPARE(port->sent.at(2), port->sent.at(0));
    // Retransmissions at T and 2T after the press and the give-up at 3T, never earlier.
    QVERIFY2(sentAt.at(1) >= attempt, qPrintable(QString::number(sentAt.at(1))));
    // For a write the second retransmission is due at 800 ms and the give-up at 1200; for a read
    // at 400 and 600.
    QVERIFY2(sentAt.at(2) >= 2 * attempt, qPrintable(QString::number(sentAt.at(2))));
    QVERIFY2(gaveUpAt >= 3 * attempt, qPrintable(QString::number(gaveUpAt)));
    QCOMPARE(statuses, (QStringList{"Порт открыт", "Попытка 2", "Попытка 3",
                                    "Нет связи, проверьте соединение или тип прибора"}));
    QTRY_VERIFY(!exchange->isBlinking());
    // The red blink of three steps: four changes, counting the one that starts it.
    QCOMPARE(colors, (QList<BarColor>{BarColor::Red, BarColor::Normal, BarColor::Red, BarColor::Normal}));
}

void ExchangeControllerTest::blinkStepsWithRealTimer()
{
    // The step as shipped: a coarse timer would let it wander by 5 % either way.
    const int step = ExchangeTimings{}.blinkStep;
    QElapsedTimer clock;
    QList<qint64> changedAt;
    // Connected before the blink starts, so the first time recorded is the start itself and later
    // ones are measured from it.
    connect(exchange.get(), &ExchangeController::barColorChanged, this, [&] { changedAt << clock.elapsed(); });
    clock.start();
    exchange->StartBlink(BarColor::Red, 3);
    QTRY_VERIFY_WITH_TIMEOUT(!exchange->isBlinking(), 5000);
    QCOMPARE(changedAt.size(), 4);
    for (int i = 1; i < changedAt.size(); ++i) {
        // Step i ends i steps after the start: never early, late only by the few
        // milliseconds a busy machine takes to get round to it.
        const qint64 sinceStart = changedAt.at(i) - changedAt.at(0);
        // With a step of 400 ms the third must end between 1200 and 1225 ms. Measuring from the
        // start and not from the step before also shows up drift that adds up.
        QVERIFY2(sinceStart >= i * step && sinceStart <= i * step + 25,
                 qPrintable(QStringLiteral("step %1 ended after %2 ms").arg(i).arg(sinceStart)));
    }
}

void ExchangeControllerTest::incompleteReplyWaitsForCollectionWindow()
{
    // Long enough that a timer allowed to round its ticks could close the window visibly early.
    const int window = 200;
    // Attempts of 5 s keep the attempt timer out of the way; only the 200 ms window can lead to a
    // check.
    exchange->setTimings({.writeAttempt = 5000, .readAttempt = 5000, .collect = window, .blinkStep = 10});
    QElapsedTimer clock;
    qint64 judgedAt = -1;
    // Keeps the time of the first check only, as the window may go on and check again.
    connect(exchange.get(), &ExchangeController::statusText, this, [&](const QString &text) {
        if (text == Checking && judgedAt < 0)
            judgedAt = clock.elapsed();
    });
    QVERIFY(Start(LM, false));
    QCOMPARE(port->sent.at(0).size(), 15);
    clock.start();
    // Fourteen of 15 bytes: never complete, so the early acceptance of a whole reply cannot step
    // in.
    port->deliver(ReplyOf(LM, DeviceImage(LM)).chopped(1));
    QCOMPARE(exchange->phase(), ExchangeController::Phase::Collecting);
    QTRY_VERIFY(judgedAt >= 0);
    // The clock started before the bytes that opened the window: it cannot show less.
    QVERIFY2(judgedAt >= window, qPrintable(QString::number(judgedAt)));
    // The failed check leaves the exchange open with an empty collection, waiting for the next
    // attempt.
    QVERIFY(!Finished());
    QCOMPARE(state->RxLength, 0);
}

void ExchangeControllerTest::garbledReplyThenGoodOneWithRealTimers()
{
    exchange->setTimings({.writeAttempt = 5000, .readAttempt = 60, .collect = 20, .blinkStep = 10});
    const QByteArray good = ReplyOf(ZH8, DeviceImage(ZH8), 10, 4);
    // The first request gets a reply with a wrong check byte, later ones the good reply. The count
    // works because the port has already recorded the frame when it calls the script.
    port->respond = [&](const QByteArray &) {
        const QByteArray answer = port->sent.size() == 1 ? Flipped(good, 27) : good;
        // The device answers once the request is out, from the event loop.
        QTimer::singleShot(0, port.get(), [this, answer] { port->deliver(answer); });
    };
    QVERIFY(Start(ZH8, false));
    QTRY_VERIFY(Finished());
    QCOMPARE(port->sent.size(), 2);
    // The first reply is received and checked but brings no result; after the attempt runs out the
    // second goes the same way and succeeds.
    QCOMPARE(statuses, (QStringList{"Порт открыт", "Данные получены", "Проверка данных", "Попытка 2",
                                    "Данные получены", "Проверка данных", "Настройки прочитаны, версия прибора - 4"}));
    QCOMPARE(Image(), DeviceImage(ZH8));
}

void ExchangeControllerTest::lateRepliesAreWaitedOut()
{
    // A device slower than a read attempt answers both read transmissions; the
    // second answer must not be taken for the echo of the write that follows.
    constexpr int DeviceTakes = 150;
    // The read goes out at about 0 and 100 ms and is answered at about 150 and 250. The first
    // answer completes the read, so the second is still on its way when the write is asked for.
    exchange->setTimings({.writeAttempt = 2000, .readAttempt = 100, .collect = 150, .blinkStep = 10});
    QElapsedTimer clock;
    QList<qint64> sentAt;
    QList<qint64> deliveredAt;
    port->respond = [&](const QByteArray &request) {
        sentAt << clock.elapsed();
        const bool write = request.at(1) == 'W';
        // A write is answered with its own 23 image bytes, a read with the device's settings, so
        // the two answers can be told apart.
        const QByteArray answer = ReplyOf(ZH8, write ? request.mid(2, 23) : DeviceImage(ZH8), 10, 1);
        QTimer::singleShot(DeviceTakes, Qt::PreciseTimer, port.get(), [&, answer] {
            deliveredAt << clock.elapsed();
            port->deliver(answer);
        });
    };
    clock.start();
    QVERIFY(Start(ZH8, false));
    QTRY_VERIFY(Finished());
    QCOMPARE(port->sent.size(), 2);
    QCOMPARE(Image(), DeviceImage(ZH8));

    // Without this, Finished() would still see the read's end and the next wait would return at
    // once.
    events.clear();
    // The device's settings have 3 in byte 0. With 5 in the write, a late read answer taken for
    // the echo would be reported as a difference.
    state->Image(0) = 5;
    // Accepted at once, even though the frame itself goes out later, after the line has been
    // waited out.
    QVERIFY(exchange->SendData(true));
    QTRY_VERIFY(Finished());
    QCOMPARE(events.filter(QStringLiteral("verified:")), QStringList{QStringLiteral("verified:0")});
    // Two reads and a single write: the write did not have to be repeated.
    QCOMPARE(port->sent.size(), 3);
    QCOMPARE(port->sent[2].at(1), 'W');
    // The write went out only after the answer to the second read had come and gone.
    QCOMPARE(deliveredAt.size(), 3);
    QVERIFY2(sentAt[2] > deliveredAt[1], qPrintable(QStringLiteral("write at %1 ms, late read answer at %2 ms")
                                                        .arg(sentAt[2])
                                                        .arg(deliveredAt[1])));
}

void ExchangeControllerTest::collectionWindowOpensOnceWithTheFirstDelivery()
{
    // A window restarted by the second piece would close at 500 ms, not at 300.
    const int window = 300;
    const int secondPieceAt = 200;
    // The attempts are far longer than the window, so no retransmission disturbs the measurement.
    exchange->setTimings({.writeAttempt = 5000, .readAttempt = 5000, .collect = window, .blinkStep = 10});
    const QByteArray reply = ReplyOf(LM, DeviceImage(LM));
    QElapsedTimer clock;
    qint64 judgedAt = -1;
    connect(exchange.get(), &ExchangeController::statusText, this, [&](const QString &text) {
        if (text == Checking && judgedAt < 0)
            judgedAt = clock.elapsed();
    });
    QVERIFY(Start(LM, false));
    clock.start();
    port->deliver(reply.left(5));
    // Five more bytes bring the total to 10 of 15. The reply stays incomplete, and only the window
    // can lead to the check.
    QTimer::singleShot(secondPieceAt, Qt::PreciseTimer, port.get(), [&] { port->deliver(reply.mid(5, 5)); });
    QTRY_VERIFY(judgedAt >= 0);

    // The upper bound of 400 ms leaves room for a busy machine and still excludes the 500 ms of a
    // restarted window.
    QVERIFY2(judgedAt >= window && judgedAt < window + 100, qPrintable(QString::number(judgedAt)));
    QCOMPARE(statuses.count(DataReceived), 1);
    QVERIFY(!Finished());
}

void ExchangeControllerTest::defaultTimings()
{
    // Checks the defaults twice, in the plain struct and in a new controller, so a constructor
    // that set other values would be noticed.
    const ExchangeTimings timings;
    QCOMPARE(timings.writeAttempt, 3000);
    QCOMPARE(timings.readAttempt, 1500);
    QCOMPARE(timings.collect, 600);
    QCOMPARE(timings.blinkStep, 400);
    QCOMPARE(exchange->timings().writeAttempt, 3000);
    QCOMPARE(exchange->timings().readAttempt, 1500);
    QCOMPARE(exchange->timings().collect, 600);
    QCOMPARE(exchange->timings().blinkStep, 400);
}

void ExchangeControllerTest::defaultTimingsRunAsSet_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("interval");
    // The lower bound of the measured time; 380 is 400 less 5 percent.
    QTest::addColumn<int>("earliest");
    // The exchange's timers are precise; the blink's may come up to 5 % early.
    QTest::newRow("read attempt") << "read" << 1500 << 1500;
    QTest::newRow("write attempt") << "write" << 3000 << 3000;
    QTest::newRow("collection window") << "collect" << 600 << 600;
    QTest::newRow("blink step") << "blink" << 400 << 380;
}

void ExchangeControllerTest::defaultTimingsRunAsSet()
{
    QFETCH(QString, what);
    QFETCH(int, interval);
    QFETCH(int, earliest);

    QElapsedTimer clock;
    // Minus one means that nothing has been measured yet, and it is what the wait further down
    // looks at.
    qint64 at = -1;
    if (what == "blink") {
        // The blink starts before the handler is connected, so its opening change to green is not
        // recorded and the first time noted is the end of the step.
        exchange->StartBlink(BarColor::Green, 1);
        clock.start();
        connect(exchange.get(), &ExchangeController::barColorChanged, this, [&] { at = clock.elapsed(); });
    } else if (what == "collect") {
        connect(exchange.get(), &ExchangeController::statusText, this, [&](const QString &text) {
            if (text == Checking)
                at = clock.elapsed();
        });
        QVERIFY(Start(LD, false));
        clock.start();
        // One byte short of a reply, so the check comes from the end of the window and its time is
        // the window's length.
        port->deliver(ReplyOf(LD, DeviceImage(LD)).chopped(1));
    } else {
        // The second frame is the first retransmission, so its time is one full attempt.
        port->respond = [&](const QByteArray &) {
            if (port->sent.size() == 2)
                at = clock.elapsed();
        };
        clock.start();
        QVERIFY(Start(ZH8, what == "write"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(at >= 0, interval + 1000);
    // At most 50 ms late: enough for scheduling, too little for a wrong default to pass.
    QVERIFY2(at >= earliest && at < interval + 50, qPrintable(QString::number(at)));
}

QTEST_GUILESS_MAIN(ExchangeControllerTest)
#include "tst_exchangecontroller.moc"
