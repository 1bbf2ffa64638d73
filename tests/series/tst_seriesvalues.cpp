// A series' values file: rows read from the CSV as spreadsheets write it, each
// row set in an image and card the way apply sets a settings text.

#include "series/SeriesValues.h"

#include "model/DeviceCatalogue.h"
#include "model/ObjectCard.h"

#include <QTest>

#include <vector>

using namespace kv717;

namespace {

using Rows = QList<QPair<int, QByteArray>>;

// Both names are in the "place: name" form. They serve as column headers in the files and again as
// the beginnings of lines in the expected settings text. Neither holds a comma, so they can stand
// unquoted in a comma-separated header.
constexpr char Alarm[] = "Радиоканал: число посылок по тревоге";
constexpr char Site[] = "Объект: название";

QByteArray Utf8(const QString &text) { return text.toUtf8(); }

} // namespace

// The first four slots feed the reader alone, by tables of good and bad files. The last two pass
// the rows it returns on to the check and apply steps with a real device model.
class TestSeriesValues : public QObject {
    Q_OBJECT
private slots:
    void readsRows_data();
    void readsRows();
    void refusesFiles_data();
    void refusesFiles();
    void setsEachRow();
    void namesTheFirstRefusedRow();
};

// Each expected row pairs a line number of the file with the settings text made from its cells.
// Lines count from 1 and the header takes the first, so the first row is normally at 2.
void TestSeriesValues::readsRows_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<Rows>("rows");
    const QString header = QStringLiteral("%1,%2\n").arg(QString::fromUtf8(Alarm), QString::fromUtf8(Site));
    QTest::newRow("commas") << Utf8(header + QStringLiteral("3,Склад 1\n4,Склад 2\n"))
                            << Rows{{2, Utf8(QStringLiteral("%1: 3\n%2: Склад 1\n").arg(Alarm, Site))},
                                    {3, Utf8(QStringLiteral("%1: 4\n%2: Склад 2\n").arg(Alarm, Site))}};
    // The byte order mark must not become part of the first column's name. With semicolons as
    // separators, the comma in "Дом, подъезд 2" belongs to the value.
    QTest::newRow("semicolons, mark, CR LF, no last line end")
        << QByteArray("\xEF\xBB\xBF") + Utf8(QStringLiteral("%1;%2\r\n5;Дом, подъезд 2").arg(Alarm, Site))
        << Rows{{2, Utf8(QStringLiteral("%1: 5\n%2: Дом, подъезд 2\n").arg(Alarm, Site))}};
    QTest::newRow("quoted cells over lines; the next row keeps its line")
        << Utf8(header + QStringLiteral("6,\"Дом \"\"Ель\"\",\nкорпус 2\"\n7,\"a\\b\"\n"))
        << Rows{{2, Utf8(QStringLiteral("%1: 6\n%2: Дом \"Ель\",\\nкорпус 2\n").arg(Alarm, Site))},
                {4, Utf8(QStringLiteral("%1: 7\n%2: a\\\\b\n").arg(Alarm, Site))}};
    QTest::newRow("empty cells left as they are, blank lines skipped, blanks trimmed")
        << Utf8(header + QStringLiteral("\n , Склад \n8\n\n"))
        << Rows{{3, Utf8(QStringLiteral("%1: Склад\n").arg(Site))}, {4, Utf8(QStringLiteral("%1: 8\n").arg(Alarm))}};
    QTest::newRow("a header naming a zone expander's loop, quoted for its comma")
        << Utf8(QStringLiteral("\"Расширитель 2, шлейф 3 (зона 19): тип\"\nПожарный\n"))
        << Rows{{2, Utf8(QStringLiteral("Расширитель 2, шлейф 3 (зона 19): тип: Пожарный\n"))}};
    // A spreadsheet's copy: tabs, with commas in the names and the values.
    QTest::newRow("tabs, commas in a name unquoted")
        << Utf8(QStringLiteral("%1\tПрибор, шлейф 3 (зона 03): тип\n4\tПожарный\n").arg(Alarm))
        << Rows{{2, Utf8(QStringLiteral("%1: 4\nПрибор, шлейф 3 (зона 03): тип: Пожарный\n").arg(Alarm))}};
    // The comma comes first in this header, so the separator cannot be simply the first candidate
    // found.
    QTest::newRow("semicolons after a comma in a name")
        << Utf8(QStringLiteral("Прибор, шлейф 3 (зона 03): тип;%1\nПожарный;4\n").arg(Alarm))
        << Rows{{2, Utf8(QStringLiteral("Прибор, шлейф 3 (зона 03): тип: Пожарный\n%1: 4\n").arg(Alarm))}};
}

void TestSeriesValues::readsRows()
{
    QFETCH(QByteArray, csv);
    QFETCH(Rows, rows);
    const auto read = ReadSeriesValues(csv);
    // Reports the reader's own line and reason. Without this test std::get below would throw on an
    // error and hide them.
    if (const auto *error = std::get_if<SeriesValuesError>(&read))
        QFAIL(qPrintable(QStringLiteral("line %1: %2").arg(error->line).arg(error->reason.Line())));
    Rows got;
    // Flattens the rows to pairs, which can be compared with the table's column as a whole.
    for (const SeriesValueRow &row : std::get<QList<SeriesValueRow>>(read))
        got << qMakePair(row.line, row.text);
    QCOMPARE(got, rows);
}

void TestSeriesValues::refusesFiles_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("problem");
    const QByteArray header = Utf8(QStringLiteral("%1,%2\n").arg(Alarm, Site));
    QTest::newRow("empty") << QByteArray() << 0 << "no header";
    QTest::newRow("header only") << header << 0 << "no rows";
    QTest::newRow("not UTF-8") << header + "3,\xCF\xF0\xE8\n" << 0 << "not UTF-8";
    QTest::newRow("open quote") << header + "3,x\n4,\"Склад\n5,y\n" << 3 << "quote is not closed";
    QTest::newRow("a column naming nothing") << Utf8(QStringLiteral("%1,адрес\n1,2\n").arg(Alarm)) << 1 << "column 2 'адрес'";
    // Splitting at commas breaks the third name in two, so column 3 is just "Прибор". The message
    // has to tell the user about quoting, as the bare name alone would puzzle him.
    QTest::newRow("commas, a name's comma unquoted")
        << Utf8(QStringLiteral("%1,%2,Прибор, шлейф 3 (зона 03): тип\n1,x,Пожарный\n").arg(Alarm, Site)) << 1
        << "column 3 'Прибор' names no setting as show prints it (\"place: name\"); the header was split at commas, "
           "so a name that holds one needs double quotes";
    QTest::newRow("a column twice") << Utf8(QStringLiteral("%1;%1\n1;2\n").arg(Alarm)) << 1 << "comes twice";
    // A surplus cell has no column to belong to and is refused, while a row that is too short is
    // accepted.
    QTest::newRow("more cells than columns") << header + "3,x\n4,y,z\n" << 3 << "3 cells, the header names 2";
    // The header comes on top of the full allowed size, so the file is over the limit by the
    // header's length.
    QTest::newRow("too large") << header + QByteArray(MaxSeriesValuesSize, 'x') << 0 << "larger than";
}

void TestSeriesValues::refusesFiles()
{
    QFETCH(QByteArray, csv);
    QFETCH(int, line);
    QFETCH(QString, problem);
    const auto read = ReadSeriesValues(csv);
    QVERIFY(std::holds_alternative<SeriesValuesError>(read));
    const SeriesValuesError error = std::get<SeriesValuesError>(read);
    QCOMPARE(error.line, line);
    // The table holds only the telling part of each reason, so wording around it may change
    // without breaking the test.
    QVERIFY2(error.reason.Line().contains(problem), qPrintable(error.reason.Line()));
}

void TestSeriesValues::setsEachRow()
{
    const DeviceModel &ld = *FindModelByName(QStringLiteral("KV717LD"));
    // Quotes inside a cell that does not begin with one are ordinary characters. The backslash in
    // the second row is doubled by the reader and must come back single from apply. That row's
    // empty first cell gives no alarm count.
    const auto read = ReadSeriesValues(Utf8(QStringLiteral("%1;%2\n3;Склад \"Север\"\n;Дом\\1\n").arg(Alarm, Site)));
    const auto rows = std::get<QList<SeriesValueRow>>(read);
    QCOMPARE(rows.size(), 2);
    QVERIFY(!CheckSeriesValues(ld, ld.defaultImage.data(), ObjectCard(), rows));

    // Each row on its own copy of the factory image, as each device of a series gets it.
    const int alarmByte = [&] {
        for (int i = 0; i < ld.imageSize; ++i) {
            // Finds the setting by its factory value instead of a fixed offset. This relies on the
            // first byte equal to 8 being the alarm count, which the value 3 expected after the
            // first row confirms.
            if (ld.defaultImage[std::size_t(i)] == 8)  // the factory count of alarm messages
                return i;
        }
        return -1;
    }();
    QVERIFY(alarmByte >= 0);
    // The first row sets 3. The second has an empty cell there, so the factory 8 must remain.
    const QList<QPair<int, QString>> expected{{3, QStringLiteral("Склад \"Север\"")}, {8, QStringLiteral("Дом\\1")}};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A copy shared between the rows would carry the first row's 3 into the second and hide
        // whether an empty cell leaves the setting alone.
        std::vector<quint8> image(ld.defaultImage.begin(), ld.defaultImage.end());
        ObjectCard card;
        // An empty result means the row was applied, and a filled one carries the refusal.
        QVERIFY(!ApplySeriesValues(ld, image.data(), card, rows[i]));
        QCOMPARE(int(image[std::size_t(alarmByte)]), expected[i].first);
        QCOMPARE(card.Field(CardField::Name), expected[i].second);
    }
}

void TestSeriesValues::namesTheFirstRefusedRow()
{
    const DeviceModel &ld = *FindModelByName(QStringLiteral("KV717LD"));
    const QString header = QStringLiteral("%1\n").arg(QString::fromUtf8(Alarm));
    // problem is a part of the reason's Line(), while text must equal its Text() in full.
    struct Case {
        QString csv;
        int line;
        QString problem;
        QString text;  // the window's words
    };
    const QList<Case> cases{
        {header + QStringLiteral("3\n\n300\n99\n"), 4, QStringLiteral("\"300\" is not a value"),
         QStringLiteral("значение не подходит: «Радиоканал: число посылок по тревоге: 300»")},
        {QStringLiteral("Радиоканал: число повторов\n3\n"), 2, QStringLiteral("Радиоканал: число повторов"),
         QStringLiteral("у KV717LD нет настройки «Радиоканал: число повторов»")},
        {QStringLiteral("Объект: этаж\nпервый\n"), 2, QStringLiteral("no \"этаж\""),
         QStringLiteral("у KV717LD нет настройки «Объект: этаж»")},
    };
    for (const Case &c : cases) {
        const auto rows = std::get<QList<SeriesValueRow>>(ReadSeriesValues(c.csv.toUtf8()));
        std::vector<quint8> image(ld.defaultImage.begin(), ld.defaultImage.end());
        // The check gets a copy of the factory image, which the last comparison then holds against
        // the original.
        const std::optional<SeriesValuesError> refused = CheckSeriesValues(ld, image.data(), ObjectCard(), rows);
        QVERIFY(refused);
        QCOMPARE(refused->line, c.line);
        QVERIFY2(refused->reason.Line().contains(c.problem), qPrintable(refused->reason.Line()));
        QCOMPARE(refused->reason.Text(), c.text);
        // Checking changes nothing.
        QVERIFY(std::equal(image.begin(), image.end(), ld.defaultImage.begin()));
    }
}

QTEST_GUILESS_MAIN(TestSeriesValues)
#include "tst_seriesvalues.moc"
