// The record a series keeps: made under a name of its own, a line per device as it
// passes, read back as written; and the CSV it is written in.

#include "documents/Csv.h"
#include "series/SeriesRecord.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kv717;

namespace {

// The number also serves as the seconds of the time and as the last digit in the entry names, so
// it should stay a single digit: Device(1, Written) gets 09:30:01 and "2026-12-17 09-30-01 KV717LD
// replaced.cf8". Number 2 has no version, which puts an empty cell through the record; number 3
// gets version 6.
SeriesDevice Device(int number, SeriesOutcome outcome, QStringList details = {})
{
    SeriesDevice device;
    device.number = number;
    device.time = QDateTime(QDate(2026, 12, 17), QTime(9, 30, number));
    device.port = QStringLiteral("/dev/ttyUSB0");
    device.version = number == 2 ? std::nullopt : std::optional<int>(number + 3);
    device.model = QStringLiteral("KV717LD");
    device.outcome = outcome;
    device.details = std::move(details);
    // Entries are named for the two outcomes in which something was written; the others leave both
    // names empty.
    if (outcome == SeriesOutcome::Written || outcome == SeriesOutcome::EchoDiffers) {
        device.replacedEntry = QStringLiteral("2026-12-17 09-30-0%1 KV717LD replaced.cf8").arg(number);
        device.writtenEntry = QStringLiteral("2026-12-17 09-30-0%1 KV717LD written.cf8").arg(number);
    }
    return device;
}

bool Same(const SeriesDevice &a, const SeriesDevice &b) { return a.Fields() == b.Fields(); }

// Opens the file afresh at each call, so it sees what has reached the disk. A file that cannot be
// opened gives empty bytes, the same as an empty one.
QByteArray Contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The tests keep no fields between them; those that write files do so in a temporary folder of
// their own.
class TestSeriesRecord : public QObject {
    Q_OBJECT
private slots:
    void csvRoundTrip_data();
    void csvRoundTrip();
    void keepsEachDeviceAsItPasses();
    void namesNeverReplaceAnother();
    void refusesTextThatIsNoRecord_data();
    void refusesTextThatIsNoRecord();
};

void TestSeriesRecord::csvRoundTrip_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("line");
    // Cells that need no quotes get none, and an empty last cell still has its separator before
    // it.
    QTest::newRow("plain") << QStringList{"1", "записан", ""} << "1,записан,\n";
    // Each cell is quoted for its own reason: a comma, quotes (doubled inside), a line break, a
    // leading blank.
    QTest::newRow("separator, quote, break, blanks")
        << QStringList{"a,b", "Дом \"Ель\"", "Шлейф 1: тип\nШлейф 2: тип", " x"}
        << "\"a,b\",\"Дом \"\"Ель\"\"\",\"Шлейф 1: тип\nШлейф 2: тип\",\" x\"\n";
}

void TestSeriesRecord::csvRoundTrip()
{
    QFETCH(QStringList, cells);
    QFETCH(QString, line);
    QCOMPARE(CsvLine(cells), line);
    // Two copies in a row show that the first record ends at its own line break and not at the one
    // inside a quoted cell.
    const auto records = ReadCsv(line + line, QLatin1Char(','));
    QVERIFY(records);
    QCOMPARE(records->size(), 2);
    QCOMPARE(records->at(0).cells, cells);
    QCOMPARE(records->at(1).cells, cells);
    QCOMPARE(records->at(1).line, 1 + int(line.count(QLatin1Char('\n'))));
}

void TestSeriesRecord::keepsEachDeviceAsItPasses()
{
    QTemporaryDir dir;
    SeriesRecord record;
    const QString folder = dir.filePath(QStringLiteral("journal"));
    // The folder does not exist yet, so Create has to make it along with the file.
    QCOMPARE(record.Create(folder, QDateTime(QDate(2026, 12, 17), QTime(9, 30))), std::nullopt);
    QCOMPARE(record.fileName(), folder + QStringLiteral("/series 2026-12-17 09-30-00.csv"));
#ifndef Q_OS_WIN
    // The user's alone ("User" is the same user seen by this process, as Qt names it).
    // Windows keeps it so by the folder's access list, which Qt's bits do not show.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Masked with the bits of group and others, the result must be empty; the owner's own bits are
    // left unchecked.
    QCOMPARE(QFile::permissions(record.fileName()) & others, QFileDevice::Permissions());
#endif

    const QList<SeriesDevice> devices{
        Device(1, SeriesOutcome::Written),
        Device(2, SeriesOutcome::OtherModel, {QStringLiteral("KV717ZH8")}),
        Device(3, SeriesOutcome::EchoDiffers, {QStringLiteral("Радиоканал: период контроля канала: 45 с → 60 с"),
                                               QStringLiteral("Объект: название: \"Склад\", корпус 2")}),
    };
    for (qsizetype i = 0; i < devices.size(); ++i) {
        // The record stays open between devices while the file is read through another handle, so
        // a line left in a buffer would be missed by the checks that follow.
        QCOMPARE(record.Append(devices[i]), std::nullopt);
        // On the disk as soon as the device has passed.
        const auto read = ReadSeriesRecord(Contents(record.fileName()));
        QVERIFY(read);
        QCOMPARE(read->size(), i + 1);
        QVERIFY(Same(read->back(), devices[i]));
    }
    // As a spreadsheet set to Russian opens it with a double click.
    const QByteArray contents = Contents(record.fileName());
    // The three bytes in front are the UTF-8 byte order mark, and the separator is a semicolon,
    // unlike the comma in the CSV cases above.
    QVERIFY2(contents.startsWith("\xEF\xBB\xBF№;время;порт;версия;модель;результат;подробности;"), contents.constData());
    QVERIFY(contents.contains("\n3;"));
}

void TestSeriesRecord::namesNeverReplaceAnother()
{
    {
        // A copy beside a report never replaces a file there.
        QTemporaryDir beside;
        const QString record = beside.filePath(QStringLiteral("series.csv"));
        QFile file(record);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("record");
        file.close();
        const QString report = beside.filePath(QStringLiteral("Отчёт.pdf"));
        QFile other(beside.filePath(QStringLiteral("Отчёт.csv")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("the installer's own");
        other.close();
        // The report's name with .csv is taken by the other file, so the copy goes to the next
        // free name, "(2)", and both contents are checked after it.
        const RecordCopy copy = CopyRecordBeside(record, report);
        QCOMPARE(copy.fileName, beside.filePath(QStringLiteral("Отчёт (2).csv")));
        QCOMPARE(Contents(copy.fileName), QByteArray("record"));
        QCOMPARE(Contents(other.fileName()), QByteArray("the installer's own"));
        // The folder "missing" was not made, so no copy can be: the file name stays empty and the
        // failure has to name the place.
        const RecordCopy refused = CopyRecordBeside(record, beside.filePath(QStringLiteral("missing/Отчёт.pdf")));
        QVERIFY(refused.fileName.isEmpty());
        QVERIFY(refused.failure.contains(QStringLiteral("missing")));
    }
    QTemporaryDir dir;
    const QDateTime started(QDate(2026, 12, 17), QTime(10, 0));
    const QString first = dir.filePath(QStringLiteral("series 2026-12-17 10-00-00.csv"));
    // A link planted at the first name is neither followed nor replaced.
    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    // The link points at a file that does not exist. A plain exists() follows links and would call
    // the name free, so the record must claim its name in a way that fails on a link.
    QVERIFY(QFile::link(target, first));
    SeriesRecord a, b;
    QCOMPARE(a.Create(dir.path(), started), std::nullopt);
    QCOMPARE(b.Create(dir.path(), started), std::nullopt);
    // Both records have the same start time. The link holds the plain name, so the first takes -2,
    // and the second finds that taken and gets -3.
    QCOMPARE(a.fileName(), dir.filePath(QStringLiteral("series 2026-12-17 10-00-00-2.csv")));
    QCOMPARE(b.fileName(), dir.filePath(QStringLiteral("series 2026-12-17 10-00-00-3.csv")));
    // Had the link been followed, the record would have appeared here under the target's name.
    QVERIFY(!QFile::exists(target));

    // A file where the folder belongs: the series gets the reason and does not start.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    QVERIFY(QFile(blocked).open(QIODevice::WriteOnly));
    SeriesRecord c;
    const std::optional<QString> refused = c.Create(blocked, started);
    QVERIFY(refused);
    QVERIFY2(refused->contains(QStringLiteral("blocked")), qPrintable(*refused));
    // Appending to a record that was not created has to give a failure, not drop the line in
    // silence.
    QVERIFY(c.Append(Device(1, SeriesOutcome::Written)));
}

void TestSeriesRecord::refusesTextThatIsNoRecord_data()
{
    QTest::addColumn<QByteArray>("text");
    // The real column names, so that the rows built on this header fail through the device line
    // after it.
    const QByteArray header = CsvLine(SeriesRecordColumns()).toUtf8();
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("another header") << QByteArray("a,b,c\n");
    // Eight cells where the record has nine columns: one comma fewer at the end than in the rows
    // below.
    QTest::newRow("a cell short") << header + "1,2026-12-17 09:30:01,COM5,4,KV717LD,записан,,\n";
    QTest::newRow("unknown result") << header + "1,2026-12-17 09:30:01,COM5,4,KV717LD,готово,,,\n";
    QTest::newRow("no number") << header + "x,2026-12-17 09:30:01,COM5,4,KV717LD,записан,,,\n";
    QTest::newRow("no time") << header + "1,вчера,COM5,4,KV717LD,записан,,,\n";
    // The quote opened before the date is not closed, so the cell runs on to the end of the text.
    QTest::newRow("open quote") << header + "1,\"2026-12-17 09:30:01,COM5,4,KV717LD,записан,,,\n";
}

void TestSeriesRecord::refusesTextThatIsNoRecord()
{
    QFETCH(QByteArray, text);
    QVERIFY(!ReadSeriesRecord(text));
}

QTEST_GUILESS_MAIN(TestSeriesRecord)
#include "tst_seriesrecord.moc"
