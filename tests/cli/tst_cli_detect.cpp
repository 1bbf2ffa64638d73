// detect through the real binary against simulated devices on pseudo-terminals,
// as an installer with three devices on three ports would run it.

#include "CliTestSupport.h"
#include "SerialSimProcess.h"

#include <QTest>

using namespace kv717::test;

class CliDetectTest : public QObject {
    Q_OBJECT

private slots:
    void threeDevicesAndPortsWithout();
    void noDevice();
    void unknownModel();
};

void CliDetectTest::threeDevicesAndPortsWithout()
{
    SerialSimProcess zc8, q8, lm, silent;
    QVERIFY(zc8.start({QStringLiteral("--model"), QStringLiteral("KV717ZC8")}));
    QVERIFY(q8.start({QStringLiteral("--model"), QStringLiteral("KV717Q8"), QStringLiteral("--version"), QStringLiteral("3")}));
    QVERIFY(lm.start({QStringLiteral("--model"), QStringLiteral("KV717LM")}));
    QVERIFY(silent.start({QStringLiteral("--model"), QStringLiteral("KV717ZH8"), QStringLiteral("--silent")}));
    const CliRun run = Cli({"detect", "--model", "kv717lm", "--port", zc8.path(), "--port", q8.path(), "--port", lm.path(),
                            "--port", silent.path(), "--port", "/dev/ttyGone"});
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], zc8.path() + QStringLiteral("\tKV717ZC8, version 1"));
    QCOMPARE(lines[1], q8.path() + QStringLiteral("\tKV717Q8, version 3"));
    // The transmitter asked for first is named first; the reply cannot tell the two apart.
    QCOMPARE(lines[2], lm.path() + QStringLiteral("\tKV717LM or KV717LD"));
    QCOMPARE(lines[3], silent.path() + QStringLiteral("\tno answer"));
    QVERIFY2(lines[4].startsWith(QStringLiteral("/dev/ttyGone\t/dev/ttyGone: ")), qPrintable(lines[4]));
}

void CliDetectTest::noDevice()
{
    SerialSimProcess silent;
    QVERIFY(silent.start({QStringLiteral("--model"), QStringLiteral("KV717ZC8"), QStringLiteral("--silent")}));
    const CliRun run = Cli({"detect", "--port", silent.path()});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(QString::fromUtf8(run.out), silent.path() + QStringLiteral("\tno answer\n"));
}

void CliDetectTest::unknownModel()
{
    const CliRun run = Cli({"detect", "--model", "KV999", "--port", "/dev/null"});
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.errText().contains(QStringLiteral("Unknown model: KV999")));
}

QTEST_GUILESS_MAIN(CliDetectTest)
#include "tst_cli_detect.moc"
