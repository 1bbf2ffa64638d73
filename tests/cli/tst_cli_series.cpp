// progkv717-cli series end to end: two benches of devices plugged in one after
// another, a values file, the lines on stdout, the record and the report; Ctrl+C.

#include "CliTestSupport.h"
#include "SerialSimProcess.h"

#include "documents/Csv.h"
#include "journal/ConfigDocument.h"
#include "model/ProgramState.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace kv717;
using namespace kv717::test;

namespace {

// True only when the file opens and takes the whole array, so a short write fails the caller's
// QVERIFY. WriteOnly empties an existing file first, and the QFile closes on return, before the
// program under test reads it.
bool WriteFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The class has no members: a case makes its own simulated devices and temporary folder, so the
// cases share nothing through it. Cli serves runs that end by themselves; runs that must be
// signalled while working go through a QProcess, whose id kill needs.
class TestCliSeries : public QObject {
    Q_OBJECT
private slots:
    void twoPortsWithValues();
    void interruptKeepsRecordAndReport();
    // Qt Test does not run a slot ending in _data as a case; it calls it first to fill the rows of
    // the slot with the same name.
    void closeLetsTheExchangeGo_data();
    void closeLetsTheExchangeGo();
    void detailsQuotedBesideTheResult();
    void reportPlaceCheckedFirst();
};

void TestCliSeries::twoPortsWithValues()
{
    SerialSimProcess first, second;
    for (SerialSimProcess *sim : {&first, &second})
        QVERIFY(sim->start({QStringLiteral("--model"), QStringLiteral("KV717LD"), QStringLiteral("--replug"), QStringLiteral("1.5,3")}));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ld.cf8"));
    // The program makes the settings file itself, and the exit code is checked here so that a
    // failure of new is not mistaken for one of series.
    QCOMPARE(Cli({QStringLiteral("new"), QStringLiteral("KV717LD"), QStringLiteral("-o"), file}).exitCode, 0);
    const QString values = dir.filePath(QStringLiteral("values.csv"));
    // Under the header stand four rows, as many as the devices --count asks for. The header names
    // the two settings the columns fill, split by a semicolon like the cells.
    QVERIFY(WriteFile(values, QStringLiteral("Радиоканал: число посылок по тревоге;Объект: название\n"
                                             "3;Склад 1\n4;Склад 2\n5;Склад 3\n6;Склад 4\n").toUtf8()));
    const QString report = dir.filePath(QStringLiteral("series.pdf"));
    const CliRun run = Cli({QStringLiteral("series"), file, QStringLiteral("--port"), first.path(), QStringLiteral("--port"),
                            second.path(), QStringLiteral("--count"), QStringLiteral("4"), QStringLiteral("--values"), values,
                            QStringLiteral("--report"), report, QStringLiteral("--json")});
    QVERIFY2(run.exitCode == 0, run.err.constData());

    // Trimming drops the last line end; otherwise the split would give an empty fifth element and
    // the size check would fail.
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 4);
    QSet<QString> ports;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A line that is no JSON gives an empty object, whose number reads as 0 and so fails
        // against i + 1, which starts at 1.
        const QJsonObject device = QJsonDocument::fromJson(lines[i]).object();
        // The numbers run from 1 to 4 in the order of the lines, counted over both ports together
        // and not per port.
        QCOMPARE(device.value(QStringLiteral("number")).toInt(), int(i + 1));
        QCOMPARE(device.value(QStringLiteral("result")).toString(), QStringLiteral("written"));
        QVERIFY(device.value(QStringLiteral("written")).toString().endsWith(QStringLiteral("KV717LD written.cf8")));
        ports << device.value(QStringLiteral("port")).toString();
    }
    // Both benches took devices, each kept apart by its port.
    QCOMPARE(ports, (QSet<QString>{first.path(), second.path()}));
    QVERIFY(run.errText().contains(QStringLiteral("waiting for a device")));
    QFile pdf(report);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
    // The record beside it, as a Russian spreadsheet opens it.
    QFile record(dir.filePath(QStringLiteral("series.csv")));
    QVERIFY(record.open(QIODevice::ReadOnly));
    // The bytes EF BB BF are the UTF-8 byte order mark. The hex escape ends at № because that is
    // no hex digit; a header beginning with a letter from a to f would be swallowed into it.
    QVERIFY(record.readAll().startsWith("\xEF\xBB\xBF№;время;"));
    QVERIFY(run.errText().contains(QStringLiteral("Record beside the report: ") + record.fileName()));
    QVERIFY(run.errText().contains(QStringLiteral("Written and verified: 4 of 4; devices in all: 4.")));
}

void TestCliSeries::interruptKeepsRecordAndReport()
{
    SerialSimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--model"), QStringLiteral("KV717LD"), QStringLiteral("--silent")}));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ld.cf8"));
    QCOMPARE(Cli({QStringLiteral("new"), QStringLiteral("KV717LD"), QStringLiteral("-o"), file}).exitCode, 0);
    const QString report = dir.filePath(QStringLiteral("series.html"));
    QProcess process;
    // PROGKV717_CLI has to be a macro that expands to a string literal, because QStringLiteral
    // accepts nothing else.
    process.start(QStringLiteral(PROGKV717_CLI),
                  {QStringLiteral("series"), file, QStringLiteral("--port"), sim.path(), QStringLiteral("--report"), report});
    QVERIFY(process.waitForStarted());
    QByteArray err;
    // The macro evaluates this expression again at each poll. Each read empties the process's
    // buffer, so the pieces are gathered in err; looking at the newest piece alone would miss a
    // phrase split between two reads.
    QTRY_VERIFY_WITH_TIMEOUT((err += process.readAllStandardError()).contains("waiting for a device"), 5000);
    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(5000));
    // A process ended by an unhandled SIGINT would be reported as CrashExit, so NormalExit shows
    // that the program caught the signal and left on its own.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);  // no device written
    QFile html(report);
    QVERIFY(html.open(QIODevice::ReadOnly));
    QVERIFY(html.readAll().contains("Записано и проверено: 0 из 0."));
}

void TestCliSeries::closeLetsTheExchangeGo_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("the terminal closed") << int(SIGHUP);
    QTest::newRow("log-off or shut-down") << int(SIGTERM);
}

// A closing terminal or console, a log-off or shut-down: the write waiting for its echo
// is let go at once, and the device's row is in the record before the program ends.
void TestCliSeries::closeLetsTheExchangeGo()
{
    QFETCH(int, signalNumber);
    SerialSimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--model"), QStringLiteral("KV717LD"), QStringLiteral("--silent-on-write")}));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ld.cf8"));
    QCOMPARE(Cli({QStringLiteral("new"), QStringLiteral("KV717LD"), QStringLiteral("-o"), file}).exitCode, 0);
    QProcess process;
    process.start(QStringLiteral(PROGKV717_CLI), {QStringLiteral("series"), file, QStringLiteral("--port"), sim.path()});
    QVERIFY(process.waitForStarted());
    QByteArray err;
    // The line end belongs to the pattern, so the status line has arrived whole. The limit is
    // wider than for the waiting message since the device is read before this point.
    QTRY_VERIFY_WITH_TIMEOUT((err += process.readAllStandardError()).contains(": writing\n"), 10000);
    // Past the read and the keep: the write's echo, which never comes, is awaited.
    QTest::qWait(500);
    QElapsedTimer ended;
    // Started right before the signal, so the half second waited above is not counted in the time
    // to end.
    ended.start();
    ::kill(pid_t(process.processId()), signalNumber);
    QVERIFY(process.waitForFinished(5000));
    // Well within the seconds a system gives, and far short of the echo's wait.
    QVERIFY2(ended.elapsed() < 1500, qPrintable(QString::number(ended.elapsed())));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    // Only what came after the last poll is read here; the earlier text is already in err.
    err += process.readAllStandardError();
    QVERIFY2(err.contains("Closing: the running exchange is let go..."), err.constData());

    // "Record: " is 8 characters long, so at points to the name after it. When the text is
    // missing, indexOf gives -1 and at becomes 7, which the next check catches.
    const qsizetype at = err.indexOf("Record: ") + 8;
    QVERIFY(at >= 8);
    const QString recordName = QString::fromUtf8(err.mid(at, err.indexOf('\n', at) - at));
    QFile record(recordName);
    QVERIFY2(record.open(QIODevice::ReadOnly), qPrintable(recordName));
    const std::optional<QList<CsvRecord>> rows = ReadCsv(QString::fromUtf8(record.readAll()), QLatin1Char(';'));
    QVERIFY(rows);
    // The header and the row of the one device that was being written.
    QCOMPARE(rows->size(), 2);
    // The cells are taken with value(), which gives an empty string past the end, so a short row
    // fails a comparison with its text shown instead of stopping on an assertion.
    const QStringList row = rows->at(1).cells;
    QCOMPARE(row.value(5), QStringLiteral("остановлено"));
    // Without an echo the program cannot know which settings the device holds, so the details must
    // say that they may be the former or the new ones.
    QVERIFY2(row.value(6).contains(QStringLiteral("может быть прежняя или новая")), qPrintable(row.join(QLatin1Char('|'))));
    // What the device held is kept whole in the journal, beside the record.
    const QString replaced = row.value(7);
    QVERIFY2(replaced.endsWith(QStringLiteral("KV717LD replaced.cf8")), qPrintable(row.join(QLatin1Char('|'))));
    // The row names the kept file relative to the record's folder, so the path is resolved from
    // there.
    const QDir journal = QFileInfo(recordName).dir();
    ProgramState held;
    QVERIFY(LoadConfigFile(journal.filePath(replaced), held).ok);
    // No temporary entry may be left behind by the early end. Names that start with a dot are
    // hidden on Unix, so without QDir::Hidden the list would be empty whatever the folder held.
    QVERIFY(journal.entryList({QStringLiteral(".entry-*")}, QDir::Files | QDir::Hidden).isEmpty());
}

void TestCliSeries::detailsQuotedBesideTheResult()
{
    // A device whose echo differs: the English result word, then the Russian differences in quotes.
    SerialSimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--model"), QStringLiteral("KV717LD"), QStringLiteral("--change"), QStringLiteral("1")}));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ld.cf8"));
    QCOMPARE(Cli({QStringLiteral("new"), QStringLiteral("KV717LD"), QStringLiteral("-o"), file}).exitCode, 0);
    QProcess process;
    process.start(QStringLiteral(PROGKV717_CLI), {QStringLiteral("series"), file, QStringLiteral("--port"), sim.path()});
    QVERIFY(process.waitForStarted());
    QByteArray out;
    // A line end means the device's row is complete. No --count is given, so the series is ended
    // by the signal below.
    QTRY_VERIFY_WITH_TIMEOUT((out += process.readAllStandardOutput()).contains('\n'), 10000);
    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(5000));
    const QStringList fields = QString::fromUtf8(out.left(out.indexOf('\n'))).split(QLatin1Char('\t'));
    // The count also shows that the details brought no tab of their own, which would shift the
    // fields after them.
    QCOMPARE(fields.size(), 9);
    QCOMPARE(fields[5], QStringLiteral("echo-differs"));
    const QString details = fields[6];
    // A lone quote would pass both the start and the end check; a size above 2 demands text
    // between two quotes.
    QVERIFY2(details.size() > 2 && details.startsWith(QLatin1Char('"')) && details.endsWith(QLatin1Char('"')),
             qPrintable(details));
    QVERIFY2(details.contains(QStringLiteral("→")), qPrintable(details));
}

void TestCliSeries::reportPlaceCheckedFirst()
{
    // A report that could not be saved is said before any device is written.
    SerialSimProcess sim;
    // The device is started without any fault option, so the missing report folder is what has to
    // stop the run.
    QVERIFY(sim.start({QStringLiteral("--model"), QStringLiteral("KV717LD")}));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ld.cf8"));
    QCOMPARE(Cli({QStringLiteral("new"), QStringLiteral("KV717LD"), QStringLiteral("-o"), file}).exitCode, 0);
    const CliRun run = Cli({QStringLiteral("series"), file, QStringLiteral("--port"), sim.path(), QStringLiteral("--count"),
                            QStringLiteral("1"), QStringLiteral("--report"), dir.filePath(QStringLiteral("missing/series.pdf"))});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errText().contains(QStringLiteral("is not there: nothing was written")), run.err.constData());
    // Neither a device row on stdout nor a record announced on stderr: the refusal comes before
    // both.
    QVERIFY(run.out.isEmpty());
    QVERIFY(!run.errText().contains(QStringLiteral("Record:")));
}

// The class is declared in a .cpp file, so the moc output has to be included after it. The guiless
// main creates a QCoreApplication, which needs no display.
QTEST_GUILESS_MAIN(TestCliSeries)
#include "tst_cli_series.moc"
