/*
 * Runs the command-line program as a child process and checks its exit code, both console streams
 * and the files it leaves. A typical test writes a fixture, calls Cli or CliBytes, and compares
 * the result with golden files or with bytes built in this process by the same document code. Exit
 * codes carry much of the meaning: 0 is success, 1 a file or place that failed, 2 arguments
 * refused, 4 a diff that found differences, and -1 from the helpers a run that crashed or hung.
 * The tests share one temporary folder, and several also share the default journal folder, so
 * those that count entries clear it first.
 */
#include "CliTestSupport.h"
#include "GoldenFiles.h"
#include "SmallDisk.h"

#include "documents/ConfigFile.h"
#include "documents/Cp1251.h"
#include "documents/ShlfList.h"
#include "journal/Journal.h"
#include "link/SerialPortList.h"
#include "model/DeviceCatalogue.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kv717;
using namespace kv717::test;

namespace {

/// The arguments with each placeholder that starts an argument ("OUT", "OUT.cf8")
/// replaced once: a path made up for the run may hold a placeholder's letters, so
/// nothing is replaced inside what was put in already.
QStringList Placed(QStringList arguments, const QList<std::pair<QString, QString>> &places)
{
    // The list came in by value, so writing through the reference changes this copy and leaves the
    // caller's list alone.
    for (QString &argument : arguments) {
        for (const auto &[name, path] : places) {
            // The exact name or the name followed by a dot counts, so "OUT" and "OUT.cf8" match
            // while a longer word such as "OUTPUT" would stay as it is.
            if (argument == name || argument.startsWith(name + QLatin1Char('.'))) {
                // What follows the placeholder is kept: with OUT placed at /tmp/a/out, "OUT.cf8"
                // has ".cf8" left after three letters and becomes /tmp/a/out.cf8. An exact match
                // leaves nothing to append.
                argument = path + argument.mid(name.size());
                break;
            }
        }
    }
    return arguments;
}

// A whole factory file for the ZH8: the 146-byte header, two bytes before the image, the image of
// 0x17 = 23 bytes and one byte after it, 172 in all. The image therefore starts at file offset 148
// with 08 05 2D 00. Tests that patch a file byte or an image offset count from these positions.
const QByteArray Zh8File = Header("KV717ZH8", 0x17)
                           + Hex("7E 44 08 05 2D 00 07 17 13 06 15 06 15 05 14 05 14 02 0F 83 04 83 04 00 00 55");

/// The names in a folder as the system's bytes, without "." and "..".
QSet<QByteArray> NativeEntries(const QByteArray &folder)
{
    // A folder that cannot be opened gives the same empty set as an empty folder, so a caller has
    // to compare with names it expects to find.
    QSet<QByteArray> names;
    DIR *listing = ::opendir(folder.constData());
    if (!listing)
        return names;
    while (const dirent *entry = ::readdir(listing)) {
        // The name is copied out at once, because the next readdir may reuse the entry's memory.
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.insert(name);
    }
    ::closedir(listing);
    return names;
}

/// Zh8File with a card: a name, multi-line notes with a backslash, zone 3 named.
ObjectCard Zh8Card()
{
    ObjectCard card;
    card.SetField(CardField::Name, QStringLiteral("Склад: \"Восток\""));
    // The line break and the backslash are there because show prints one line per field: it has to
    // write them as \n and \\, which cardInShowJsonAndDiff checks.
    card.SetField(CardField::Notes, QStringLiteral("ключ у охраны\nC:\\"));
    card.SetZoneName(3, QStringLiteral("Коридор"));
    return card;
}

} // namespace

// Qt Test calls the private slots in the order they are declared, taking a slot with the suffix
// _data as the source of rows for the slot of the same name. The order matters here, since files
// left in the shared folder by one test are still there for the next.
class TestCli : public QObject {
    Q_OBJECT
private slots:
    void init();
    void newWritesTheFactoryFile_data();
    void newWritesTheFactoryFile();
    void usageErrors_data();
    void usageErrors();
    void unknownModelListsTheIds();
    void modelIdsInAnyLetterCase_data();
    void modelIdsInAnyLetterCase();
    void journalInAFilesPlace_data();
    void journalInAFilesPlace();
    void fileNamesAsTheSystemGivesThem();
    void newIntoMissingFolderFails();
    void outputKeepsWhatItReplaces_data();
    void outputKeepsWhatItReplaces();
    void outputThatIsAnInputIsRefused_data();
    void outputThatIsAnInputIsRefused();
    void outputThatIsNoFileIsRefused_data();
    void outputThatIsNoFileIsRefused();
    void cutSaveGivesTheSystemsReason_data();
    void cutSaveGivesTheSystemsReason();
    void journalThatCannotKeepTheCopy();
    void showPrintsEverySetting_data();
    void showPrintsEverySetting();
    void showNamesValuesWithoutTextByNumber();
    void showAsJson();
    void diffFiles_data();
    void diffFiles();
    void diffRefusedOrMissing();
    void showRefusesDamagedFiles_data();
    void showRefusesDamagedFiles();
    void reportToFileAndStdout();
    void reportOfTransmitterFails();
    void help();
    void portsListsSystemPorts();
    void cardInShowJsonAndDiff();
    void damagedCardIsToldAndTheFileOpens_data();
    void damagedCardIsToldAndTheFileOpens();
    void zoneNamesBeyondTheModelAreCounted();
    void journalNamesTheObject();
    void journalPathsAreTheSystemsBytes();

private:
    // Lives as long as the test object, so it is one folder for all tests and rows. Only the file
    // named below is cleared between them; a test that uses other names has to overwrite or remove
    // them itself.
    QTemporaryDir dir;
    // The path most tests use for their configuration. It is set again by init, which also makes
    // sure that nothing stands there.
    QString file;
};

// Called by Qt Test before each test function and again before each of its data rows; when a check
// fails here, that run is not carried out. Removing the file matters for the tests of new: over an
// existing configuration the program would also have to keep the old bytes in the journal.
void TestCli::init()
{
    QVERIFY(dir.isValid());
    file = dir.filePath(QStringLiteral("test.cf8"));
    QFile::remove(file);
}

void TestCli::newWritesTheFactoryFile_data()
{
    QTest::addColumn<QString>("model");
    // Rows come from the catalogue itself, so a model added there is tested without a change here,
    // but it needs a golden file or its row fails.
    for (const DeviceModel &model : DeviceCatalogue())
        QTest::newRow(model.id) << model.Id();
}

void TestCli::newWritesTheFactoryFile()
{
    QFETCH(QString, model);
    const QByteArray expected = GoldenFile(model);
    // Stops a row whose golden file is absent or empty and names the path it looked for, before an
    // empty expectation is compared with anything.
    QVERIFY2(!expected.isEmpty(), qPrintable(GoldenFilePath(model)));
    const CliRun run = Cli({QStringLiteral("new"), model, QStringLiteral("-o"), file});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    const QByteArray written = ReadAll(file);
    // Compared as hex text with blanks between the bytes, so that a failure prints something
    // readable instead of raw binary.
    QCOMPARE(written.toHex(' '), expected.toHex(' '));
    // 149 is the part of the length that does not depend on the model: 146 header bytes, two
    // before the image and one after it. For the ZH8 that gives 149 + 23 = 172. FindModel is used
    // without a check because the row's id came from the catalogue.
    QCOMPARE(written.size(), 149 + FindModel(model)->imageSize);

    // The written file reads back with the program's own reader, and show names its model first.
    const CliRun show = Cli({QStringLiteral("show"), file});
    QCOMPARE(show.exitCode, 0);
    QCOMPARE(show.out.split('\n').first(), model.toLatin1());

    // report lists the loops of every model that has them and refuses the others.
    const bool hasLoops = FindModel(model)->loops != LoopSet::None;
    const CliRun report = Cli({QStringLiteral("report"), file});
    if (hasLoops) {
        QCOMPARE(report.exitCode, 0);
        QVERIFY(!report.out.isEmpty());
        QCOMPARE(report.err, QByteArray());
    } else {
        QCOMPARE(report.exitCode, 1);
        QCOMPARE(report.out, QByteArray());
        QVERIFY(report.err.contains(model.toLatin1()));
    }
}

// Each row is wrong in its arguments alone. The file names in them belong to no fixture, and show
// on a missing file exits with 1, so the expected 2 also tells that the arguments are judged
// before a file is looked for.
void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"frobnicate"};
    QTest::newRow("new without -o") << QStringList{"new", "KV717ZC8"};
    // The file name belongs to -o, so no positional argument is left to be the model.
    QTest::newRow("new without model") << QStringList{"new", "-o", "x.cf8"};
    QTest::newRow("new with two models") << QStringList{"new", "KV717ZC8", "KV717LD", "-o", "x.cf8"};
    QTest::newRow("new with unknown option") << QStringList{"new", "KV717ZC8", "-o", "x.cf8", "--colour"};
    QTest::newRow("new into an empty name") << QStringList{"new", "KV717ZC8", "-o", ""};
    QTest::newRow("show without file") << QStringList{"show"};
    QTest::newRow("verify without port") << QStringList{"verify", "x.cf8"};
    // Port and file are both given here, so the refusal can only be about --model, an option that
    // read requires.
    QTest::newRow("verify with --model") << QStringList{"verify", "--port", "COM1", "--model", "KV717ZC8", "x.cf8"};
    QTest::newRow("show an empty name") << QStringList{"show", ""};
    QTest::newRow("report into an empty name") << QStringList{"report", "a.cf8", "-o", ""};
    QTest::newRow("write an empty name") << QStringList{"write", "--port", "COM1", ""};
    QTest::newRow("report with -o but no name") << QStringList{"report", "a.cf8", "-o"};
    QTest::newRow("read without --port") << QStringList{"read", "--model", "KV717ZC8", "-o", "x.cf8"};
    QTest::newRow("read without --model") << QStringList{"read", "--port", "COM1", "-o", "x.cf8"};
    QTest::newRow("read without -o") << QStringList{"read", "--port", "COM1", "--model", "KV717ZC8"};
    QTest::newRow("read with a positional argument") << QStringList{"read", "--port", "COM1", "--model", "KV717ZC8", "-o", "x.cf8", "extra"};
    // Model and output are well formed in this row, the next one and the relative path row, which
    // leaves the spelling of the port as the only thing to refuse. It has to be refused by its
    // form, with code 2, not by failing to open it.
    QTest::newRow("read from a port named in lower case") << QStringList{"read", "--port", "com1", "--model", "KV717ZC8", "-o", "x.cf8"};
    QTest::newRow("read from a bare device name") << QStringList{"read", "--port", "ttyUSB0", "--model", "KV717ZC8", "-o", "x.cf8"};
    QTest::newRow("write without file") << QStringList{"write", "--port", "COM1"};
    QTest::newRow("write without --port") << QStringList{"write", "a.cf8"};
    QTest::newRow("write with two files") << QStringList{"write", "--port", "COM1", "a.cf8", "b.cf8"};
    QTest::newRow("write with --model") << QStringList{"write", "--port", "COM1", "--model", "KV717ZC8", "a.cf8"};
    QTest::newRow("read from a relative path") << QStringList{"read", "--port", "dev/ttyS0", "--model", "KV717ZC8", "-o", "x.cf8"};
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, arguments);
    const CliRun run = Cli(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(!run.err.isEmpty());
    // The command's own words, not a toolkit warning about a file without a name.
    QVERIFY2(!run.err.contains("QFSFileEngine") && !run.err.contains("QFile"), run.err.constData());
    // One line for the problem and one saying where help is, not the whole help again.
    const QStringList lines = run.errText().split(QLatin1Char('\n'));
    // Two lines that end in a line feed split into three pieces, the last of them empty. A missing
    // final line feed gives two pieces, and an extra line gives four.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[2].isEmpty());
    // With a known command the hint names it: a faulty new expects "Try 'progkv717-cli new
    // --help'.". Without a command, or with the unknown one, there is nothing to name and the
    // general help is offered. The blank is part of the inserted word, so the second form has no
    // double blank.
    const QString command = arguments.isEmpty() || arguments[0] == QLatin1String("frobnicate") ? QString() : arguments[0] + QLatin1Char(' ');
    QCOMPARE(lines[1], QStringLiteral("Try 'progkv717-cli %1--help'.").arg(command));
    QVERIFY2(lines[0].startsWith(QStringLiteral("progkv717-cli")), qPrintable(lines[0]));
    QCOMPARE(run.out, QByteArray());
    // The child inherits this process's working directory, so a relative x.cf8 written in spite of
    // the error would appear here.
    QVERIFY(!QFile::exists(QStringLiteral("x.cf8")));
}

void TestCli::unknownModelListsTheIds()
{
    // The two commands covered here that take a model along with an output. COM1 need not exist on
    // the machine: the expected code 2 belongs to the model's name, so it has to be refused before
    // a port matters.
    for (const QStringList &arguments : {QStringList{"new", "KV717XX", "-o", file},
                                         QStringList{"read", "--port", "COM1", "--model", "KV717XX", "-o", file}}) {
        const CliRun run = Cli(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.startsWith(QStringLiteral("progkv717-cli %1: Unknown model: KV717XX").arg(arguments[0]).toUtf8()),
                 run.err.constData());
        // The message has to carry the whole catalogue, so a user can pick the right id from it
        // without another command.
        for (const QString &id : CatalogueIds())
            QVERIFY2(run.err.contains(id.toLatin1()), qPrintable(id));
        QVERIFY(!QFile::exists(file));
    }
}

void TestCli::modelIdsInAnyLetterCase_data()
{
    QTest::addColumn<QString>("model");
    QTest::newRow("mixed case") << "kv717Zh8";
    QTest::newRow("as the window spells it") << "KV-717ZH8";
    QTest::newRow("hyphen in lower case") << "kv-717zh8";
}

void TestCli::modelIdsInAnyLetterCase()
{
    QFETCH(QString, model);
    const CliRun run = Cli({QStringLiteral("new"), model, QStringLiteral("-o"), file});
    QCOMPARE(run.exitCode, 0);
    // The file keeps the catalogue's id.
    QCOMPARE(ReadAll(file), Zh8File);
    // The journal's filter has to take the same spellings as new. Only the exit code is checked,
    // since the list may well be empty.
    QCOMPARE(Cli({QStringLiteral("journal"), QStringLiteral("--model"), model}).exitCode, 0);
}

void TestCli::journalInAFilesPlace_data()
{
    QTest::addColumn<QString>("planted");  // "file", "link", "index folder" or "index pipe"
    QTest::addColumn<QString>("place");    // under the journal's folder; empty: the folder
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("a file in the folder's place") << "file" << "" << QByteArray("not a folder");
    QTest::newRow("the folder is a link") << "link" << "" << QByteArray("symbolic link");
    QTest::newRow("the index is a folder") << "index folder" << "index.tsv" << QByteArray("not a regular file");
    QTest::newRow("the index is a pipe") << "index pipe" << "index.tsv" << QByteArray("not a regular file");
}

// Builds a private data folder in which everything down to ProgKV717 is in order and only the
// journal, or the index inside it, is of the wrong kind. The program is led there by XDG_DATA_HOME
// in its own environment, so the default journal of the other tests is not touched.
void TestCli::journalInAFilesPlace()
{
    QFETCH(QString, planted);
    QFETCH(QString, place);
    QFETCH(QByteArray, reason);
    QTemporaryDir home;
    const QString data = home.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data + QStringLiteral("/Merovata/ProgKV717")));
    const QString journal = data + QStringLiteral("/Merovata/ProgKV717/journal");
    // Kept as encoded bytes because mkdir and mkfifo below take a native path, not a QString.
    const QByteArray index = QFile::encodeName(journal) + "/index.tsv";
    if (planted == QLatin1String("file")) {
        WriteAll(journal, "in the way");
    } else if (planted == QLatin1String("link")) {
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("shared"))));
        // The link leads to a folder that exists and could be used, so the refusal has to come
        // from its being a link and not from a broken target.
        QVERIFY(QFile::link(home.filePath(QStringLiteral("shared")), journal));
    } else {
        QCOMPARE(::mkdir(QFile::encodeName(journal).constData(), 0700), 0);
        // A pipe is the harder case: opening a FIFO for reading normally waits for a writer, and
        // none ever comes. A program that simply opened the index would run into the time limit,
        // and Cli would return -1 instead of the expected 1.
        QCOMPARE(planted == QLatin1String("index pipe") ? ::mkfifo(index.constData(), 0600) : ::mkdir(index.constData(), 0700), 0);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    // Refused at once, with the place and the reason, rather than listed as empty or waited on.
    for (const QStringList &arguments : {QStringList{"journal"}, QStringList{"journal", "--folder"}}) {
        const CliRun run = Cli(arguments, environment);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        // The message has to begin with the thing that is wrong: the journal folder itself for the
        // first two rows, its index.tsv for the others.
        const QString shown = place.isEmpty() ? journal : journal + QLatin1Char('/') + place;
        QVERIFY2(run.errText().startsWith(shown + QStringLiteral(": ")), run.err.constData());
        QVERIFY2(run.err.contains(reason), run.err.constData());
    }
}

// Uses CliBytes and native calls throughout, since a QString cannot carry these names. The listing
// below expects exactly two files in the shared folder, so this test relies on the earlier ones
// leaving nothing there but the file init removes; a test that leaves other files has to be
// declared after it.
void TestCli::fileNamesAsTheSystemGivesThem()
{
    // Names in Windows-1251, as a folder copied from a Windows disk has them: not UTF-8.
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const QByteArray config = folder + ToCp1251(QStringLiteral("Настройки объекта.cf8"));
    const QByteArray report = folder + ToCp1251(QStringLiteral("Шлейфы.txt"));
    // Makes sure the fixture is worth something: decoding as UTF-8 replaces the invalid bytes, so
    // encoding again must give another name. Were the two equal, the run would prove nothing about
    // names that are not UTF-8.
    QVERIFY(QString::fromUtf8(config).toUtf8() != config);

    QCOMPARE(CliBytes({"new", "KV717ZH8", "-o", config}).exitCode, 0);
    QCOMPARE(ReadNative(config), Zh8File);

    const CliRun shown = CliBytes({"show", config});
    QCOMPARE(shown.exitCode, 0);
    QVERIFY(shown.out.startsWith("KV717ZH8"));

    const CliRun reported = CliBytes({"report", config, "-o", report});
    QCOMPARE(reported.exitCode, 0);
    // The expected list is built in this process from the same factory image that new wrote, then
    // turned into Windows-1251 as the report file is.
    ProgramState state;
    LoadDefaultImage(state, QStringLiteral("KV717ZH8"));
    QCOMPARE(ReadNative(report), ToCp1251(*LoopListText(state.TxFrame, *state.Model())));

    // Nothing was written under another name. The toolkit cannot name these files, so
    // they are listed and removed by their bytes.
    QCOMPARE(NativeEntries(folder), (QSet<QByteArray>{config.mid(folder.size()), report.mid(folder.size())}));
    QCOMPARE(::unlink(config.constData()), 0);
    QCOMPARE(::unlink(report.constData()), 0);

    const CliRun missing = CliBytes({"show", folder + ToCp1251(QStringLiteral("нет.cf8"))});
    QCOMPARE(missing.exitCode, 1);
    // Only the ASCII end of the name and the colon after it are compared; the bytes in front of
    // them are not checked here.
    QVERIFY(missing.err.contains(".cf8: "));
}

void TestCli::newIntoMissingFolderFails()
{
    // The arguments are correct and the failure shows only when the file is to be saved, hence 1
    // and not 2. The program is not expected to create the folder.
    const CliRun run = Cli({QStringLiteral("new"), QStringLiteral("KV717ZC8"), QStringLiteral("-o"),
                         dir.filePath(QStringLiteral("missing/x.cf8"))});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.err.contains("missing/x.cf8"));
}

// The rows set what stood at the output against what must happen to it: another configuration goes
// to the journal, equal bytes leave no entry, and a file that is no configuration stops new and
// apply unless --force is given, while report and card replace it without asking.
void TestCli::outputKeepsWhatItReplaces_data()
{
    // OUT stands for the output file (OUT.cf8, OUT.html), IN for the input, TEXT for settings text
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("earlier");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("refused");  // the output is left as it was
    QTest::addColumn<QString>("entry");  // model and event kept in the journal; empty: none

    const QByteArray lm = GoldenFile(QStringLiteral("KV717LM"));
    const QByteArray text("shopping list\n");
    QTest::newRow("new over another configuration") << QStringList{"new", "KV717ZH8", "-o", "OUT.cf8"} << lm << 0
                                                    << false << "KV717LM overwritten";
    // Nothing is lost when the new bytes equal the old ones, so an entry here would only fill the
    // journal with copies of the same file.
    QTest::newRow("new over the same bytes") << QStringList{"new", "KV717ZH8", "-o", "OUT.cf8"} << Zh8File << 0 << false
                                             << "";
    QTest::newRow("new over a file that is no configuration")
        << QStringList{"new", "KV717ZH8", "-o", "OUT.cf8"} << text << 1 << true << "";
    // The journal keeps configurations only.
    QTest::newRow("new over it with --force") << QStringList{"new", "KV717ZH8", "-o", "OUT.cf8", "--force"} << text << 0
                                              << false << "";
    // The output is a loop list, yet what it replaces is a configuration. The entry depends on the
    // old content and not on the command that writes.
    QTest::newRow("report over a configuration") << QStringList{"report", "IN", "-o", "OUT.cf8"} << lm << 0 << false
                                                 << "KV717LM overwritten";
    QTest::newRow("report over a loop list") << QStringList{"report", "IN", "-o", "OUT.cf8"} << text << 0 << false << "";
    QTest::newRow("card over a document") << QStringList{"card", "IN", "-o", "OUT.html"} << QByteArray("<html></html>")
                                          << 0 << false << "";
    QTest::newRow("apply over another configuration") << QStringList{"apply", "TEXT", "IN", "-o", "OUT.cf8"} << lm << 0
                                                      << false << "KV717LM overwritten";
    QTest::newRow("apply over a file that is no configuration")
        << QStringList{"apply", "TEXT", "IN", "-o", "OUT.cf8"} << text << 1 << true << "";
    QTest::newRow("apply over it with --force") << QStringList{"apply", "TEXT", "IN", "-o", "OUT.cf8", "--force"} << text
                                                << 0 << false << "";
}

void TestCli::outputKeepsWhatItReplaces()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, earlier);
    QFETCH(int, exitCode);
    QFETCH(bool, refused);
    QFETCH(QString, entry);
    // Clears what earlier rows and tests put into the default journal. The child runs in this
    // process's environment and so uses the same folder, which lets the entries be read back here
    // afterwards.
    QDir(Journal::DefaultFolder()).removeRecursively();
    const QString text = dir.filePath(QStringLiteral("settings.txt"));
    // The factory ZH8 has an entry delay of 15 s, so a delay of 0 makes the result of apply differ
    // from its base as well as from the earlier file.
    WriteAll(text, "Задержки: вход: 0 с\n");
    WriteAll(file, Zh8File);
    arguments = Placed(arguments, {{QStringLiteral("OUT"), dir.filePath(QStringLiteral("out"))},
                                   {QStringLiteral("IN"), file},
                                   {QStringLiteral("TEXT"), text}});
    // Looked up behind -o because the placeholder may have had an ending added and --force may
    // follow it, so the output is not simply the last argument.
    const QString out = arguments.at(arguments.indexOf(QStringLiteral("-o")) + 1);
    QFile::remove(out);
    WriteAll(out, earlier);

    const CliRun run = Cli(arguments);
    QCOMPARE(run.exitCode, exitCode);
    if (refused) {
        QCOMPARE(ReadAll(out), earlier);
        QVERIFY2(run.err.contains("--force"), run.err.constData());
    } else if (arguments.first() == QLatin1String("new")) {
        // Only new has an output known here byte for byte. For report, card and apply it is enough
        // that the earlier content is gone; what they write is not checked in this test.
        QCOMPARE(ReadAll(out), Zh8File);
    } else {
        QVERIFY(ReadAll(out) != earlier);
    }
    const QList<JournalEntry> entries = Journal().Entries();
    if (entry.isEmpty()) {
        QVERIFY(entries.isEmpty());
        return;
    }
    // The count is checked first because a failed QCOMPARE leaves the function, which keeps the
    // accesses to entry 0 below within the list.
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].model + QLatin1Char(' ') + entries[0].event, entry);
    // The kept copy has to be the replaced file byte for byte, not a configuration read and
    // written anew.
    QCOMPARE(ReadAll(entries[0].path), earlier);
    // The journal holds the path with symbolic links resolved, so the expectation is resolved too;
    // the temporary folder may itself lie behind a link.
    QCOMPARE(entries[0].source, QFileInfo(out).canonicalFilePath());
}

void TestCli::outputThatIsAnInputIsRefused_data()
{
    QTest::addColumn<QStringList>("arguments");  // IN: the configuration, LINK: a link to it, TEXT: settings text
    QTest::newRow("report into its file") << QStringList{"report", "IN", "-o", "IN"};
    // The two names differ as text and lead to one file, so comparing the arguments as strings
    // would miss this case.
    QTest::newRow("report into a link to its file") << QStringList{"report", "IN", "-o", "LINK"};
    QTest::newRow("apply into its base") << QStringList{"apply", "TEXT", "IN", "-o", "IN"};
    QTest::newRow("apply into its text") << QStringList{"apply", "TEXT", "IN", "-o", "TEXT"};
}

// Writing over an input counts as a mistake in the arguments, so the code is 2, and both inputs
// must come through unchanged. The check of the configuration also covers the LINK row, because a
// write through the link would land in that file.
void TestCli::outputThatIsAnInputIsRefused()
{
    QFETCH(QStringList, arguments);
    WriteAll(file, Zh8File);
    const QString link = dir.filePath(QStringLiteral("link.cf8"));
    // The folder is shared between the rows and QFile::link does not replace an existing name, so
    // the link of the row before has to go first.
    QFile::remove(link);
    QVERIFY(QFile::link(file, link));
    const QString text = dir.filePath(QStringLiteral("settings.txt"));
    const QByteArray settings = "Задержки: вход: 0 с\n";
    WriteAll(text, settings);
    arguments = Placed(arguments, {{QStringLiteral("LINK"), link}, {QStringLiteral("IN"), file}, {QStringLiteral("TEXT"), text}});

    const CliRun run = Cli(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("input"), run.err.constData());
    QCOMPARE(ReadAll(file), Zh8File);
    QCOMPARE(ReadAll(text), settings);
}

void TestCli::outputThatIsNoFileIsRefused_data()
{
    QTest::addColumn<QString>("place");  // what stands at the output: fifo, socket, folder, or a path
    QTest::addColumn<QStringList>("arguments");  // OUT stands for the output, IN for a configuration
    QTest::addColumn<QString>("reason");

    const QStringList report{"report", "IN", "-o", "OUT"};
    QTest::newRow("report into a FIFO") << "fifo" << report << "a FIFO";
    QTest::newRow("new into a FIFO") << "fifo" << QStringList{"new", "KV717ZH8", "-o", "OUT"} << "a FIFO";
    QTest::newRow("card into a FIFO") << "fifo" << QStringList{"card", "IN", "-o", "OUT"} << "a FIFO";
    // Cli does not close the child's standard input. If the program read its settings text from
    // there before looking at the output, it would wait until the time limit and give -1, so the
    // expected 1 also fixes the order of these steps.
    QTest::newRow("apply into a FIFO") << "fifo" << QStringList{"apply", "-", "IN", "-o", "OUT"} << "a FIFO";
    QTest::newRow("report into a socket") << "socket" << report << "a socket";
    QTest::newRow("report into a folder") << "folder" << report << "a folder";
    QTest::newRow("new into a folder with --force") << "folder" << QStringList{"new", "KV717ZH8", "-o", "OUT", "--force"}
                                                    << "a folder";
    QTest::newRow("report into a device") << "/dev/null" << report << "a device";
    // The test's stdout is a pipe; "-" is the name for it.
    QTest::newRow("report into stdout by its path") << "/dev/stdout" << report << "a FIFO";
}

void TestCli::outputThatIsNoFileIsRefused()
{
    QFETCH(QString, place);
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    // An entry left by an earlier test would make the final check for an empty journal fail.
    QDir(Journal::DefaultFolder()).removeRecursively();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    WriteAll(file, Zh8File);
    QString out = place;
    // A place that starts with a slash is a path the system provides and is used as it stands. The
    // other words name a kind of object, which is created in this row's own folder, for example as
    // fifo.html.
    if (!place.startsWith(QLatin1Char('/'))) {
        out = folder.filePath(place + QStringLiteral(".html"));
        const QByteArray native = QFile::encodeName(out);
        if (place == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else if (place == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(out));
        } else {
            // Binding a local socket to a path creates the entry in the folder, and closing the
            // descriptor does not remove it, so the socket file is still there when the program
            // runs.
            const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(socket >= 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The field for the path is short and of fixed size. The strict comparison keeps one
            // byte over, which the zeroed structure leaves as the terminating zero.
            QVERIFY(size_t(native.size()) < sizeof address.sun_path);
            std::copy(native.cbegin(), native.cend(), address.sun_path);
            QCOMPARE(::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
            ::close(socket);
        }
    }
    arguments = Placed(arguments, {{QStringLiteral("OUT"), out}, {QStringLiteral("IN"), file}});

    // Cli gives -1 for a run that hangs.
    const CliRun run = Cli(arguments);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errText().contains(reason), run.err.constData());
    QVERIFY2(run.err.contains("nothing was written"), run.err.constData());
    // Only what the test put there: no temporary, and the journal took nothing.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
             place.startsWith(QLatin1Char('/')) ? 0 : 1);
    QVERIFY(Journal().Entries().isEmpty());
}

void TestCli::cutSaveGivesTheSystemsReason_data()
{
    QTest::addColumn<bool>("fullDisk");  // else a file size limit below the file's
    QTest::addColumn<int>("error");
    QTest::newRow("full disk") << true << ENOSPC;
    QTest::newRow("file size limit") << false << EFBIG;
}

// Makes the save fail part way, either on a small full disk or under a limit on file size, and
// expects the system's own reason on stderr and no trace in the folder. The child is started
// directly because Cli offers no way to change the process before the program begins.
void TestCli::cutSaveGivesTheSystemsReason()
{
    QFETCH(bool, fullDisk);
    QFETCH(int, error);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Declared after the folder, so it is destroyed before the folder is removed.
    std::optional<SmallDisk> disk;
    QStringList before;
    if (fullDisk) {
        disk.emplace(folder.path(), 4);
        // Without the needed rights this row is skipped rather than failed; the file size row does
        // not need the disk.
        if (!disk->mounted())
            QSKIP("mounting a small file system needs the superuser");
        QFile filler(folder.filePath(QStringLiteral("filler")));
        // Unbuffered, so that each write goes to the system at once and its failure ends the loop.
        // With a buffer, writes could seem to succeed after the space had run out.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        // Small pieces fill the disk closely: the loop ends at the first 512 bytes that cannot be
        // written.
        while (filler.write(QByteArray(512, 'x')) > 0) {
        }
        // The filler remains beside the output, so it belongs to the expected listing; in the
        // other row the folder must end up empty.
        before << QStringLiteral("filler");
    }
    QProcess process;
    if (!fullDisk) {
        // The modifier runs in the child just before the program is started, and the limit carries
        // over into the program. Setting it in this process would cut the test's own files as
        // well.
        process.setChildProcessModifier([] {
            rlimit limit{};
            // The header alone is 146 bytes, so a limit of 100 stops the file of any model before
            // it is complete.
            limit.rlim_cur = limit.rlim_max = 100;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    process.start(QStringLiteral(PROGKV717_CLI),
                  {QStringLiteral("new"), QStringLiteral("KV717ZC8"), QStringLiteral("-o"), folder.filePath(QStringLiteral("x.cf8"))});
    QVERIFY(process.waitForFinished(30000));
    // Passing the size limit raises SIGXFSZ, which by default kills the process. A normal exit
    // with code 1 therefore needs the program to outlive the signal and take the error from the
    // write.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(err.contains(::strerror(error)), err.constData());
    // No temporary left beside the output, and no output.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), before);
}

void TestCli::journalThatCannotKeepTheCopy()
{
    // The data folder is a file: the journal cannot be made.
    const QString blocked = dir.filePath(QStringLiteral("data"));
    WriteAll(blocked, "in the way");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), blocked);
    const QByteArray earlier = GoldenFile(QStringLiteral("KV717LM"));
    WriteAll(file, earlier);

    // Replacing a configuration depends on keeping its old bytes. When the journal cannot take
    // them, the command fails and the file stays as it was.
    const CliRun refused = Cli({"new", "KV717ZH8", "-o", file}, environment);
    QCOMPARE(refused.exitCode, 1);
    QCOMPARE(ReadAll(file), earlier);
    QVERIFY2(refused.err.contains("--force"), refused.err.constData());

    // With --force the write goes ahead without a copy, but the failure of the journal must still
    // be told, on stderr and with exit code 0.
    const CliRun forced = Cli({"new", "KV717ZH8", "-o", file, "--force"}, environment);
    QCOMPARE(forced.exitCode, 0);
    QCOMPARE(ReadAll(file), Zh8File);
    QVERIFY(forced.err.startsWith("Journal not written: "));

    // A new file has nothing to keep.
    const QString fresh = dir.filePath(QStringLiteral("fresh.cf8"));
    // The journal is as blocked as before, and still this run succeeds: with no earlier file there
    // is nothing to copy, so the journal's state must not matter.
    QCOMPARE(Cli({"new", "KV717ZH8", "-o", fresh}, environment).exitCode, 0);
}

void TestCli::showPrintsEverySetting_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("lines");
    // These are the first four image bytes of a factory file, 08 05 2D 00 in Zh8File: 8, 5, and a
    // period of 0x2D = 45 seconds whose high byte is zero.
    const QStringList head = {"Радиоканал: число посылок по тревоге: 8", "Радиоканал: число посылок по изменению: 5",
                              "Радиоканал: период контроля канала: 45 с"};
    const QStringList delays = {"Задержки: вход: 15 с", "Задержки: выход: 30 с"};
    // In the factory ZH8 image, loop 1 has its type at offset 4 (0x07) and its event at offset 5
    // (0x17, code 23). Loop 8 holds 0x83 and 0x04: one type byte that is shown as two settings,
    // the type and the power reset, followed by event code 4.
    const QStringList panel = {
        "Прибор, шлейф 1 (зона 01): тип: Дверной",
        "Прибор, шлейф 1 (зона 01): событие: 134 - ВХОД/ВЫХОД (код 23)",
        "Прибор, шлейф 6 (зона 06): тип: Тихий тревожный",
        "Прибор, шлейф 8 (зона 08): тип: Пожарный",
        "Прибор, шлейф 8 (зона 08): сброс питания: вкл",
        "Прибор, шлейф 8 (зона 08): событие: 110 - ПОЖАР (код 4)",
    };
    // The last zone of the largest numbering: the panel has zones 1 to 8 and each expander adds
    // eight, so loop 8 of expander 8 is zone 8 * 8 + 8 = 72.
    QTest::newRow("ZC8") << "KV717ZC8"
                         << head + delays + panel
                                + QStringList{"Зонные расширители: расширитель 1: выкл",
                                              "Расширитель 8, шлейф 8 (зона 72): тип: Отключен",
                                              "Расширитель 8, шлейф 8 (зона 72): сброс питания: выкл",
                                              "Расширитель 8, шлейф 8 (зона 72): событие: 651 - РЕЗЕРВ (код 222)",
                                              "Прочие байты: байт 166: 255"};
    QTest::newRow("ZH8") << "KV717ZH8" << head + delays + panel + QStringList{"Расширители разделов: расширитель 8: выкл"};
    QTest::newRow("Q2") << "KV717Q2"
                        << head
                               + QStringList{"Прибор, шлейф 1 (зона 01): тип: Тревожный",
                                             "Прибор, шлейф 1 (зона 01): сброс питания: выкл",
                                             "Прибор, шлейф 1 (зона 01): событие: 123 - Т.К.ГРОМКАЯ (код 16)",
                                             "Прибор, шлейф 2 (зона 02): тип: Пожарный",
                                             "Прибор, шлейф 2 (зона 02): сброс питания: вкл"};
    QTest::newRow("LD") << "KV717LD"
                        << head + QStringList{"Доп.входы: уровень входа POW: '1'", "Радиоканал: контроль канала связи: Быстрый"};
}

// The rows name chosen lines, not the whole output, and the model has to come first. The
// comparison is between whole lines, so a correct text with something added to it does not count.
void TestCli::showPrintsEverySetting()
{
    QFETCH(QString, model);
    QFETCH(QStringList, lines);
    QCOMPARE(Cli({QStringLiteral("new"), model, QStringLiteral("-o"), file}).exitCode, 0);
    const CliRun run = Cli({QStringLiteral("show"), file});
    QCOMPARE(run.exitCode, 0);
    const QStringList shown = QString::fromUtf8(run.out).split(QLatin1Char('\n'));
    QCOMPARE(shown.first(), model);
    for (const QString &line : lines)
        QVERIFY2(shown.contains(line), qPrintable(line));
}

// Values outside the lists are not damage: the file must load and show must exit with 0, giving
// the number where it has no text. Otherwise such a setting could not be seen at all.
void TestCli::showNamesValuesWithoutTextByNumber()
{
    ProgramState state;
    LoadDefaultImage(state, QStringLiteral("KV717ZC8"));
    state.Image(4) = 0x0C;     // loop 1: no such type
    state.Image(5) = 139;      // and an event past the catalogue
    // One byte holds both delays, the entry index in the low half and the exit index in the high
    // half: 0x3F gives 15 and 3. The factory ZH8 byte at this offset is 0x13, index 3 for entry
    // and 1 for exit, shown as 15 s and 30 s, so index 3 exists for entry only.
    state.Image(6) = 0x3F;     // delay indices 15 and 3
    // One bit per expander, the lowest for expander 1: 0x81 = 1000 0001 sets the first and the
    // last, which catches a reversed bit order only together with a row that sets one of them,
    // such as the report test's 0x01.
    state.Image(21) = 0x81;
    WriteAll(file, ConfigFileBytes(state));
    const CliRun run = Cli({QStringLiteral("show"), file});
    QCOMPARE(run.exitCode, 0);
    const QStringList shown = QString::fromUtf8(run.out).split(QLatin1Char('\n'));
    for (const char *line : {"Прибор, шлейф 1 (зона 01): тип: код 12 (нет в списке типов)",
                             "Прибор, шлейф 1 (зона 01): событие: код 139 (нет в каталоге)",
                             "Задержки: вход: индекс 15 (нет в списке)", "Задержки: выход: индекс 3 (нет в списке)",
                             "Зонные расширители: расширитель 1: вкл", "Зонные расширители: расширитель 8: вкл"})
        QVERIFY2(shown.contains(QString::fromUtf8(line)), line);
}

// Takes the period as the example because it spans two bytes: low 44 and high 1 make 44 + 1 * 256
// = 300 seconds. Both offsets and both raw bytes must be given, low byte first.
void TestCli::showAsJson()
{
    ProgramState state;
    LoadDefaultImage(state, QStringLiteral("KV717LD"));
    state.Image(layout::RadioCheckPeriodLow) = 44;
    state.Image(layout::RadioCheckPeriodHigh) = 1;
    WriteAll(file, ConfigFileBytes(state));
    const CliRun run = Cli({QStringLiteral("show"), QStringLiteral("--json"), file});
    QCOMPARE(run.exitCode, 0);
    const QJsonArray settings = QJsonDocument::fromJson(run.out).array();
    // Output that is not valid JSON parses to an empty array, so it fails here on the count,
    // before entries are picked by index.
    QCOMPARE(settings.size(), 11);
    const QJsonObject period = settings.at(2).toObject();
    QCOMPARE(period.value("place").toString(), QStringLiteral("Радиоканал"));
    QCOMPARE(period.value("name").toString(), QStringLiteral("период контроля канала"));
    QCOMPARE(period.value("value").toString(), QStringLiteral("300 с"));
    QCOMPARE(period.value("offsets").toArray(), (QJsonArray{2, 3}));
    QCOMPARE(period.value("raw").toArray(), (QJsonArray{44, 1}));
    QCOMPARE(settings.last().toObject().value("name").toString(), QStringLiteral("байт 9"));
}

void TestCli::diffFiles_data()
{
    QTest::addColumn<QString>("secondModel");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    // Offset 0 already holds 8 in the factory image, so this write changes nothing and the two
    // files are equal.
    QTest::newRow("equal") << "KV717ZH8" << 0 << 8 << 0 << "";
    // After loop 1 at offsets 4 and 5 and the delays at 6, the other loops take two bytes each,
    // type then event. Loop 3 is thus at 9 and 10, and its event goes from 0x15 = 21 to 131.
    QTest::newRow("loop 3 event") << "KV717ZH8" << 10 << 131 << 4
                                  << "Прибор, шлейф 3 (зона 03): событие: 132 - ВНУТРЕННЯЯ (код 21) → код 131 (нет в каталоге)\n";
    // Loop 7 has its type at 7 + 2 * 5 = 17. The byte goes from 0x83 to 0x93, and the only bit
    // that differs, 0x10, has no setting of its own; it is told as a surplus bit, since otherwise
    // both sides would read the same.
    QTest::newRow("loop 7 type bit 4") << "KV717ZH8" << 17 << 0x93 << 4
                                       << "Прибор, шлейф 7 (зона 07): тип: Пожарный → Пожарный (лишние биты 0x10)\n";
    // Between two models there is one line and no list of settings, because the same offset need
    // not mean the same thing in both.
    QTest::newRow("other model") << "KV717Q8" << 0 << 8 << 4 << "Модели различаются: KV717ZH8 и KV717Q8\n";
}

// The first file is always the factory ZH8 and the second is the row's model with one image byte
// replaced. Differences are a result and not an error, so stderr stays empty even with exit code
// 4.
void TestCli::diffFiles()
{
    QFETCH(QString, secondModel);
    QFETCH(int, offset);
    QFETCH(int, value);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    WriteAll(file, Zh8File);
    ProgramState state;
    LoadDefaultImage(state, secondModel);
    state.Image(offset) = quint8(value);
    const QString second = dir.filePath(QStringLiteral("second.cf8"));
    WriteAll(second, ConfigFileBytes(state));
    const CliRun run = Cli({QStringLiteral("diff"), file, second});
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(QString::fromUtf8(run.out), out);
    QCOMPARE(run.err, QByteArray());
}

// Keeps the four results of diff apart for scripts: 0 for equal, 4 for different, 1 for a file
// that cannot be used and 2 for wrong arguments.
void TestCli::diffRefusedOrMissing()
{
    WriteAll(file, Zh8File);
    const QString damaged = dir.filePath(QStringLiteral("damaged.cf8"));
    QByteArray bytes = Zh8File;
    // File offset 150 is image offset 2, as the image starts at 148. The byte goes from 0x2D to
    // 0x09 while header and length stay right, so the reader has to notice it from the content.
    bytes[150] = 0x09;
    WriteAll(damaged, bytes);
    // The damaged file is tried in both positions, so a message that always named the first or the
    // second argument would fail one of the runs.
    for (const QStringList &files : {QStringList{file, damaged}, QStringList{damaged, file}}) {
        const CliRun run = Cli(QStringList{QStringLiteral("diff")} + files);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        // Which of the two, what is wrong with it, and what to do.
        const QStringList lines = run.errText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], damaged + QStringLiteral(": Файл поврежден"));
        QVERIFY(lines[1].contains(QStringLiteral("журнала")));
    }
    const CliRun missing = Cli({QStringLiteral("diff"), file, dir.filePath(QStringLiteral("missing.cf8"))});
    QCOMPARE(missing.exitCode, 1);
    QCOMPARE(missing.out, QByteArray());
    QCOMPARE(missing.errText(), dir.filePath(QStringLiteral("missing.cf8")) + QStringLiteral(": Такого файла нет. Проверьте имя и папку.\n"));
    const CliRun folder = Cli({QStringLiteral("diff"), file, dir.path()});
    QCOMPARE(folder.exitCode, 1);
    QVERIFY2(folder.errText().startsWith(dir.path() + QStringLiteral(": Файл не найден\nЭто папка, а не файл.")), folder.err.constData());
    QCOMPARE(Cli({QStringLiteral("diff"), file, file}).exitCode, 0);
    QCOMPARE(Cli({QStringLiteral("diff"), file}).exitCode, 2);
}

void TestCli::showRefusesDamagedFiles_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("message");
    QByteArray damaged = Zh8File;
    damaged[150] = 0x09;
    QByteArray lowerFamily = Zh8File;
    // Offset 32 is the family name just behind the 32-byte signature. The model id at offset 64
    // keeps its capitals, so only the family is wrong.
    lowerFamily.replace(32, 5, "kv717");
    QTest::newRow("damaged") << damaged << "Файл поврежден";
    // The body fits the size byte: 2 + 10 + 1 = 13 bytes for 0x0A = 10. The fault lies in the size
    // itself, since a ZH8 image has 23 bytes, so checking the file's length against its own header
    // is not enough.
    QTest::newRow("wrong size byte") << Header("KV717ZH8", 0x0A) + Hex("7E 44 08 05 2D 00 01 00 00 00 00 00 64")
                                     << "Файл поврежден";
    QTest::newRow("bad family") << lowerFamily << "Неверный формат файла";
    QTest::newRow("empty") << QByteArray() << "Неверный формат файла";
    QTest::newRow("unknown model") << Header("KV717ZX", 0x17) + Zh8File.mid(146)
                                   << "Устройство \"KV717ZX\"\r\nне поддерживается";
}

void TestCli::showRefusesDamagedFiles()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, message);
    WriteAll(file, contents);
    // Both commands read a configuration and have to refuse it in the same words.
    for (const char *command : {"show", "report"}) {
        const CliRun run = Cli({QString::fromLatin1(command), file});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray());
        // The file, the reader's text on one line, then what to do.
        const QString shown = QString(message).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        QVERIFY2(QString::fromUtf8(run.err).startsWith(file + QStringLiteral(": ") + shown + QLatin1Char('\n')), run.err.constData());
        // One line for the problem and one for the advice. The reader's text for an unknown model
        // has a line break of its own, which must have become a blank, or there would be three.
        QCOMPARE(run.errText().count(QLatin1Char('\n')), 2);
    }

    const CliRun missing = Cli({QStringLiteral("show"), dir.filePath(QStringLiteral("missing.cf8"))});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(missing.err.contains("missing.cf8"));
}

void TestCli::reportToFileAndStdout()
{
    ProgramState state;
    LoadDefaultImage(state, QStringLiteral("KV717ZC8"));
    // Switches on the first expander only, so the list covers a panel with one expander in use;
    // the heading of expander 8 is still expected further down.
    state.Image(21) = 0x01;
    WriteAll(file, ConfigFileBytes(state));
    const QString text = *LoopListText(state.TxFrame, *state.Model());

    const QString out = dir.filePath(QStringLiteral("list.txt"));
    const CliRun toFile = Cli({QStringLiteral("report"), file, QStringLiteral("-o"), out});
    QCOMPARE(toFile.exitCode, 0);
    QCOMPARE(toFile.out, QByteArray());
    const QByteArray bytes = ReadAll(out);
    QCOMPARE(bytes, ToCp1251(text));
    // The worked example's lines, in Windows-1251: "Дверной" and "Пожарный (сброс)".
    QVERIFY(bytes.contains(" 01: 01   " + QByteArray::fromHex("C4E2E5F0EDEEE9") + QByteArray(12, ' ') + "134 - "));
    // The type column is 19 characters wide: the 7 letters of the first type are followed by 12
    // blanks, and the 16 characters of this one by 3, counting the blanks before the event number.
    QVERIFY(bytes.contains(" 07: 07   " + QByteArray::fromHex("CFEEE6E0F0EDFBE92028F1E1F0EEF129") + "   110 - "));
    QVERIFY(bytes.contains(QByteArray::fromHex("D0E0F1F8E8F0E8F2E5EBFC20B9") + "8 -"));

    const CliRun toStdout = Cli({QStringLiteral("report"), file});
    QCOMPARE(toStdout.exitCode, 0);
    // The same list in two encodings: UTF-8 for a console when no output is named, Windows-1251
    // when -o is given, and that holds for "-" too.
    QCOMPARE(toStdout.out, text.toUtf8());

    // "-": the file's own bytes, for a pipe.
    const CliRun piped = Cli({QStringLiteral("report"), file, QStringLiteral("-o"), QStringLiteral("-")});
    QCOMPARE(piped.exitCode, 0);
    QCOMPARE(piped.out, bytes);
    const CliRun newPiped = Cli({QStringLiteral("new"), QStringLiteral("KV717ZH8"), QStringLiteral("-o"), QStringLiteral("-")});
    QCOMPARE(newPiped.exitCode, 0);
    // The header contains zero bytes, so this also shows that the binary file passes through the
    // pipe whole, with nothing cut off or translated.
    QCOMPARE(newPiped.out, Zh8File);
}

// This model has no loops to list. The refusal must come before the output is created, so that no
// empty file is left behind.
void TestCli::reportOfTransmitterFails()
{
    QCOMPARE(Cli({QStringLiteral("new"), QStringLiteral("KV717LD"), QStringLiteral("-o"), file}).exitCode, 0);
    const QString out = dir.filePath(QStringLiteral("none.txt"));
    const CliRun run = Cli({QStringLiteral("report"), file, QStringLiteral("-o"), out});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.err.contains("KV717LD"));
    QVERIFY(!QFile::exists(out));
}

void TestCli::help()
{
    const CliRun run = Cli({QStringLiteral("--help")});
    QCOMPARE(run.exitCode, 0);
    for (const char *command : {"new", "show", "report", "read", "write", "diff", "verify"})
        QVERIFY(run.out.contains(command));
    const CliRun commandHelp = Cli({QStringLiteral("new"), QStringLiteral("--help")});
    QCOMPARE(commandHelp.exitCode, 0);
    QVERIFY(commandHelp.out.contains("new"));
    // The help of new has to list model ids; one of them stands for the catalogue.
    QVERIFY(commandHelp.out.contains("KV717LM"));
}

void TestCli::portsListsSystemPorts()
{
    const CliRun run = Cli({"ports"});
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QList<SerialPortEntry> ports = SerialPortList();
    // The expectation is the port list read in this process, so the test fits any machine. With no
    // ports both lists are empty and the loop below does nothing.
    QCOMPARE(lines.size(), ports.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char('\t'));
        // The number of tab-separated fields is fixed, so scripts can rely on the columns; the
        // second one is the location that the system uses for the port.
        QCOMPARE(fields.size(), 6);
        QCOMPARE(fields[1], ports[i].systemLocation);
    }
    QCOMPARE(Cli({"ports", "extra"}).exitCode, 2);
}


void TestCli::cardInShowJsonAndDiff()
{
    const QString plain = dir.filePath(QStringLiteral("plain.cf8"));
    WriteAll(plain, Zh8File);
    // The card simply follows the complete configuration, whose own bytes are the same as in the
    // plain file.
    WriteAll(file, Zh8File + CardBlock(Zh8Card()));
    const CliRun shown = Cli({QStringLiteral("show"), file});
    QCOMPARE(shown.exitCode, 0);
    QCOMPARE(shown.err, QByteArray());
    // The settings as a file without a card shows them, then every field and every zone of the model.
    const QByteArray settings = Cli({QStringLiteral("show"), plain}).out;
    QVERIFY(shown.out.startsWith(settings));
    QCOMPARE(QString::fromUtf8(shown.out.mid(settings.size())).split(QLatin1Char('\n')),
             (QStringList{QStringLiteral("Объект: название: Склад: \"Восток\""), QStringLiteral("Объект: адрес: "),
                          QStringLiteral("Объект: договор: "), QStringLiteral("Объект: телефон: "),
                          QStringLiteral("Объект: монтажник: "), QStringLiteral("Объект: заметки: ключ у охраны\\nC:\\\\"),
                          QStringLiteral("Прибор, шлейф 1 (зона 01): название: "),
                          QStringLiteral("Прибор, шлейф 2 (зона 02): название: "),
                          QStringLiteral("Прибор, шлейф 3 (зона 03): название: Коридор"),
                          QStringLiteral("Прибор, шлейф 4 (зона 04): название: "),
                          QStringLiteral("Прибор, шлейф 5 (зона 05): название: "),
                          QStringLiteral("Прибор, шлейф 6 (зона 06): название: "),
                          QStringLiteral("Прибор, шлейф 7 (зона 07): название: "),
                          QStringLiteral("Прибор, шлейф 8 (зона 08): название: "), QString()}));

    // JSON: the card's entries carry no bytes.
    const CliRun json = Cli({QStringLiteral("show"), QStringLiteral("--json"), file});
    QCOMPARE(json.exitCode, 0);
    const QJsonArray entries = QJsonDocument::fromJson(json.out).array();
    // A card on a ZH8 adds 6 fields and 8 zone names at the end, 14 entries. The notes are the
    // last of the fields, so they come just before the 8 zones, ninth from the end.
    const QJsonObject notes = entries.at(entries.size() - 9).toObject();
    // The whole object is compared, so an entry that had offsets or raw values, even empty ones,
    // would fail.
    QCOMPARE(notes, (QJsonObject{{"place", QStringLiteral("Объект")}, {"name", QStringLiteral("заметки")},
                                 {"value", QStringLiteral("ключ у охраны\\nC:\\\\")}}));

    // Cards that differ are settings that differ.
    const CliRun differences = Cli({QStringLiteral("diff"), plain, file});
    QCOMPARE(differences.exitCode, 4);
    // The empty side of a difference is printed as nothing, which leaves two blanks before the
    // arrow. Fields and zones that are empty in both files are not listed.
    QCOMPARE(QString::fromUtf8(differences.out),
             QStringLiteral("Объект: название:  → Склад: \"Восток\"\n"
                            "Объект: заметки:  → ключ у охраны\\nC:\\\\\n"
                            "Прибор, шлейф 3 (зона 03): название:  → Коридор\n"));
    QCOMPARE(Cli({QStringLiteral("diff"), file, file}).exitCode, 0);
}

void TestCli::damagedCardIsToldAndTheFileOpens_data()
{
    QTest::addColumn<QStringList>("arguments");  // FILE stands for the file with the damaged card
    QTest::addColumn<QStringList>("plainArguments");  // the same for the file without a card
    QTest::newRow("show") << QStringList{"show", "FILE"} << QStringList{"show", "PLAIN"};
    QTest::newRow("show --json") << QStringList{"show", "--json", "FILE"} << QStringList{"show", "--json", "PLAIN"};
    // The damaged card is dropped and the settings are equal, so the result must match a plain
    // file compared with itself: no differences and exit code 0.
    QTest::newRow("diff") << QStringList{"diff", "FILE", "PLAIN"} << QStringList{"diff", "PLAIN", "PLAIN"};
    QTest::newRow("report") << QStringList{"report", "FILE"} << QStringList{"report", "PLAIN"};
}

void TestCli::damagedCardIsToldAndTheFileOpens()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, plainArguments);
    const QString plain = dir.filePath(QStringLiteral("plain.cf8"));
    WriteAll(plain, Zh8File);
    // Cutting five bytes off the end touches only the card; the configuration before it stays
    // complete, which is why the file must still open.
    WriteAll(file, Zh8File + CardBlock(Zh8Card()).chopped(5));
    arguments = Placed(arguments, {{QStringLiteral("FILE"), file}, {QStringLiteral("PLAIN"), plain}});
    plainArguments = Placed(plainArguments, {{QStringLiteral("PLAIN"), plain}});

    const CliRun run = Cli(arguments);
    // The expectation comes from running the same command on the file without a card. The damaged
    // one may differ only on stderr, so scripts that read stdout are not disturbed.
    const CliRun expected = Cli(plainArguments);
    QCOMPARE(run.exitCode, expected.exitCode);
    QCOMPARE(run.out, expected.out);
    QCOMPARE(run.errText(), file + QStringLiteral(": the object card fails its check: the card was dropped and the "
                                                  "settings loaded; the file's old bytes go to the journal when it is "
                                                  "next replaced.\n"));
}

void TestCli::zoneNamesBeyondTheModelAreCounted()
{
    // Named on a ZC8: zones 19 and 72 are not the transmitter's, zone 2 is.
    ObjectCard card;
    card.SetZoneName(2, QStringLiteral("Окно"));
    card.SetZoneName(19, QStringLiteral("Склад"));
    card.SetZoneName(72, QStringLiteral("Гараж"));
    // The zone names are stored by number without regard to the model, so a card can name zones
    // that the LD lacks: of 2, 19 and 72 only zone 2 is shown and the other two are counted.
    WriteAll(file, GoldenFile(QStringLiteral("KV717LD")) + CardBlock(card));
    const CliRun run = Cli({QStringLiteral("show"), file});
    // Names that do not fit the model are worth a message but are no failure, so the code stays 0
    // and the text goes to stderr.
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains("Прибор, шлейф 2 (зона 02): название: Окно\n"));
    QVERIFY(!run.out.contains("Склад"));
    QCOMPARE(run.errText(), file + QStringLiteral(": the object card names 2 zone(s) a KV717LD does not have; they are "
                                                  "kept in the file but not shown.\n"));
}

void TestCli::journalNamesTheObject()
{
    QDir(Journal::DefaultFolder()).removeRecursively();
    // Two files replaced by new: one with a card, one without; each leaves an overwritten entry.
    const QString plain = dir.filePath(QStringLiteral("plain.cf8"));
    // Both files start as KV717LD, a model other than the one new writes, so replacing them really
    // changes bytes and leaves an entry.
    WriteAll(plain, GoldenFile(QStringLiteral("KV717LD")));
    WriteAll(file, GoldenFile(QStringLiteral("KV717LD")) + CardBlock(Zh8Card()));
    QCOMPARE(Cli({QStringLiteral("new"), QStringLiteral("KV717ZH8"), QStringLiteral("-o"), plain}).exitCode, 0);
    QCOMPARE(Cli({QStringLiteral("new"), QStringLiteral("KV717ZH8"), QStringLiteral("-o"), file}).exitCode, 0);
    const CliRun listed = Cli({QStringLiteral("journal")});
    QCOMPARE(listed.exitCode, 0);
    const QStringList lines = QString::fromUtf8(listed.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    // The newest entry comes first: the file with the card was replaced second and is listed on
    // the first line.
    const QStringList withCard = lines[0].split(QLatin1Char('\t'));
    const QStringList without = lines[1].split(QLatin1Char('\t'));
    QCOMPARE(withCard.size(), 6);
    QCOMPARE(withCard[4], QFileInfo(file).canonicalFilePath());
    QCOMPARE(withCard[5], QStringLiteral("Склад: \"Восток\""));
    // Without an object name the last column is left out altogether, giving five fields and not a
    // sixth, empty one. The path of the replaced file is field 4 in both cases.
    QCOMPARE(without.size(), 5);
    QCOMPARE(without[4], QFileInfo(plain).canonicalFilePath());
}

void TestCli::journalPathsAreTheSystemsBytes()
{
    // A data folder and a file whose names are in Windows-1251: no UTF-8 decoder gives these bytes back.
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const QByteArray data = folder + ToCp1251(QStringLiteral("Данные"));
    const QByteArray config = folder + ToCp1251(QStringLiteral("Объект.cf8"));
    // Created by a native call, as QDir could not be given this name.
    QCOMPARE(::mkdir(data.constData(), 0700), 0);
    QCOMPARE(CliBytes({"new", "KV717LD", "-o", config}).exitCode, 0);
    char resolved[PATH_MAX];
    // Resolved while the file exists, since realpath fails for a missing one. The journal stores
    // resolved paths, and these bytes are what its column is compared with.
    QVERIFY(::realpath(config.constData(), resolved));
    // CliBytes takes no environment, so the variable is changed in this process and the children
    // inherit it. The checks on those runs wait until it has been put back: a failed check leaves
    // the function at once, and later code would then work with the wrong data folder.
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data);
    const CliRun replaced = CliBytes({"new", "KV717ZH8", "-o", config});
    const CliRun listedFolder = CliBytes({"journal", "--folder"});
    const CliRun listed = CliBytes({"journal"});
    // The data folder is new, so the journal has one entry and the whole output is one line. Its
    // line feed is removed first, or it would become part of the last column.
    const QList<QByteArray> columns = listed.out.chopped(listed.out.endsWith('\n') ? 1 : 0).split('\t');
    // What journal printed is given back as it is, as `show "$(journal | cut -f4)"` does.
    const CliRun shown = CliBytes({"show", columns.value(3)});
    qputenv("XDG_DATA_HOME", savedData);
    // The toolkit cannot name these to remove them.
    QCOMPARE(std::system(("rm -rf '" + data + "' '" + config + "'").constData()), 0);

    QCOMPARE(replaced.exitCode, 0);
    QCOMPARE(listedFolder.exitCode, 0);
    QCOMPARE(listedFolder.out, data + "/Merovata/ProgKV717/journal\n");
    QCOMPARE(listed.exitCode, 0);
    // A missing column reads as empty through value(), so a short line fails this check with the
    // output shown instead of stopping the program on a bad index.
    QVERIFY2(columns.value(3).startsWith(data + "/Merovata/ProgKV717/journal/"), listed.out.constData());
    QVERIFY2(columns.value(3).endsWith(" KV717LD overwritten.cf8"), listed.out.constData());
    QCOMPARE(columns.value(4), QByteArray(resolved));
    QCOMPARE(shown.exitCode, 0);
    // The copy named in the journal must open as the old model, which tells that its path came
    // through unharmed and that it holds the replaced file and not the new one.
    QVERIFY(shown.out.startsWith("KV717LD"));
}

// Supplies main with a core application only, so the tests run on a machine without a display.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
