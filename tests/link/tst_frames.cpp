/*
 * Checks the frames exchanged with the device: the requests BuildRequest forms and the replies
 * CheckReply accepts or refuses. Everything passes through a ProgramState. BuildRequest leaves its
 * frame in TxFrame and returns the length, while CheckReply judges the first RxLength bytes of
 * RxBuffer for the selected model. Expected bytes and lengths are written out by hand, so the
 * tests do not lean on the code they check, except that Crc8Of also closes the composed replies.
 */
#include "PreWriteCleanupCases.h"

#include "frame/Crc8.h"
#include "link/Frames.h"
#include "model/DeviceCatalogue.h"

#include <QtTest>

using namespace kv717;

namespace {

QByteArray Hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// Each call gives a fresh state, so an image byte changed in one row cannot reach the next. An
// unknown id aborts the whole run instead of failing one row.
ProgramState StateFor(const QString &id)
{
    ProgramState state;
    if (!LoadDefaultImage(state, id))
        qFatal("unknown model in test");
    return state;
}

QByteArray Sent(const ProgramState &state, int length)
{
    return QByteArray(reinterpret_cast<const char *>(state.TxFrame.data()), length);
}

/// A reply of the given form around an image, with its CRC and line end.
QByteArray Reply(const QByteArray &head, const QByteArray &image)
{
    // The CRC covers the head as well as the image and is taken before the line end is added. For
    // LD that makes 2 + 10 + 1 + 2 = 15 bytes.
    QByteArray reply = head + image;
    reply.append(char(Crc8Of(reinterpret_cast<const quint8 *>(reply.constData()), int(reply.size()))));
    return reply + "\r\n";
}

// Lengths count the whole frame, CRC and line end included; imageOffset counts from the first byte
// of the reply.
struct FrameLengths {
    int request;
    int reply;
    int imageOffset;
};

/// Each model's frames, written out; a new model does not compile until it has its own.
FrameLengths ExpectedLengths(ModelKey key)
{
    switch (key) {
    case ModelKey::ZC8:
        return {172, 174, 4};
    case ModelKey::ZH8:
    // A 23-byte image gives a request of 2 + 23 + 3 = 28 bytes and a reply of 4 + 23 + 3 = 30,
    // since the long reply head has two bytes more.
    case ModelKey::Q8:
    case ModelKey::Q2:
        return {28, 30, 4};
    case ModelKey::LD:
    case ModelKey::LM:
        return {15, 15, 2};
    }
    Q_UNREACHABLE();
}

// The id must be in the catalogue, because the result of FindModel is used without a test.
QByteArray DefaultImage(const QString &id)
{
    const auto image = FindModel(id)->defaultImage;
    return QByteArray(reinterpret_cast<const char *>(image.data()), qsizetype(image.size()));
}

} // namespace

// Qt Test calls a slot ending in _data first, then runs the slot of the same name once for each
// row it added.
class TestFrames : public QObject {
    Q_OBJECT
private slots:
    void workedRequests_data();
    void workedRequests();
    void requestLengths_data();
    void requestLengths();
    void readRequestCarriesTheCurrentImage();
    void preWriteCleanup_data();
    void preWriteCleanup();
    void checkReply_data();
    void checkReply();
    void checkReplyRejectsImpossibleLengths();
};

void TestFrames::workedRequests_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("write");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("LD read") << "KV717LD" << false << Hex("7E 52 08 05 2D 00 01 00 00 00 00 00 42 0D 0A");
    // Only the letter differs from the read above, W (57) for R (52), and with it the CRC, 68 for
    // 42.
    QTest::newRow("LD write") << "KV717LD" << true << Hex("7E 57 08 05 2D 00 01 00 00 00 00 00 68 0D 0A");
    QTest::newRow("ZH8 read") << "KV717ZH8" << false
                              << Hex("7E 52 08 05 2D 00 07 17 13 06 15 06 15 05 14 05 14 02 0F 83 04 83 04 00 00 22 0D 0A");
}

void TestFrames::workedRequests()
{
    QFETCH(QString, model);
    QFETCH(bool, write);
    QFETCH(QByteArray, frame);
    ProgramState state = StateFor(model);
    const int length = BuildRequest(state, write);
    QCOMPARE(length, frame.size());
    QCOMPARE(Sent(state, length), frame);
}

void TestFrames::requestLengths_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("request");
    QTest::addColumn<int>("reply");
    QTest::addColumn<int>("imageOffset");
    for (const DeviceModel &model : DeviceCatalogue()) {
        const FrameLengths lengths = ExpectedLengths(model.key);
        QTest::newRow(model.id) << model.Id() << lengths.request << lengths.reply << lengths.imageOffset;
    }
}

void TestFrames::requestLengths()
{
    QFETCH(QString, model);
    QFETCH(int, request);
    QFETCH(int, reply);
    QFETCH(int, imageOffset);
    ProgramState state = StateFor(model);
    // The filler makes a byte written just past the frame visible. The default image is loaded
    // again afterwards, so the request is built from it whatever the fill overwrote.
    state.TxFrame.fill(0x55);
    LoadDefaultImage(state, model);
    QCOMPARE(BuildRequest(state, true), request);
    QCOMPARE(state.TxFrame[request - 2], quint8(0x0D));
    QCOMPARE(state.TxFrame[request - 1], quint8(0x0A));
    QCOMPARE(state.TxFrame[request], quint8(0x55));  // nothing behind the frame
    // Running the CRC over the data and its own check byte leaves 0. Only the two line end bytes
    // stay out: 13 of 15 bytes for LD.
    QCOMPARE(Crc8Of(state.TxFrame.data(), request - 2), quint8(0));
    QCOMPARE(ReplyLength(*state.Model()), reply);
    QCOMPARE(ReplyImageOffset(*state.Model()), imageOffset);
}

void TestFrames::readRequestCarriesTheCurrentImage()
{
    ProgramState state = StateFor(QStringLiteral("KV717ZH8"));
    state.Image(17) = 0x85;  // not cleaned up for a read
    BuildRequest(state, false);
    QCOMPARE(state.TxFrame[1], quint8('R'));
    QCOMPARE(state.TxFrame[2 + 17], quint8(0x85));
    // 0x22 is the check byte of the default ZH8 read request above, where image byte 17 is 0x83.
    // Another value here shows that the CRC follows the changed image.
    QVERIFY(state.TxFrame[25] != 0x22);
    QCOMPARE(Crc8Of(state.TxFrame.data(), 26), quint8(0));
}

void TestFrames::preWriteCleanup_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    for (const test::PreWriteCleanupCase &c : test::PreWriteCleanupCases)
        QTest::newRow(c.name) << ModelOf(c.model).Id() << c.offset << c.before << c.after;
}

void TestFrames::preWriteCleanup()
{
    QFETCH(QString, model);
    QFETCH(int, offset);
    QFETCH(int, before);
    QFETCH(int, after);
    ProgramState state = StateFor(model);
    state.Image(offset) = quint8(before);
    const int length = BuildRequest(state, true);
    // The cleanup must show in the state's image, not only in the frame sent. The CRC has to match
    // the cleaned bytes, so it must be taken after the cleanup.
    QCOMPARE(int(state.Image(offset)), after);
    QCOMPARE(Crc8Of(state.TxFrame.data(), length - 2), quint8(0));
}

void TestFrames::checkReply_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("valid");

    const QByteArray ld = DefaultImage(QStringLiteral("KV717LD"));
    const QByteArray zh8 = DefaultImage(QStringLiteral("KV717ZH8"));
    const QByteArray zc8 = DefaultImage(QStringLiteral("KV717ZC8"));
    const QByteArray shortHead("\x7e\x44", 2);
    const QByteArray longHead("\x7e\x44\x0a\x01", 4);

    // Known-good replies first.
    QTest::newRow("LD worked short reply") << "KV717LD" << Hex("7E 44 08 05 2D 00 01 00 00 00 00 00 64 0D 0A") << true;
    QTest::newRow("ZH8 worked long reply")
        << "KV717ZH8" << Hex("7E 44 0A 01 08 05 2D 00 07 17 13 06 15 06 15 05 14 05 14 02 0F 83 04 83 04 00 00 57 0D 0A")
        << true;
    QTest::newRow("LM takes the short form") << "KV717LM" << Reply(shortHead, ld) << true;
    QTest::newRow("ZC8 long reply") << "KV717ZC8" << Reply(longHead, zc8) << true;
    // The explicit length is needed because the head contains a zero byte, at which a plain C
    // string would end after two bytes.
    QTest::newRow("kind 0 not tested") << "KV717Q8" << Reply(QByteArray("\x7e\x44\x00\x07", 4), zh8) << true;
    QTest::newRow("kind 13 not tested") << "KV717Q2" << Reply(QByteArray("\x7e\x44\x0d\x07", 4), zh8) << true;
    QTest::newRow("kind 255 not tested") << "KV717ZH8" << Reply(QByteArray("\x7e\x44\xff\x07", 4), zh8) << true;

    // Reply computes a matching CRC for the wrong head, so this row and the next can only be
    // refused for the head itself.
    QTest::newRow("letter 0x64") << "KV717LD" << Reply(QByteArray("\x7e\x64", 2), ld) << false;
    QTest::newRow("start byte wrong") << "KV717LD" << Reply(QByteArray("\x7f\x44", 2), ld) << false;
    QByteArray swappedEnd = Reply(shortHead, ld);
    // Bytes 13 and 14 end the 15-byte reply; the CRC at 12 stays right.
    swappedEnd[13] = 0x0A;
    swappedEnd[14] = 0x0D;
    QTest::newRow("line end swapped") << "KV717LD" << swappedEnd << false;
    QByteArray badCrc = Reply(longHead, zh8);
    // Byte 27 is the check byte of a 30-byte reply, just before the line end.
    badCrc[27] = char(badCrc[27] ^ 1);
    QTest::newRow("CRC wrong") << "KV717ZH8" << badCrc << false;
    QByteArray flipped = Reply(longHead, zh8);
    flipped[10] = char(flipped[10] ^ 0x10);
    QTest::newRow("image byte flipped") << "KV717ZH8" << flipped << false;
    // The CRC is right here too, but the form gives 4 + 10 + 3 = 17 bytes where LD needs 15.
    QTest::newRow("long reply for a transmitter") << "KV717LD" << Reply(longHead, ld) << false;
    QTest::newRow("short reply for a 23-byte model") << "KV717ZH8" << Reply(shortHead, zh8) << false;
    QTest::newRow("ZC8 device while ZH8 selected") << "KV717ZH8" << Reply(longHead, zc8) << false;
    QTest::newRow("ZH8 device while ZC8 selected") << "KV717ZC8" << Reply(longHead, zh8) << false;
    QTest::newRow("ZC8 one byte more") << "KV717ZC8" << Reply(longHead, zc8) + 'x' << false;
    QTest::newRow("ZC8 one byte less") << "KV717ZC8" << Reply(longHead, zc8).chopped(1) << false;
    // Dropping the last byte keeps the total at 15, so the length alone cannot give the shift
    // away.
    QTest::newRow("stray byte before") << "KV717LD" << QByteArray(1, 0x00) + Reply(shortHead, ld).chopped(1) << false;
    QTest::newRow("two frames") << "KV717LD" << Reply(shortHead, ld) + Reply(shortHead, ld) << false;
    QTest::newRow("nothing") << "KV717LD" << QByteArray() << false;
}

void TestFrames::checkReply()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, reply);
    QFETCH(bool, valid);
    ProgramState state = StateFor(model);
    // std::copy does not check the size of its target, so a reply longer than the buffer has to
    // stop the test here.
    QVERIFY(reply.size() <= int(state.RxBuffer.size()));
    std::copy(reply.begin(), reply.end(), state.RxBuffer.begin());
    state.RxLength = int(reply.size());
    QCOMPARE(CheckReply(state), valid);
}

void TestFrames::checkReplyRejectsImpossibleLengths()
{
    ProgramState state = StateFor(QStringLiteral("KV717ZC8"));
    state.RxLength = -1;
    QVERIFY(!CheckReply(state));
    state.RxLength = 202;
    QVERIFY(!CheckReply(state));
    state.CurrentDevice.clear();  // no model selected
    // This is the length of a ZC8 reply, so unlike the two lengths before it is a possible one;
    // what is missing is the model.
    state.RxLength = 174;
    QVERIFY(!CheckReply(state));
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestFrames)
#include "tst_frames.moc"
