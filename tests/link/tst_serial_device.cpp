// The simulated device's answers, without a terminal.

#include "frame/Crc8.h"
#include "link/Frames.h"
#include "model/DeviceCatalogue.h"
#include "model/ProgramState.h"
#include "sim/LinePacer.h"
#include "sim/SimulatedDevice.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace kv717;

namespace {

// Builds the request with the program's own BuildRequest, so the simulator is tested against
// frames as the program sends them. The given image overlays the model's default from byte 0; an
// empty one copies nothing and leaves the default in place. Nothing limits the copy, so the image
// must fit the state's image area.
QByteArray Request(const QString &id, bool write, const QByteArray &image = {})
{
    ProgramState state;
    LoadDefaultImage(state, id);
    std::copy(image.begin(), image.end(), state.ConfigImage());
    const int length = BuildRequest(state, write);
    // Makes a deep copy, which is needed because state and its TxFrame end with this call.
    return QByteArray(reinterpret_cast<const char *>(state.TxFrame.data()), length);
}

QByteArray DefaultImage(const DeviceModel &model)
{
    return QByteArray(reinterpret_cast<const char *>(model.defaultImage.data()), qsizetype(model.defaultImage.size()));
}

bool ReplyIsValid(const QByteArray &reply, const DeviceModel &model)
{
    return CheckReply(reinterpret_cast<const quint8 *>(reply.constData()), int(reply.size()), model);
}

QByteArray ReplyImage(const QByteArray &reply, const DeviceModel &model)
{
    return reply.mid(ReplyImageOffset(model), model.imageSize);
}

// Compares the common length alone, so a difference in size goes uncounted. Each unequal pair adds
// 1, since != binds tighter than +=.
int Differences(const QByteArray &a, const QByteArray &b)
{
    int count = 0;
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
        count += a[i] != b[i];
    return count;
}

} // namespace

// QTest runs the private slots as test functions. One with a _data partner runs once per row of
// that partner, and QFETCH finds the values by column name.
class TestSerialDevice : public QObject {
    Q_OBJECT
private slots:
    void answersWithKnownBytes_data();
    void answersWithKnownBytes();
    void writeIsStoredAndEchoed_data();
    void writeIsStoredAndEchoed();
    void findsRequestsInTheByteStream_data();
    void findsRequestsInTheByteStream();
    void misbehavesOnRequest();
    void refusesImageOfAnotherSize();
    void pacesAtTheLineRate();
};

void TestSerialDevice::answersWithKnownBytes_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    // Both KV717LD rows expect the same reply: a read (52) and a write (57) are each answered with
    // letter 44 and the stored image, here equal to the one sent, so the CRC is 64 both times.
    QTest::newRow("KV717LD read") << "KV717LD" << 0
        << QByteArray::fromHex("7E52 08052D00 0100000000 00 42 0D0A")
        << QByteArray::fromHex("7E44 08052D00 0100000000 00 64 0D0A");
    QTest::newRow("KV717LD write") << "KV717LD" << 0
        << QByteArray::fromHex("7E57 08052D00 0100000000 00 68 0D0A")
        << QByteArray::fromHex("7E44 08052D00 0100000000 00 64 0D0A");
    // The long form puts two bytes between the letter and the image: 0A for kind 10 and 01 for
    // version 1.
    QTest::newRow("KV717ZH8 kind 10 version 1") << "KV717ZH8" << 10
        << QByteArray::fromHex("7E52 08052D00 0717130615061505140514020F83048304 0000 22 0D0A")
        << QByteArray::fromHex("7E44 0A01 08052D00 0717130615061505140514020F83048304 0000 57 0D0A");
}

void TestSerialDevice::answersWithKnownBytes()
{
    QFETCH(QString, model);
    QFETCH(int, kind);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    SimulatedDevice device(*FindModel(model), quint8(kind), 1);
    const QList<Answer> answers = device.receive(request);
    QCOMPARE(answers.size(), 1);
    // The answer names the request's letter, the second byte of the frame.
    QCOMPARE(answers[0].command, quint8(request[1]));
    QCOMPARE(answers[0].reply.toHex(' '), reply.toHex(' '));
}

void TestSerialDevice::writeIsStoredAndEchoed_data()
{
    QTest::addColumn<QString>("model");
    for (const DeviceModel &model : DeviceCatalogue())
        QTest::newRow(model.id) << model.Id();
}

void TestSerialDevice::writeIsStoredAndEchoed()
{
    QFETCH(QString, model);
    const DeviceModel &row = *FindModel(model);
    QByteArray image = DefaultImage(row);
    // The first and the last image byte are changed, so an image shifted or cut by one byte on its
    // way to the device and back would show.
    image[0] = 3;
    image[row.imageSize - 1] = char(0x5A);

    SimulatedDevice device(row, 7, 9);
    const QList<Answer> echo = device.receive(Request(model, true, image));
    QCOMPARE(echo.size(), 1);
    QVERIFY(ReplyIsValid(echo[0].reply, row));
    QCOMPARE(ReplyImage(echo[0].reply, row), image);
    QCOMPARE(device.image(), image);

    // A later read returns what was written, whatever image the read request carries.
    const QList<Answer> read = device.receive(Request(model, false));
    QCOMPARE(read.size(), 1);
    QCOMPARE(ReplyImage(read[0].reply, row), image);
    // The short form has no place for kind and version, so 7 and 9 can be looked up in long
    // replies alone.
    if (row.replyForm == ReplyForm::Long) {
        QCOMPARE(quint8(read[0].reply[frame::LongReplyKind]), quint8(7));
        QCOMPARE(quint8(read[0].reply[frame::LongReplyVersion]), quint8(9));
    }
}

void TestSerialDevice::findsRequestsInTheByteStream_data()
{
    const QByteArray read = Request(QStringLiteral("KV717ZH8"), false);
    QByteArray badCrc = read;
    // The CRC stands third from the end, before CR LF. In this 28-byte frame that is index 25, and
    // flipping the lowest bit turns 22 into 23.
    badCrc[badCrc.size() - 3] = char(badCrc[badCrc.size() - 3] ^ 1);
    QByteArray badCommand = Request(QStringLiteral("KV717ZH8"), false);
    badCommand[1] = 'X';
    // Has to follow the change of letter: the CRC is to match the frame with X, so that the row
    // tests the command and not a stale CRC.
    Crc8(reinterpret_cast<quint8 *>(badCommand.data()), int(badCommand.size()) - 3);

    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<int>("answers");
    QTest::newRow("one request") << QList<QByteArray>{read} << 1;
    QTest::newRow("split byte by byte") << [&] {
        QList<QByteArray> bytes;
        for (char c : read)
            bytes.append(QByteArray(1, c));
        return bytes;
    }() << 1;
    QTest::newRow("two in one chunk") << QList<QByteArray>{read + read} << 2;
    // The noise contains 7E 52, which looks like the start of a read. The device has to look for a
    // start again inside the bytes it already holds, or the real request behind them is lost.
    QTest::newRow("noise with a start byte in front") << QList<QByteArray>{QByteArray::fromHex("007E5241"), read} << 1;
    QTest::newRow("request of a longer model, then a good one")
        << QList<QByteArray>{Request(QStringLiteral("KV717ZC8"), false), read} << 1;
    // A KV717LD request has 15 bytes. A 28-byte candidate starting there swallows the first 13
    // bytes of the good request, which must still be found.
    QTest::newRow("request of a shorter model, then a good one")
        << QList<QByteArray>{Request(QStringLiteral("KV717LD"), false), read} << 1;
    QTest::newRow("wrong CRC") << QList<QByteArray>{badCrc} << 0;
    QTest::newRow("unknown command") << QList<QByteArray>{badCommand} << 0;
    QTest::newRow("incomplete") << QList<QByteArray>{read.left(read.size() - 1)} << 0;
}

void TestSerialDevice::findsRequestsInTheByteStream()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(int, answers);
    const DeviceModel &model = *FindModel(QStringLiteral("KV717ZH8"));
    // One device takes all chunks of a row, so a partly received request has to survive from one
    // receive call to the next.
    SimulatedDevice device(model, 10, 1);
    int count = 0;
    for (const QByteArray &chunk : chunks) {
        for (const Answer &answer : device.receive(chunk)) {
            QVERIFY(ReplyIsValid(answer.reply, model));
            ++count;
        }
    }
    QCOMPARE(count, answers);
}

void TestSerialDevice::misbehavesOnRequest()
{
    const DeviceModel &model = *FindModel(QStringLiteral("KV717Q8"));
    const QByteArray read = Request(model.Id(), false);
    QByteArray image = DefaultImage(model);
    // Marks the image of the write. The last check below, that a silent device keeps its default,
    // tells something only while the default has another value than 99 here.
    image[5] = 99;
    const QByteArray write = Request(model.Id(), true, image);

    SimulatedDevice garbling(model, 11, 1);
    garbling.setMisbehaviour({.garbledReplies = 2});
    QVERIFY(!ReplyIsValid(garbling.receive(read).value(0).reply, model));
    // The size is checked as well because value(0) on an empty list yields a default Answer, whose
    // empty reply must not pass for a garbled one.
    const QByteArray second = garbling.receive(read).value(0).reply;
    QCOMPARE(second.size(), ReplyLength(model));
    QVERIFY(!ReplyIsValid(second, model));
    QVERIFY(ReplyIsValid(garbling.receive(read).value(0).reply, model));

    SimulatedDevice stray(model, 11, 1);
    stray.setMisbehaviour({.strayReplies = 1});
    const QByteArray withStray = stray.receive(read).value(0).reply;
    QCOMPARE(withStray.size(), ReplyLength(model) + 1);
    QVERIFY(ReplyIsValid(withStray.mid(1), model));
    QVERIFY(ReplyIsValid(stray.receive(read).value(0).reply, model));

    SimulatedDevice changing(model, 11, 1);
    changing.setMisbehaviour({.changedOnWrite = 3});
    // The changed image goes out in a valid frame and is also what the device stores, so the echo
    // differs from the request but agrees with later reads.
    const QByteArray echo = changing.receive(write).value(0).reply;
    QVERIFY(ReplyIsValid(echo, model));
    QCOMPARE(Differences(ReplyImage(echo, model), image), 3);
    QCOMPARE(changing.image(), ReplyImage(echo, model));

    SimulatedDevice silent(model, 11, 1);
    silent.setMisbehaviour({.silent = true});
    // Silence still yields one Answer, with an empty reply: the request was recognised, but
    // neither answered nor stored.
    const QList<Answer> none = silent.receive(write);
    QCOMPARE(none.size(), 1);
    QVERIFY(none[0].reply.isEmpty());
    QCOMPARE(silent.image(), DefaultImage(model));
}

void TestSerialDevice::refusesImageOfAnotherSize()
{
    SimulatedDevice device(*FindModel(QStringLiteral("KV717ZC8")), 0, 1);
    // A refused image must leave the old one whole, hence the check for 167 bytes afterwards.
    QVERIFY(!device.setImage(QByteArray(23, 1)));
    QCOMPARE(device.image().size(), 167);
    QVERIFY(device.setImage(QByteArray(167, 1)));
    QCOMPARE(device.image(), QByteArray(167, 1));
}

void TestSerialDevice::pacesAtTheLineRate()
{
    LinePacer direct(false);
    QSignalSpy directSpy(&direct, &LinePacer::released);
    direct.push("abc");
    // Without pacing the bytes are released inside push, before any event loop runs.
    QCOMPARE(directSpy.size(), 1);

    // 96 bytes take 100 ms on the line.
    LinePacer paced(true);
    QByteArray received;
    QElapsedTimer clock;
    qint64 firstMs = -1;
    qint64 lastMs = -1;
    connect(&paced, &LinePacer::released, this, [&](const QByteArray &bytes) {
        if (firstMs < 0)
            firstMs = clock.elapsed();
        received += bytes;
        lastMs = clock.elapsed();
    });
    const QByteArray bytes(96, 'x');
    clock.start();
    // Two pushes in a row must queue up as one stream: 50 and 46 bytes, in order, at 960 bytes per
    // second.
    paced.push(bytes.left(50));
    paced.push(bytes.mid(50));
    QVERIFY(received.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), bytes.size(), 2000);
    QCOMPARE(received, bytes);
    // An early first release together with a late last one shows that the bytes trickle out,
    // rather than arriving in one block after 100 ms. The lower bound of 99 allows for rounding to
    // whole milliseconds; the upper one leaves room for a busy machine.
    QVERIFY2(firstMs < 20, qPrintable(QString::number(firstMs)));
    QVERIFY2(lastMs >= 99 && lastMs < 200, qPrintable(QString::number(lastMs)));
}

QTEST_GUILESS_MAIN(TestSerialDevice)
#include "tst_serial_device.moc"
