// progkv717-cli read and write end to end, against progkv717-sim on a pseudo-terminal.

#include "CliTestSupport.h"
#include "GoldenFiles.h"
#include "SerialSimProcess.h"

#include "documents/ConfigFile.h"
#include "journal/Journal.h"
#include "link/ExchangeTexts.h"
#include "link/Frames.h"
#include "link/SerialPortList.h"
#include "model/DeviceCatalogue.h"
#include "model/ImageLayout.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

using namespace kv717;
using namespace kv717::test;

namespace {

/// stderr split into the trace lines ("seconds direction hex") and everything else.
struct Output {
    QStringList lines;
    // Runs parallel to sent: sentAt[i] is the time in seconds of the frame in sent[i]. The tests
    // take differences between entries, so where the clock starts does not matter.
    QList<double> sentAt;
    QStringList sent;
    QString received;  // every delivery, joined
};

// Sorts stderr so that a test can compare the messages exactly whether or not --trace was given.
// Text that is not a well-formed trace line stays in lines, so unexpected output breaks those
// comparisons.
Output Split(const QString &err)
{
    // Anchored at both ends, with three decimals and upper-case hex required. " 1.503 sent 7E 52"
    // gives the time 1.503 and the frame "7E 52"; a message that merely mentions a frame does not
    // match.
    static const QRegularExpression traceLine(QStringLiteral("^ *(\\d+\\.\\d{3}) (sent|received) +([0-9A-F ]+)$"));
    Output output;
    for (const QString &line : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = traceLine.match(line);
        if (!match.hasMatch()) {
            output.lines << line;
        } else if (match.captured(2) == QLatin1String("sent")) {
            output.sentAt << match.captured(1).toDouble();
            output.sent << match.captured(3);
        } else {
            // A serial reply may arrive in several pieces, cut differently on each run. Joined
            // with a blank they give the same text as a reply that came whole.
            output.received += (output.received.isEmpty() ? QString() : QStringLiteral(" ")) + match.captured(3);
        }
    }
    return output;
}

/// What the simulator is told of a version and what a read then reports: only a
/// long reply carries the version.
struct VersionedRead {
    QStringList simArguments;
    QString result;
};

// Version 200 is asked for because the simulator otherwise reports 1, as other tests here show;
// seeing 200 proves the number came from the reply. A short reply gets no --version and its
// message names none.
VersionedRead ReadAtVersion200(ReplyForm form)
{
    switch (form) {
    case ReplyForm::Long:
        return {{"--version", "200"}, QStringLiteral("Настройки прочитаны, версия прибора - 200")};
    case ReplyForm::Short:
        return {{}, QStringLiteral("Настройки прочитаны.")};
    }
    // The switch has no default, so a compiler can warn when ReplyForm gains a value. Such a value
    // needs a case above, as reaching this line is undefined behaviour.
    Q_UNREACHABLE();
}

// Objects at namespace scope in one source file are initialised from top to bottom.
// ReadBeforeWrite copies these strings, so it has to stay below them. It also assumes a device
// that reports version 1, which a model with a short reply does not.
const QString PortOpened = exchange::PortOpenedText();
const QString Received = exchange::DataReceivedText();
const QString Checking = exchange::CheckingText();
const QString ReadFirst = exchange::ReadBeforeWriteText();
/// What a write prints while it reads the device first.
const QStringList ReadBeforeWrite{ReadFirst, PortOpened, Received, Checking, exchange::ReadDoneText(1)};

} // namespace

// Most tests start the simulator in some mode, run the binary on sim.path(), then check the exit
// code, stderr through Split(), the settings file and sometimes the journal. init() stops the
// simulator and removes the file before each test and data row. The journal is not cleared there,
// so a test that counts entries first removes its folder, which must happen before the binary
// runs.
class TestCliDevice : public QObject {
    Q_OBJECT
private slots:
    void init();
    void readIntoFile_data();
    void readIntoFile();
    void readWithNowhereToSaveAsksNothing_data();
    void readWithNowhereToSaveAsksNothing();
    void readFollowsTheDeviceModel();
    void deviceHoldsTheFileItStartedWith();
    void writeVerifiesTheEcho_data();
    void writeVerifiesTheEcho();
    void writeOfRefusedFileSendsNothing();
    void writeToAnotherModelWritesNothing_data();
    void writeToAnotherModelWritesNothing();
    void writeToSilentDeviceWritesNothing();
    void writeWhoseEchoIsLostLeavesTheDeviceInDoubt();
    void portPathAnywhere();
    void silentDeviceLeavesTheFileAlone();
    void portThatDoesNotOpen_data();
    void portThatDoesNotOpen();
    void verifyComparesWithTheDevice_data();
    void verifyComparesWithTheDevice();
    void verifyWithoutAnswer();
    void journalKeepsWhatDeviceHolds();
    void writeKeepsTheFilesCardInTheJournal();
    void unwritableJournalStopsNothing();
    void unwritableJournalStopsTheWrite();

private:
    QTemporaryDir dir;
    QString file;
    SerialSimProcess sim;
};

// Also runs before the first test, when no simulator has been started, so stop() has to accept
// that. Other files in dir stay from row to row.
void TestCliDevice::init()
{
    QVERIFY(dir.isValid());
    file = dir.filePath(QStringLiteral("device.cf8"));
    QFile::remove(file);
    sim.stop();
}

void TestCliDevice::readIntoFile_data()
{
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("request");  // empty: read without --trace
    QTest::addColumn<QString>("reply");

    // The reply has "0A 01" after "7E 44", which the file's frame does not keep. The closing byte
    // differs accordingly, 57 in the reply and 55 in the file, and the final 0D 0A is not stored.
    // The short reply in the next row is stored as it came, less 0D 0A.
    QTest::newRow("ZH8, long reply, traced")
        << QStringList{"--model", "KV717ZH8"} << "KV717ZH8"
        << Header("KV717ZH8", 0x17) + Hex("7E 44 08 05 2D 00 07 17 13 06 15 06 15 05 14 05 14 02 0F 83 04 83 04 00 00 55")
        << "Настройки прочитаны, версия прибора - 1"
        << "7E 52 08 05 2D 00 07 17 13 06 15 06 15 05 14 05 14 02 0F 83 04 83 04 00 00 22 0D 0A"
        << "7E 44 0A 01 08 05 2D 00 07 17 13 06 15 06 15 05 14 05 14 02 0F 83 04 83 04 00 00 57 0D 0A";
    QTest::newRow("LD, short reply, traced")
        << QStringList{"--model", "KV717LD"} << "KV717LD"
        << Header("KV717LD", 0x0A) + Hex("7E 44 08 05 2D 00 01 00 00 00 00 00 64") << "Настройки прочитаны."
        << "7E 52 08 05 2D 00 01 00 00 00 00 00 42 0D 0A" << "7E 44 08 05 2D 00 01 00 00 00 00 00 64 0D 0A";
    // Every model in its factory state gives its golden file.
    for (const DeviceModel &model : DeviceCatalogue()) {
        // Tests that run the simulator at version 1 compare with these golden files too, so the
        // version must show in the message and leave the file unchanged.
        const VersionedRead read = ReadAtVersion200(model.replyForm);
        QTest::addRow("%s, factory state", model.id) << QStringList{"--model", model.Id()} + read.simArguments << model.Id()
                                                     << GoldenFile(model.Id()) << read.result << QString() << QString();
    }
}

void TestCliDevice::readIntoFile()
{
    QFETCH(QStringList, simArguments);
    QFETCH(QString, model);
    QFETCH(QByteArray, expected);
    QFETCH(QString, result);
    QFETCH(QString, request);
    QFETCH(QString, reply);
    QVERIFY(sim.start(simArguments));

    QStringList arguments{"read", "--port", sim.path(), "--model", model, "-o", file};
    // Tracing is asked for only where the row knows the frames. In the other rows request and
    // reply are empty, which also checks that no trace line appears unasked.
    if (!request.isEmpty())
        arguments << QStringLiteral("--trace");
    const CliRun run = Cli(arguments);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(ReadAll(file), expected);

    const Output output = Split(run.errText());
    // The exact list in order, so an extra warning, for instance about the journal, fails the test
    // as well.
    QCOMPARE(output.lines, (QStringList{PortOpened, Received, Checking, result}));
    QCOMPARE(output.sent, request.isEmpty() ? QStringList() : QStringList{request});
    QCOMPARE(output.received, reply);
}

void TestCliDevice::readWithNowhereToSaveAsksNothing_data()
{
    QTest::addColumn<QString>("out");  // under the test's folder
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing folder") << "missing/device.cf8" << "is not there";
    // device.cf8 is the file the test itself writes, so the path asks for a folder where a regular
    // file stands.
    QTest::newRow("a file for the folder") << "device.cf8/inner.cf8" << "is not there";
}

// A device is not read only to find its settings have nowhere to go.
void TestCliDevice::readWithNowhereToSaveAsksNothing()
{
    QFETCH(QString, out);
    QFETCH(QString, reason);
    WriteAll(file, GoldenFile(QStringLiteral("KV717ZH8")));
    // The simulator is in working order, so a read would succeed. The failure can then come only
    // from the output path.
    QVERIFY(sim.start({QStringLiteral("--model"), QStringLiteral("KV717ZH8")}));
    // Needed for the last check: with earlier entries gone, an empty journal means this run
    // recorded nothing.
    QDir(Journal::DefaultFolder()).removeRecursively();

    const CliRun run = Cli({"read", "--port", sim.path(), "--model", "KV717ZH8", "-o", dir.filePath(out)});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errText().contains(reason), run.err.constData());
    QVERIFY2(!run.errText().contains(PortOpened), run.err.constData());
    QVERIFY(Journal().Entries().isEmpty());
}

void TestCliDevice::readFollowsTheDeviceModel()
{
    // A partition expander answers where a head unit was expected: its image
    // is taken under its own model.
    QVERIFY(sim.start({QStringLiteral("--model"), QStringLiteral("KV717Q8")}));
    // A read goes on with exit code 0 and a note when the model is another, since taking the
    // settings harms nothing. A write in the same position ends with 5, see
    // writeToAnotherModelWritesNothing().
    const CliRun run = Cli({"read", "--port", sim.path(), "--model", "KV717ZH8", "-o", file});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(ReadAll(file), GoldenFile(QStringLiteral("KV717Q8")));
    QCOMPARE(Split(run.errText()).lines,
             (QStringList{PortOpened, Received, Checking,
                          "Note: the device is a KV717Q8, not a KV717ZH8; the file names KV717Q8.",
                          "Настройки прочитаны, версия прибора - 1"}));
}

void TestCliDevice::deviceHoldsTheFileItStartedWith()
{
    // Settings unlike any factory image, on a model other than the one asked for.
    ProgramState state;
    LoadDefaultImage(state, QStringLiteral("KV717Q2"));
    state.Image(17) = 0x83;
    state.Image(18) = 0x2A;
    const QByteArray stored = ConfigFileBytes(state);
    const QString source = dir.filePath(QStringLiteral("stored.cf8"));
    WriteAll(source, stored);

    QVERIFY(sim.start({QStringLiteral("--file"), source}));
    // Asks for a ZH8 although the stored file is for a Q2. The result must equal the stored file
    // byte for byte, so both the model and the two changed settings have to come from the device.
    const CliRun run = Cli({"read", "--port", sim.path(), "--model", "KV717ZH8", "-o", file});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(ReadAll(file), stored);
}

void TestCliDevice::writeVerifiesTheEcho_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("changed");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines");
    for (const DeviceModel &model : DeviceCatalogue()) {
        // Models whose reply names the device report the simulator's version 1. For the others
        // there is no version, and the text of the first read differs with it.
        const std::optional<int> version = ReplyNamesDevice(model) ? std::optional<int>(1) : std::nullopt;
        const QStringList readFirst{ReadFirst, PortOpened, Received, Checking, exchange::ReadDoneText(version)};
        QTest::addRow("%s, matching echo", model.id)
            << model.Id() << 0 << 0 << readFirst + QStringList{PortOpened, Received, Checking, "Настройки записаны"};
    }
    // One and three differing bytes, so that the count in the message is seen to follow the
    // device. Split() cuts at line feeds alone, so the carriage return at the end of the message
    // stays in the line and is expected here.
    for (int changed : {1, 3}) {
        QTest::addRow("%d bytes differ", changed)
            << QStringLiteral("KV717ZH8") << changed << 4
            << ReadBeforeWrite + QStringList{PortOpened, Received, Checking,
                                             QStringLiteral("Есть ошибки записи в прибор. ( %1 )\r").arg(changed),
                                             "проверьте конфигурацию", "Принято с ошибками"};
    }
}

// Writes settings to a device that stores a given number of bytes wrongly, then reads it back. The
// number must agree in three places: the request to the simulator, the message and the bytes that
// really differ.
void TestCliDevice::writeVerifiesTheEcho()
{
    QFETCH(QString, model);
    QFETCH(int, changed);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);

    // Settings that differ from the device's factory ones, so that the read-back
    // shows what the write stored.
    ProgramState state;
    LoadDefaultImage(state, model);
    state.Image(layout::AlarmTxCount) = 3;
    state.Image(layout::DelayByte) = 0x21;
    const QByteArray contents = ConfigFileBytes(state);
    WriteAll(file, contents);

    QVERIFY(sim.start({"--model", model, "--change", QString::number(changed)}));
    const CliRun run = Cli({"write", "--port", sim.path(), file});
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(Split(run.errText()).lines, lines);
    // The user's file must stay as it was even when the device stored something else.
    QCOMPARE(ReadAll(file), contents);

    const QString readBack = dir.filePath(QStringLiteral("back.cf8"));
    QCOMPARE(Cli({"read", "--port", sim.path(), "--model", model, "-o", readBack}).exitCode, 0);
    const QByteArray stored = ReadAll(readBack);
    // Checked before the loop, which uses one length to index both arrays.
    QCOMPARE(stored.size(), contents.size());
    int differing = 0;
    // Starts at the frame, past the header, and leaves out the closing byte. That byte varies with
    // the contents before it, so counting it could give one more than the settings changed.
    for (int i = cf8::FrameOffset; i < contents.size() - 1; ++i)
        differing += stored[i] != contents[i];
    QCOMPARE(differing, changed);
}

void TestCliDevice::writeOfRefusedFileSendsNothing()
{
    WriteAll(file, QByteArray("not a configuration file"));
    QVERIFY(sim.start({QStringLiteral("--model"), QStringLiteral("KV717ZH8")}));
    const CliRun run = Cli({"write", "--port", sim.path(), "--trace", file});
    QCOMPARE(run.exitCode, 1);
    // The file's error must be the very first text on stderr, ahead of ReadFirst and of a traced
    // frame: the file is judged before the device is approached.
    QVERIFY2(run.errText().startsWith(file + QStringLiteral(": Неверный формат файла\n")), run.err.constData());
}

void TestCliDevice::writeToAnotherModelWritesNothing_data()
{
    QTest::addColumn<QString>("device");
    // A device of another image size does not answer the request at all (see the
    // window's tests for a reply of the other form).
    QTest::newRow("a partition expander") << "KV717Q8";
    QTest::newRow("a 2-loop partition expander") << "KV717Q2";
}

void TestCliDevice::writeToAnotherModelWritesNothing()
{
    QFETCH(QString, device);
    // Makes the single entry expected below the one from this run.
    QDir(Journal::DefaultFolder()).removeRecursively();
    ProgramState state;
    LoadDefaultImage(state, QStringLiteral("KV717ZH8"));
    state.Image(layout::PanelLoopTypeOffset(3)) = 0x03;
    WriteAll(file, ConfigFileBytes(state));

    QVERIFY(sim.start({"--model", device}));
    const CliRun run = Cli({"write", "--port", sim.path(), "--trace", file});
    QCOMPARE(run.exitCode, 5);
    const Output output = Split(run.errText());
    QVERIFY2(output.lines.contains(QStringLiteral("The device is a %1, the settings are for a KV717ZH8: nothing was "
                                                  "written.").arg(device)),
             run.err.constData());
    // Only read requests went out.
    QVERIFY(!output.sent.isEmpty());
    for (const QString &frame : output.sent)
        QVERIFY2(frame.startsWith(QLatin1String("7E 52 ")), qPrintable(frame));
    // What the device held is kept, under its own model.
    const QList<JournalEntry> entries = Journal().Entries();
    // One entry, "replaced", and no "written": the device's settings were saved before the models
    // were found to differ, and the write stopped there.
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].event, QStringLiteral("replaced"));
    QCOMPARE(entries[0].model, device);
    QCOMPARE(ReadAll(entries[0].path), GoldenFile(device));
    QVERIFY(entries[0].source.startsWith(sim.path()));
}

void TestCliDevice::writeToSilentDeviceWritesNothing()
{
    WriteAll(file, GoldenFile(QStringLiteral("KV717LM")));
    QVERIFY(sim.start({QStringLiteral("--silent")}));
    const CliRun run = Cli({"write", "--port", sim.path(), "--trace", file});
    QCOMPARE(run.exitCode, 1);
    const Output output = Split(run.errText());
    // The failed read ends the command, so the lines of a write do not follow.
    QCOMPARE(output.lines, (QStringList{ReadFirst, PortOpened, "Попытка 2", "Попытка 3", exchange::NoAnswerText()}));
    // Three read requests, 1.5 s apart as a Read's, and no write request.
    QCOMPARE(output.sent.size(), 3);
    for (const QString &frame : output.sent)
        QVERIFY(frame.startsWith(QLatin1String("7E 52 ")));
    // From the first request to the third are two waits of 1.5 s, hence 3.0. Half a second either
    // way allows for a busy machine.
    QVERIFY2(qAbs(output.sentAt[2] - output.sentAt[0] - 3.0) < 0.5, run.err.constData());
}

void TestCliDevice::writeWhoseEchoIsLostLeavesTheDeviceInDoubt()
{
    ProgramState state;
    LoadDefaultImage(state, QStringLiteral("KV717ZH8"));
    state.Image(layout::AlarmTxCount) = 3;
    WriteAll(file, ConfigFileBytes(state));
    // This mode answers the read and stays quiet on the write, so the command gets past the first
    // stage and fails in the second.
    QVERIFY(sim.start({"--model", "KV717ZH8", "--silent-on-write"}));
    const CliRun run = Cli({"write", "--port", sim.path(), file});
    QCOMPARE(run.exitCode, 1);
    // No echo: the settings may have been stored or not, and the last line says how to tell.
    const QStringList lines = ReadBeforeWrite + QStringList{PortOpened, "Попытка 2", "Попытка 3", exchange::NoAnswerText(),
                                                            exchange::UnfinishedWriteText() + " Какую, покажет progkv717-cli verify."};
    QCOMPARE(Split(run.errText()).lines, lines);
    // This device did store them, and verify says so.
    QCOMPARE(Cli({"verify", "--port", sim.path(), file}).exitCode, 0);
}

void TestCliDevice::portPathAnywhere()
{
    // A virtual port is often a link outside /dev.
    QVERIFY(sim.start({"--model", "KV717LD"}));
    // A link to the simulator's terminal, placed in the test's folder. A leftover one is removed
    // first, because QFile::link does not replace an existing file.
    const QString link = dir.filePath(QStringLiteral("ttyV0"));
    QFile::remove(link);
    QVERIFY(QFile::link(sim.path(), link));
    const CliRun run = Cli({"read", "--port", link, "--model", "KV717LD", "-o", file});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(ReadAll(file), GoldenFile(QStringLiteral("KV717LD")));

    // A path that is not there is a port that does not open, as under /dev.
    const QString missing = dir.filePath(QStringLiteral("ttyV9"));
    const CliRun absent = Cli({"read", "--port", missing, "--model", "KV717LD", "-o", file});
    QCOMPARE(absent.exitCode, 3);
    QCOMPARE(absent.errText(), exchange::PortOpenFailedMessage().text + QLatin1Char('\n') + missing
                                   + QStringLiteral(": порт не найден") + QLatin1Char('\n') + ExistingPortsText()
                                   + QLatin1Char('\n'));
    // The same name without its folder is a wrong command line (2), not a port that fails to open
    // (3).
    QCOMPARE(Cli({"read", "--port", "ttyV0", "--model", "KV717LD", "-o", file}).exitCode, 2);
}

void TestCliDevice::silentDeviceLeavesTheFileAlone()
{
    // The file starts with settings of an LM while a ZC8 is asked for, so even a factory image of
    // the requested model written in its place would be noticed.
    const QByteArray earlier = GoldenFile(QStringLiteral("KV717LM"));
    WriteAll(file, earlier);
    QVERIFY(sim.start({QStringLiteral("--silent")}));
    const CliRun run = Cli({"read", "--port", sim.path(), "--model", "KV717ZC8", "-o", file, "--trace"});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(ReadAll(file), earlier);

    const Output output = Split(run.errText());
    QCOMPARE(output.lines, (QStringList{PortOpened, "Попытка 2", "Попытка 3", exchange::NoAnswerText()}));
    QCOMPARE(output.received, QString());
    // Three identical transmissions, one per 1.5 s attempt.
    QCOMPARE(output.sent.size(), 3);
    QCOMPARE(output.sent[1], output.sent[0]);
    QCOMPARE(output.sent[2], output.sent[0]);
    QVERIFY(output.sent[0].startsWith(QLatin1String("7E 52 ")));
    // The trace separates bytes with blanks, so this counts the bytes of the request and shows
    // that the long frame is printed in full.
    QCOMPARE(output.sent[0].split(QLatin1Char(' ')).size(), 172);
    for (int i = 1; i < 3; ++i)
        QVERIFY2(qAbs(output.sentAt[i] - output.sentAt[i - 1] - 1.5) < 0.5, run.err.constData());
}

void TestCliDevice::portThatDoesNotOpen_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("device");
    QTest::newRow("device path") << "/dev/progkv717-no-such-port" << "/dev/progkv717-no-such-port";
    // COM ports count from 1 and ttyS devices from 0, so COM200 becomes ttyS199. The message has
    // to name the device, not what was typed.
    QTest::newRow("COM name") << "COM200" << "/dev/ttyS199";
}

void TestCliDevice::portThatDoesNotOpen()
{
    QFETCH(QString, port);
    QFETCH(QString, device);
    const QByteArray earlier = GoldenFile(QStringLiteral("KV717ZH8"));
    WriteAll(file, earlier);

    const QString opening = exchange::PortOpenFailedMessage().text;
    for (const QStringList &arguments : {QStringList{"read", "--port", port, "--model", "KV717ZH8", "-o", file},
                                         QStringList{"write", "--port", port, file}}) {
        const CliRun run = Cli(arguments);
        QCOMPARE(run.exitCode, 3);
        // The window's box text, the device as the system knows it with the reason, the ports there are.
        const QString before = arguments.first() == QLatin1String("write") ? ReadFirst + QLatin1Char('\n') : QString();
        QCOMPARE(run.errText(), before + opening + QLatin1Char('\n') + device + QStringLiteral(": порт не найден")
                                    + QLatin1Char('\n') + ExistingPortsText() + QLatin1Char('\n'));
        QCOMPARE(ReadAll(file), earlier);
    }
}

void TestCliDevice::verifyComparesWithTheDevice_data()
{
    QTest::addColumn<QStringList>("device");
    QTest::addColumn<int>("loop3Type");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<bool>("withCard");  // the file has an object card, which no device holds
    // The file holds the factory ZH8, whose loop 3 has type 6. A device with 6 is equal, exit code
    // 0; one with 3 gives exit code 4 and a line that runs from the file's value to the device's.
    QTest::newRow("same settings") << QStringList{"--file", "held.cf8"} << 6 << 0 << "" << false;
    QTest::newRow("same settings, the file with a card") << QStringList{"--file", "held.cf8"} << 6 << 0 << "" << true;
    QTest::newRow("loop 3 changed") << QStringList{"--file", "held.cf8"} << 3 << 4
                                    << "Прибор, шлейф 3 (зона 03): тип: Внутренний → Пожарный\n" << false;
    QTest::newRow("loop 3 changed, the file with a card")
        << QStringList{"--file", "held.cf8"} << 3 << 4 << "Прибор, шлейф 3 (зона 03): тип: Внутренний → Пожарный\n"
        << true;
    // Here the device does not load held.cf8, so the loop type has no effect. The reported kind
    // makes it a KV717Q8, and the difference in model is the one line printed.
    QTest::newRow("the device reports another model")
        << QStringList{"--model", "KV717ZH8", "--kind", "11"} << 6 << 4 << "Модели различаются: KV717ZH8 и KV717Q8\n"
        << false;
}

void TestCliDevice::verifyComparesWithTheDevice()
{
    QFETCH(QStringList, device);
    QFETCH(int, loop3Type);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(bool, withCard);
    ObjectCard card;
    card.SetField(CardField::Name, QStringLiteral("Склад"));
    card.SetZoneName(3, QStringLiteral("Коридор"));
    // The card follows the settings at the end of the file. In the rows with a card the output
    // must be the same as without, since a card is no difference from the device.
    const QByteArray contents = GoldenFile(QStringLiteral("KV717ZH8")) + (withCard ? CardBlock(card) : QByteArray());
    WriteAll(file, contents);
    ProgramState held;
    LoadDefaultImage(held, QStringLiteral("KV717ZH8"));
    held.Image(layout::PanelLoopTypeOffset(3)) = quint8(loop3Type);
    WriteAll(dir.filePath(QStringLiteral("held.cf8")), ConfigFileBytes(held));
    // The table has the bare name because it knows nothing of the test's folder; the simulator
    // needs the full path.
    device.replaceInStrings(QStringLiteral("held.cf8"), dir.filePath(QStringLiteral("held.cf8")));

    QVERIFY(sim.start(device));
    const CliRun run = Cli({"verify", "--port", sim.path(), "--trace", file});
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(QString::fromUtf8(run.out), out);
    // Only read requests go out, and the file stays as it was.
    const Output output = Split(run.errText());
    QCOMPARE(output.sent.size(), 1);
    QVERIFY(output.sent[0].startsWith(QLatin1String("7E 52 ")));
    QCOMPARE(ReadAll(file), contents);
}

void TestCliDevice::verifyWithoutAnswer()
{
    WriteAll(file, GoldenFile(QStringLiteral("KV717LD")));
    QVERIFY(sim.start({QStringLiteral("--silent")}));
    const CliRun silent = Cli({"verify", "--port", sim.path(), file});
    QCOMPARE(silent.exitCode, 1);
    QCOMPARE(silent.out, QByteArray());
    QVERIFY(silent.errText().contains(exchange::NoAnswerText()));

    const CliRun noPort = Cli({"verify", "--port", "/dev/progkv717-no-such-port", file});
    QCOMPARE(noPort.exitCode, 3);
    QVERIFY(noPort.errText().startsWith(exchange::PortOpenFailedMessage().text));

    WriteAll(file, QByteArray("not a configuration file"));
    // The simulator is still silent and also leads to exit code 1, so the text at the start of
    // stderr is what tells a refused file from a missing answer.
    const CliRun refused = Cli({"verify", "--port", sim.path(), file});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.errText().startsWith(file + QStringLiteral(": Неверный формат файла\n")), refused.err.constData());
}

void TestCliDevice::journalKeepsWhatDeviceHolds()
{
    QDir(Journal::DefaultFolder()).removeRecursively();
    QVERIFY(sim.start({"--model", "KV717ZH8", "--change", "2"}));
    QCOMPARE(Cli({"read", "--port", sim.path(), "--model", "KV717ZH8", "-o", file}).exitCode, 0);
    const QByteArray read = ReadAll(file);
    // Exit code 4 because the simulator alters two bytes. The write still counts as done, and the
    // journal must record what the device really holds.
    QCOMPARE(Cli({"write", "--port", sim.path(), file}).exitCode, 4);

    const QList<JournalEntry> entries = Journal().Entries();
    // Newest first: the write's echo, the settings found just before it, and the earlier separate
    // read. A write thus leaves two entries.
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0].event, QStringLiteral("written"));
    QCOMPARE(entries[1].event, QStringLiteral("replaced"));
    QCOMPARE(entries[2].event, QStringLiteral("read"));
    QCOMPARE(ReadAll(entries[2].path), read);
    // What the write replaced is what the read found.
    QCOMPARE(ReadAll(entries[1].path), read);
    for (const JournalEntry &entry : entries)
        QCOMPARE(entry.source, sim.path() + QStringLiteral(", версия прибора 1"));
    // The echo: what the device holds now, two bytes off what was sent.
    const QByteArray echo = ReadAll(entries[0].path);
    QCOMPARE(echo.size(), read.size());
    int differing = 0;
    // Same range as in writeVerifiesTheEcho(): the header and the closing byte are not compared.
    for (int i = cf8::FrameOffset; i < read.size() - 1; ++i)
        differing += echo[i] != read[i];
    QCOMPARE(differing, 2);

    // The expected journal line, with fields parted by tabs. The five strings go into one arg()
    // call, which fills all places in a single pass, so a percent sign in a path is not taken for
    // a place. There is no column for an object name, as these files have no card.
    const auto line = [](const JournalEntry &entry) {
        return QStringLiteral("%1\t%2\t%3\t%4\t%5")
            .arg(entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), entry.model, entry.event, entry.path,
                 entry.source);
    };
    CliRun listed = Cli({"journal"});
    QCOMPARE(listed.exitCode, 0);
    const QString all = line(entries[0]) + QLatin1Char('\n') + line(entries[1]) + QLatin1Char('\n') + line(entries[2])
                        + QLatin1Char('\n');
    QCOMPARE(QString::fromUtf8(listed.out), all);
    listed = Cli({"journal", "-n", "1"});
    QCOMPARE(QString::fromUtf8(listed.out), line(entries[0]) + QLatin1Char('\n'));
    // The model in any letter case, and spelt as the window spells it.
    listed = Cli({"journal", "--model", "kv-717Zh8"});
    QCOMPARE(listed.exitCode, 0);
    QCOMPARE(QString::fromUtf8(listed.out), all);
    // A known model without entries gives an empty list and success. An unknown model, as in the
    // last check below, is a wrong command line.
    listed = Cli({"journal", "--model", "KV717LD"});
    QCOMPARE(listed.exitCode, 0);
    QCOMPARE(listed.out, QByteArray());
    listed = Cli({"journal", "--folder"});
    QCOMPARE(QString::fromUtf8(listed.out), Journal::DefaultFolder() + QLatin1Char('\n'));
    QCOMPARE(Cli({"journal", "-n", "many"}).exitCode, 2);
    QCOMPARE(Cli({"journal", "--model", "KV999"}).exitCode, 2);
}

void TestCliDevice::unwritableJournalStopsNothing()
{
    // The data folder is a file: no journal can be made in it.
    const QString blocked = dir.filePath(QStringLiteral("data"));
    WriteAll(blocked, "in the way");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // On Linux the data folder is found through this variable. Set in a copy of the environment,
    // it reaches the one command run with it and leaves the other tests and the journal they use
    // alone.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), blocked);

    QVERIFY(sim.start({QStringLiteral("--model"), QStringLiteral("KV717LM")}));
    const CliRun run = Cli({"read", "--port", sim.path(), "--model", "KV717LM", "-o", file}, environment);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(ReadAll(file), GoldenFile(QStringLiteral("KV717LM")));
    QStringList lines = Split(run.errText()).lines;
    // The site library beside the journal cannot be made either: said once, the file written all the same.
    QCOMPARE(lines.filter(QStringLiteral("Site library not updated: ")).size(), 1);
    lines.removeIf([](const QString &line) { return line.startsWith(QStringLiteral("Site library not updated: ")); });
    // Four lines of an ordinary read and the one on the journal. The message of success must still
    // be the last, so the warning cannot be mistaken for the outcome.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.filter(QStringLiteral("Journal not written: ")).size(), 1);
    QVERIFY2(lines.filter(QStringLiteral("Journal not written: ")).front().contains(blocked), run.err.constData());
    QCOMPARE(lines.back(), QStringLiteral("Настройки прочитаны."));
}

void TestCliDevice::unwritableJournalStopsTheWrite()
{
    // What the device holds cannot be kept: nothing goes into it.
    const QString blocked = dir.filePath(QStringLiteral("data"));
    WriteAll(blocked, "in the way");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), blocked);
    WriteAll(file, GoldenFile(QStringLiteral("KV717LM")));

    QVERIFY(sim.start({QStringLiteral("--model"), QStringLiteral("KV717LM")}));
    const CliRun run = Cli({"write", "--port", sim.path(), "--trace", file}, environment);
    // The same blocked folder that a read only warns about stops a write: the old settings would
    // be overwritten with no copy kept.
    QCOMPARE(run.exitCode, 1);
    const Output output = Split(run.errText());
    const QStringList &lines = output.lines;
    // The read's request alone.
    QCOMPARE(output.sent.size(), 1);
    QVERIFY(output.sent.front().startsWith(QStringLiteral("7E 52")));
    QVERIFY2(lines.back().startsWith(QStringLiteral("Nothing was written: ")), run.err.constData());
    QVERIFY2(lines.back().contains(blocked), run.err.constData());
}

void TestCliDevice::writeKeepsTheFilesCardInTheJournal()
{
    QDir(Journal::DefaultFolder()).removeRecursively();
    ObjectCard card;
    card.SetField(CardField::Name, QStringLiteral("Склад \"Восток\""));
    card.SetZoneName(7, QStringLiteral("Котельная"));
    WriteAll(file, GoldenFile(QStringLiteral("KV717ZH8")) + CardBlock(card));
    QVERIFY(sim.start({"--model", "KV717ZH8"}));
    const CliRun written = Cli({"write", "--port", sim.path(), file});
    QVERIFY2(written.exitCode == 0, written.err.constData());

    // The card describes the site, so what the device held and now holds are kept with it.
    const QList<JournalEntry> entries = Journal().Entries();
    // The entries for "replaced" and "written". The device cannot supply a card, so both must have
    // taken it from the file being written.
    QCOMPARE(entries.size(), 2);
    for (const JournalEntry &entry : entries) {
        QCOMPARE(entry.objectName, QStringLiteral("Склад \"Восток\""));
        QVERIFY(ReadAll(entry.path).endsWith(CardBlock(card)));
    }
    const CliRun listed = Cli({"journal", "-n", "1"});
    // The object's name is the last column, and its quotation marks are printed as they are,
    // without escaping.
    QVERIFY(listed.out.endsWith("\tСклад \"Восток\"\n"));
}

// Makes a main() with a QCoreApplication, so the tests need no display. The moc file is included
// after it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCliDevice)
#include "tst_cli_device.moc"
