// detect through the real binary against simulated devices on pseudo-terminals,
// as an installer with three devices on three ports would run it.

#include "CliTestSupport.h"
#include "SerialSimProcess.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace kv717::test;

// Each test starts its own simulators and shares nothing with the others. The exit codes checked
// are 0 when devices were recognised, even with failing ports among them, 1 when no port gave a
// known model, and 2 for a model name that is refused.
class CliDetectTest : public QObject {
    Q_OBJECT

private slots:
    void threeDevicesAndPortsWithout();
    void noDevice();
    void unknownKind();
    void portsThatDoNotOpen_data();
    void portsThatDoNotOpen();
    void unknownModel();
};

void CliDetectTest::threeDevicesAndPortsWithout()
{
    // Four processes, each with its own port. The path is read only after start() has succeeded,
    // since the command line is built from it.
    SerialSimProcess zc8, q8, lm, silent;
    QVERIFY(zc8.start({QStringLiteral("--model"), QStringLiteral("KV717ZC8")}));
    QVERIFY(q8.start({QStringLiteral("--model"), QStringLiteral("KV717Q8"), QStringLiteral("--version"), QStringLiteral("3")}));
    QVERIFY(lm.start({QStringLiteral("--model"), QStringLiteral("KV717LM")}));
    QVERIFY(silent.start({QStringLiteral("--model"), QStringLiteral("KV717ZH8"), QStringLiteral("--silent")}));
    // The model is given in small letters on purpose, yet the answer spells it KV717LM.
    const CliRun run = Cli({"detect", "--model", "kv717lm", "--port", zc8.path(), "--port", q8.path(), "--port", lm.path(),
                            "--port", silent.path(), "--port", "/dev/ttyGone"});
    QCOMPARE(run.exitCode, 0);
    // The lines are checked by index, so the report must keep the order of the --port options.
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], zc8.path() + QStringLiteral("\tKV717ZC8, version 1"));
    QCOMPARE(lines[1], q8.path() + QStringLiteral("\tKV717Q8, version 3"));
    // The transmitter asked for first is named first; the reply cannot tell the two apart.
    QCOMPARE(lines[2], lm.path() + QStringLiteral("\tKV717LM or KV717LD"));
    QCOMPARE(lines[3], silent.path() + QStringLiteral("\tno answer"));
    // The port that fails has a line of its own and leaves the exit code at 0.
    QCOMPARE(lines[4], QStringLiteral("/dev/ttyGone\t/dev/ttyGone: no such port"));
}

void CliDetectTest::noDevice()
{
    SerialSimProcess silent;
    QVERIFY(silent.start({QStringLiteral("--model"), QStringLiteral("KV717ZC8"), QStringLiteral("--silent")}));
    const CliRun run = Cli({"detect", "--port", silent.path()});
    QCOMPARE(run.exitCode, 1);
    // A silent port is still reported on stdout; only the exit code says that nothing was found.
    QCOMPARE(QString::fromUtf8(run.out), silent.path() + QStringLiteral("\tno answer\n"));
}

void CliDetectTest::unknownKind()
{
    // Of the head unit's form, but no model of the catalogue reports this kind.
    SerialSimProcess odd;
    QVERIFY(odd.start({QStringLiteral("--model"), QStringLiteral("KV717ZH8"), QStringLiteral("--kind"), QStringLiteral("99"),
                       QStringLiteral("--version"), QStringLiteral("4")}));
    const CliRun run = Cli({"detect", "--model", "KV717ZH8", "--port", odd.path()});
    // The device did answer, and its kind and version are printed, but without a known model the
    // run counts as finding nothing.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(QString::fromUtf8(run.out), odd.path() + QStringLiteral("\tunknown kind 99, version 4\n"));
}

void CliDetectTest::portsThatDoNotOpen_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << true << "a folder, not a serial port";
    QTest::newRow("a regular file") << false << "a regular file, not a serial port";
}

void CliDetectTest::portsThatDoNotOpen()
{
    QFETCH(bool, folder);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // The folder is new for each row, so the same name can be a folder in one and a file in the
    // next. The name looks like a serial port's, so the refusal has to come from what the path is.
    const QString path = dir.filePath(QStringLiteral("ttyUSB0"));
    if (folder)
        QVERIFY(QDir().mkdir(path));
    else
        WriteAll(path, {});
    const CliRun run = Cli({"detect", "--port", path});
    QCOMPARE(run.exitCode, 1);
    // The reasons are English as the rest of the line.
    QCOMPARE(QString::fromUtf8(run.out), path + QLatin1Char('\t') + path + QStringLiteral(": ") + reason + QLatin1Char('\n'));
}

void CliDetectTest::unknownModel()
{
    const CliRun run = Cli({"detect", "--model", "KV999", "--port", "/dev/null"});
    // A usage error, told apart from exit code 1, which a port without a device gives.
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.errText().contains(QStringLiteral("Unknown model: KV999")));
}

QTEST_GUILESS_MAIN(CliDetectTest)
#include "tst_cli_detect.moc"
