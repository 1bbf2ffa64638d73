// The prober on pseudo-terminals: simulated devices of every model, three at
// once, a silent line that records what it is asked, and ports that do not open.

#include "ExchangeTestData.h"
#include "SerialSimProcess.h"

#include "link/DeviceProber.h"
#include "link/QtSerialPortAdapter.h"
#include "model/DeviceCatalogue.h"
#include "sim/PseudoTerminal.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kv717;
using namespace kv717::test;

namespace {

/// Short enough for tests; a simulator answers at once.
constexpr ProbeTimings Quick{.answer = 300, .pause = 30};

/// Probes ports and waits for the results.
QList<ProbeResult> Probe(const QStringList &ports, const QString &firstModel, const ProbeTimings &timings = Quick,
                         bool firstFormOnly = false)
{
    DeviceProber prober;
    prober.setTimings(timings);
    QList<ProbeResult> results;
    bool done = false;
    QObject::connect(&prober, &DeviceProber::finished, [&](const QList<ProbeResult> &r) {
        results = r;
        done = true;
    });
    prober.start(ports, firstModel, firstFormOnly);
    // A probing that never ends leaves the results empty, which the callers see.
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        return {};
    return results;
}

} // namespace

class DeviceProberTest : public QObject {
    Q_OBJECT

private slots:
    void findsEveryModel_data();
    void findsEveryModel();
    void quickQuestionsWaitForAWholeReply_data();
    void quickQuestionsWaitForAWholeReply();
    void threeDevicesAtOnce();
    void asksOnlyReadRequestsOfEachForm();
    void portsThatDoNotAnswerOrOpen();
    void cancelEndsAtOnce();
};

void DeviceProberTest::findsEveryModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("first");
    for (const DeviceModel &model : DeviceCatalogue()) {
        // Asked first with its own form, and with another model's form first.
        QTest::addRow("%s, own form first", model.id) << model.Id() << model.Id();
        QTest::addRow("%s, KV717LD first", model.id) << model.Id() << LD;
    }
}

void DeviceProberTest::findsEveryModel()
{
    QFETCH(QString, model);
    QFETCH(QString, first);
    const bool named = ReplyNamesDevice(*FindModel(model));
    QStringList arguments{QStringLiteral("--model"), model};
    if (named)
        arguments << QStringLiteral("--version") << QStringLiteral("7");
    SerialSimProcess sim;
    QVERIFY(sim.start(arguments));
    const QList<ProbeResult> results = Probe({sim.path()}, first);
    QCOMPARE(results.size(), 1);
    const ProbeResult &result = results.first();
    QCOMPARE(result.port, sim.path());
    QCOMPARE(int(result.outcome), int(ProbeResult::Outcome::Found));
    QVERIFY2(result.models.contains(model), qPrintable(result.models.join(u',')));
    // Only the transmitters' reply leaves the model open; the window's choice comes first then.
    QCOMPARE(result.models.size(), named ? 1 : 2);
    if (!named && FindModel(first)->replyForm == ReplyForm::Short)
        QCOMPARE(result.models.first(), first);
    QCOMPARE(result.version, named ? std::optional<int>(7) : std::nullopt);
}

void DeviceProberTest::quickQuestionsWaitForAWholeReply_data()
{
    QTest::addColumn<QString>("model");
    for (const QString &model : {ZC8, ZH8, LD})
        QTest::newRow(qPrintable(model)) << model;
}

void DeviceProberTest::quickQuestionsWaitForAWholeReply()
{
    // At the line's own pace a long reply lasts far past the request's time plus the
    // margin; once begun, it is waited for and its settings are taken.
    QFETCH(QString, model);
    SerialSimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--model"), model, QStringLiteral("--pace")}));
    const QList<ProbeResult> results = Probe({sim.path()}, model, {.answer = 0, .pause = 30, .margin = 60}, true);
    QCOMPARE(results.size(), 1);
    QCOMPARE(int(results.first().outcome), int(ProbeResult::Outcome::Found));
    QCOMPARE(results.first().image, FactoryImage(model));
}

void DeviceProberTest::threeDevicesAtOnce()
{
    SerialSimProcess zc8, q8, lm;
    QVERIFY(zc8.start({QStringLiteral("--model"), ZC8}));
    QVERIFY(q8.start({QStringLiteral("--model"), Q8, QStringLiteral("--version"), QStringLiteral("3")}));
    QVERIFY(lm.start({QStringLiteral("--model"), LM}));
    const QList<ProbeResult> results = Probe({zc8.path(), q8.path(), lm.path()}, ZH8);
    QCOMPARE(results.size(), 3);
    QCOMPARE(results[0].Text(), QStringLiteral("KV717ZC8, version 1"));
    // Asked in the KV717ZH8 form, the expander names itself by its kind.
    QCOMPARE(results[1].Text(), QStringLiteral("KV717Q8, version 3"));
    QCOMPARE(results[2].Text(), QStringLiteral("KV717LD or KV717LM"));
    QCOMPARE(results[2].port, lm.path());
}

void DeviceProberTest::asksOnlyReadRequestsOfEachForm()
{
    PseudoTerminal line;
    QVERIFY(line.open());
    QByteArray asked;
    connect(&line, &PseudoTerminal::received, this, [&](const QByteArray &bytes) { asked += bytes; });
    const QList<ProbeResult> results = Probe({line.slavePath()}, Q2);
    QCOMPARE(int(results.first().outcome), int(ProbeResult::Outcome::NoAnswer));
    QCOMPARE(results.first().Text(), QStringLiteral("no answer"));

    // One read request per reply form, the chosen model's first; never a write.
    QList<int> lengths;
    for (qsizetype at = 0; at < asked.size();) {
        QCOMPARE(quint8(asked[at]), frame::StartByte);
        QCOMPARE(quint8(asked[at + 1]), frame::ReadCommand);
        const qsizetype end = asked.indexOf("\r\n", at);
        QVERIFY(end > at);
        lengths << int(end + 2 - at);
        at = end + 2;
    }
    QCOMPARE(lengths, (QList<int>{frame::RequestLength(23), frame::RequestLength(167), frame::RequestLength(10)}));
}

void DeviceProberTest::portsThatDoNotAnswerOrOpen()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("not-a-port"));
    QFile(file).open(QIODevice::WriteOnly);
    const QString missing = dir.filePath(QStringLiteral("ttyGone"));
    SerialSimProcess silent;
    QVERIFY(silent.start({QStringLiteral("--model"), ZH8, QStringLiteral("--silent")}));
    SerialSimProcess garbled;
    QVERIFY(garbled.start({QStringLiteral("--model"), ZH8, QStringLiteral("--garble"), QStringLiteral("10")}));
    // A port another program holds is skipped with the system's reason, never asked.
    SerialSimProcess held;
    QVERIFY(held.start({QStringLiteral("--model"), ZH8}));
    QtSerialPortAdapter holder;
    holder.setPortName(held.path());
    QVERIFY(holder.open());

    const QList<ProbeResult> results = Probe({missing, file, silent.path(), garbled.path(), held.path()}, ZH8);
    QCOMPARE(results.size(), 5);
    QCOMPARE(int(results[4].outcome), int(ProbeResult::Outcome::NotOpened));
    QVERIFY2(results[4].Text().startsWith(held.path()), qPrintable(results[4].Text()));
    QCOMPARE(int(results[0].outcome), int(ProbeResult::Outcome::NotOpened));
    QVERIFY2(results[0].Text().startsWith(missing), qPrintable(results[0].Text()));
    QCOMPARE(int(results[1].outcome), int(ProbeResult::Outcome::NotOpened));
    QVERIFY(!results[1].reason.isEmpty());
    QCOMPARE(int(results[2].outcome), int(ProbeResult::Outcome::NoAnswer));
    QCOMPARE(int(results[3].outcome), int(ProbeResult::Outcome::NoAnswer));
}

void DeviceProberTest::cancelEndsAtOnce()
{
    PseudoTerminal line;
    QVERIFY(line.open());
    DeviceProber prober;
    prober.setTimings(Quick);
    QList<QList<ProbeResult>> finished;
    connect(&prober, &DeviceProber::finished, this, [&](const QList<ProbeResult> &results) { finished << results; });
    prober.start({line.slavePath()}, ZC8);
    QVERIFY(prober.isRunning());
    prober.cancel();
    QCOMPARE(finished.size(), 1);
    QVERIFY(finished.first().isEmpty());
    QVERIFY(!prober.isRunning());
    // Nothing reported after the cancel.
    QTest::qWait(Quick.answer + 100);
    QCOMPARE(finished.size(), 1);
}

QTEST_GUILESS_MAIN(DeviceProberTest)
#include "tst_deviceprober.moc"
