// The simulator as a bench where devices are plugged in one after another on one
// line: the schedule's texts, and devices coming and going on a real terminal.

#include "SerialSimProcess.h"

#include "link/Frames.h"
#include "link/QtSerialPortAdapter.h"
#include "model/DeviceCatalogue.h"
#include "model/ProgramState.h"
#include "sim/PlugSchedule.h"

#include <QElapsedTimer>
#include <QTest>

using namespace kv717;
using namespace kv717::test;

namespace {

QByteArray Request(const QString &model, bool write)
{
    ProgramState state;
    LoadDefaultImage(state, model);
    const int length = BuildRequest(state, write);
    return QByteArray(reinterpret_cast<const char *>(state.TxFrame.data()), length);
}

/// Kind and version of one long reply.
struct Seen {
    int kind;
    int version;
    bool operator==(const Seen &) const = default;
};

/// The replies that arrived in bytes, as kind and version; the bytes of an
/// unfinished reply stay.
QList<Seen> TakeReplies(QByteArray &bytes, int replyLength)
{
    QList<Seen> seen;
    while (bytes.size() >= replyLength) {
        seen << Seen{quint8(bytes[2]), quint8(bytes[3])};
        bytes.remove(0, replyLength);
    }
    return seen;
}

} // namespace

class TestSerialReplug : public QObject {
    Q_OBJECT
private slots:
    void readsSchedules_data();
    void readsSchedules();
    void readsDeviceLists_data();
    void readsDeviceLists();
    void devicesComeAndGo();
};

void TestSerialReplug::readsSchedules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("onMs");
    QTest::addColumn<int>("offMs");
    QTest::newRow("seconds") << "2.0,1.0" << 2000 << 1000;
    QTest::newRow("fractions, blanks") << " 0.25 , 1.5" << 250 << 1500;
    QTest::newRow("an hour") << "3600,1" << 3'600'000 << 1000;
    QTest::newRow("zero") << "0,1" << -1 << -1;
    QTest::newRow("negative") << "1,-1" << -1 << -1;
    QTest::newRow("one time") << "2.0" << -1 << -1;
    QTest::newRow("three times") << "1,1,1" << -1 << -1;
    QTest::newRow("words") << "two,one" << -1 << -1;
    QTest::newRow("over an hour") << "3601,1" << -1 << -1;
    QTest::newRow("not a number") << "nan,1" << -1 << -1;
}

void TestSerialReplug::readsSchedules()
{
    QFETCH(QString, text);
    QFETCH(int, onMs);
    QFETCH(int, offMs);
    const auto times = ParseReplugTimes(text);
    QCOMPARE(times.has_value(), onMs >= 0);
    if (times)
        QCOMPARE(*times, (QPair<int, int>(onMs, offMs)));
}

void TestSerialReplug::readsDeviceLists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("models");  // "!" after a model: silent on write; empty: refused
    QTest::newRow("one") << "KV717LD" << QStringList{"KV717LD"};
    QTest::newRow("faults and case") << "kv717ld,KV717ZH8:silent-on-write, KV717LM"
                                     << QStringList{"KV717LD", "KV717ZH8!", "KV717LM"};
    QTest::newRow("unknown model") << "KV717LD,KV717XX" << QStringList{};
    QTest::newRow("unknown fault") << "KV717LD:garble" << QStringList{};
    QTest::newRow("two faults") << "KV717LD:silent-on-write:silent-on-write" << QStringList{};
    QTest::newRow("empty entry") << "KV717LD,,KV717LD" << QStringList{};
}

void TestSerialReplug::readsDeviceLists()
{
    QFETCH(QString, text);
    QFETCH(QStringList, models);
    const auto devices = ParsePluggedDevices(text);
    QCOMPARE(devices.has_value(), !models.isEmpty());
    if (!devices)
        return;
    QStringList read;
    for (const PluggedDevice &device : *devices)
        read << device.model->Id() + QLatin1String(device.silentOnWrite ? "!" : "");
    QCOMPARE(read, models);
}

void TestSerialReplug::devicesComeAndGo()
{
    const DeviceModel &zh8 = *FindModelByName(QStringLiteral("KV717ZH8"));
    const DeviceModel &q8 = *FindModelByName(QStringLiteral("KV717Q8"));
    SerialSimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--model"), zh8.Id(), QStringLiteral("--version"), QStringLiteral("4"),
                       QStringLiteral("--replug"), QStringLiteral("0.8,0.6"), QStringLiteral("--next"),
                       q8.Id() + QStringLiteral(":silent-on-write")}));
    QtSerialPortAdapter port;
    port.setPortName(sim.path());
    QByteArray received;
    QObject::connect(&port, &SerialPort::dataReceived, [&](const QByteArray &bytes) { received += bytes; });
    QVERIFY(port.open());

    // A read every 100 ms for three devices' turns; a write to the second device
    // as soon as it answers, which it stores without an echo.
    const int replyLength = frame::RequestLength(zh8.imageSize) + 2;
    const QByteArray read = Request(zh8.Id(), false);
    QList<Seen> seen;
    QList<int> unansweredRuns{0};
    bool wroteToSecond = false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3400) {
        port.send(read);
        QTest::qWait(100);
        const QList<Seen> replies = TakeReplies(received, replyLength);
        if (replies.isEmpty()) {
            ++unansweredRuns.back();
            continue;
        }
        if (unansweredRuns.back() != 0)
            unansweredRuns << 0;
        for (const Seen &reply : replies) {
            if (seen.isEmpty() || !(seen.back() == reply))
                seen << reply;
        }
        if (seen.back().version == 5 && !wroteToSecond) {
            wroteToSecond = true;
            QTest::qWait(150);  // a read's reply still on its way lands first
            TakeReplies(received, replyLength);
            port.send(Request(zh8.Id(), true));
            QTest::qWait(250);
            QCOMPARE(received.size(), 0);
        }
    }
    QVERIFY(wroteToSecond);
    // The Q8 answers the ZH8's request: both are 8-loop devices with an image of one size.
    QCOMPARE(seen, (QList<Seen>{{zh8.deviceKind, 4}, {q8.deviceKind, 5}, {zh8.deviceKind, 6}}));
    // Between two devices the line stays silent for several requests.
    unansweredRuns.removeAll(0);
    QVERIFY2(unansweredRuns.size() >= 2, qPrintable(QString::number(unansweredRuns.size())));
    for (int i = 0; i < 2; ++i)
        QVERIFY2(unansweredRuns[i] >= 3, qPrintable(QString::number(unansweredRuns[i])));
}

QTEST_GUILESS_MAIN(TestSerialReplug)
#include "tst_serial_replug.moc"
