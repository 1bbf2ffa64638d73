/*
 * Pins down the text of the loop list and the file written from it. Apart from the padding test,
 * the tests load a model's default image through StateFor, change single bytes with Image() where
 * needed, and let the report be built from TxFrame. The expected text is put together here from
 * literal lines with Line and WithLineEnds, so a change of a single blank in the report shows up.
 * The file tests then check encoding, line ends, replacement of an earlier report and failed
 * writes.
 */
#include "FileSizeLimit.h"

#include "documents/Cp1251.h"
#include "documents/ShlfList.h"
#include "model/DeviceCatalogue.h"
#include "model/ProgramState.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kv717;

namespace {

/// A loop line: prefix, three blanks, type text, the given number of blanks, event text.
QString Line(const char *prefix, const QString &type, int blanks = 0, const QString &event = QString())
{
    // Callers give the blanks as a plain number: 19 minus the length of the type text, but at
    // least 1. "Дверной" has 7 characters and takes 12; "Тихий тревожный (сброс)" has 23 and still
    // takes 1. With 0 blanks and no event the line ends right after the type.
    return QString::fromLatin1(prefix) + QStringLiteral("   ") + type + QString(blanks, QLatin1Char(' ')) + event;
}

// Six lines, so the first loop line of a report has index 6. ZC8, ZH8 and Q8 share this heading;
// for Q2 only the first line differs.
const QStringList EightLoopHeading = {
    QStringLiteral("      Конфигурация шлейфов KV-717ZC8 (ZH8,Q8)"),
    QStringLiteral("      -------------------------------------"),
    QString(),
    QStringLiteral("    -   -   -   -  Прибор -   -   -   -   -"),
    QStringLiteral(" ШС Зона     Тип                    Код         Примечание"),
    QString(),
};

// Loops as the default image of the eight-loop models sets them. Tests that change only expander
// bytes expect these lines unaltered.
const QStringList FactoryPanelLoops = {
    Line(" 01: 01", QStringLiteral("Дверной"), 12, QStringLiteral("134 - ВХОД/ВЫХОД")),
    Line(" 02: 02", QStringLiteral("Внутренний"), 9, QStringLiteral("132 - ВНУТРЕННЯЯ")),
    Line(" 03: 03", QStringLiteral("Внутренний"), 9, QStringLiteral("132 - ВНУТРЕННЯЯ")),
    Line(" 04: 04", QStringLiteral("Охранный"), 11, QStringLiteral("131 - ПЕРИМЕТР")),
    Line(" 05: 05", QStringLiteral("Охранный"), 11, QStringLiteral("131 - ПЕРИМЕТР")),
    Line(" 06: 06", QStringLiteral("Тихий тревожный"), 4, QStringLiteral("122 - Т.К.ТИХАЯ")),
    Line(" 07: 07", QStringLiteral("Пожарный (сброс)"), 3, QStringLiteral("110 - ПОЖАР")),
    Line(" 08: 08", QStringLiteral("Пожарный (сброс)"), 3, QStringLiteral("110 - ПОЖАР")),
};

QString WithLineEnds(const QStringList &lines)
{
    // The last line gets a line end too, so splitting the result with Lines gives one extra empty
    // string at the end.
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

ProgramState StateFor(const QString &id)
{
    ProgramState state;
    // qFatal ends the whole run, so a mistyped model id can't pass as a report that happens to be
    // empty.
    if (!LoadDefaultImage(state, id))
        qFatal("unknown model in test");
    return state;
}

// A model without a list gives an empty string here. Tests that must tell "no list" from "empty
// list" call LoopListText themselves.
QString Report(const ProgramState &state) { return LoopListText(state.TxFrame, *state.Model()).value_or(QString()); }

QStringList Lines(const QString &text) { return text.split(QStringLiteral("\r\n")); }

} // namespace

class TestShlfList : public QObject {
    Q_OBJECT
private slots:
    void charRun_data();
    void charRun();
    void headingLengths();
    void factoryReports_data();
    void factoryReports();
    void loopLines_data();
    void loopLines();
    void expanderSections_data();
    void expanderSections();
    void noExpanderSectionsWithoutExpanderArea_data();
    void noExpanderSectionsWithoutExpanderArea();
    void transmittersHaveNoList();
    void writtenFileIsWindows1251WithCrLf();
    void failedWriteKeepsTheEarlierReport();
};

// CharRun returns one character more than the count, and one character for zero or negative
// counts: 11 gives 12 blanks, -5 gives 1. That is why a long type text is still separated from its
// event.
void TestShlfList::charRun_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("run");
    QTest::newRow("positive") << 11 << QString(12, QLatin1Char(' '));
    QTest::newRow("one") << 1 << QStringLiteral("  ");
    QTest::newRow("zero") << 0 << QStringLiteral(" ");
    QTest::newRow("negative") << -5 << QStringLiteral(" ");
}

void TestShlfList::charRun()
{
    QFETCH(int, count);
    QFETCH(QString, run);
    QCOMPARE(CharRun(QLatin1Char(' '), count), run);
    QCOMPARE(CharRun(QLatin1Char('-'), 2), QStringLiteral("---"));
}

void TestShlfList::headingLengths()
{
    const QStringList lines = Lines(Report(StateFor(QStringLiteral("KV717ZC8"))));
    // Six blanks and 37 dashes, 43 characters in all, the same width as the "Прибор" line below.
    QCOMPARE(lines[1].size(), 6 + 37);
    QCOMPARE(lines[3].size(), 43);
    QCOMPARE(lines[4].size(), 58);
}

void TestShlfList::factoryReports_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("report");  // empty: the model has no loops to list
    QTest::addColumn<QString>("firstEvent");
    // The added empty string is the blank line that closes the panel's loops.
    const QString eightLoop = WithLineEnds(EightLoopHeading + FactoryPanelLoops + QStringList{QString()});
    QStringList q2 = EightLoopHeading;
    // q2 is a copy, so replacing its first line leaves EightLoopHeading as it was for the other
    // models.
    q2[0] = QStringLiteral("      Конфигурация шлейфов KV-717Q2");
    q2 << Line(" 01: 01", QStringLiteral("Тревожный"), 10, QStringLiteral("123 - Т.К.ГРОМКАЯ"))
       << Line(" 02: 02", QStringLiteral("Пожарный (сброс)"), 3, QStringLiteral("110 - ПОЖАР")) << QString();

    // There is no default branch: a catalogue entry whose key isn't named here gets no row and
    // goes untested until a case is added.
    for (const DeviceModel &model : DeviceCatalogue()) {
        switch (model.key) {
        case ModelKey::ZC8:
        case ModelKey::ZH8:
        case ModelKey::Q8:
            QTest::newRow(model.id) << model.Id() << eightLoop << "134";
            break;
        case ModelKey::Q2:
            QTest::newRow(model.id) << model.Id() << WithLineEnds(q2) << "123";
            break;
        case ModelKey::LD:
        case ModelKey::LM:
            QTest::newRow(model.id) << model.Id() << QString() << QString();
            break;
        }
    }
}

void TestShlfList::factoryReports()
{
    QFETCH(QString, model);
    QFETCH(QString, report);
    QFETCH(QString, firstEvent);
    const ProgramState state = StateFor(model);
    if (report.isEmpty()) {
        // Compared directly because Report would turn std::nullopt into an empty string and hide
        // the difference.
        QCOMPARE(LoopListText(state.TxFrame, *state.Model()), std::nullopt);
        return;
    }
    const QString text = Report(state);
    // QCOMPARE leaves the test on a mismatch, so index 6 below is read only from a text known to
    // have that line.
    QCOMPARE(text, report);
    // With a type text of at most 18 characters the event starts after 29 characters.
    QCOMPARE(Lines(text)[6].indexOf(firstEvent), 29);
}

// Panel loop 1 has its type byte at 4, loop n from 2 to 8 at 2n + 3, and loop n of expander e at
// 16e + 2n + 4; the event byte follows the type. So 9 is panel loop 3, 24 is expander 1 loop 2
// (zone 10) and 148 is expander 8 loop 8 (zone 72). The event byte is a catalogue index, not the
// printed code: 4 prints 110, 15 prints 122.
void TestShlfList::loopLines_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("typeOffset");
    QTest::addColumn<int>("typeByte");
    QTest::addColumn<int>("eventByte");
    QTest::addColumn<QString>("line");

    const QString off = QStringLiteral("Отключен");
    const QString offReset = QStringLiteral("Отключен (сброс)");
    const QString fire = QStringLiteral("Пожарный");
    const QString fireReset = QStringLiteral("Пожарный (сброс)");
    const QString fireEvent = QStringLiteral("110 - ПОЖАР");

    // The event byte is set to 4 here, yet type 0x00 suppresses it. Type 0x80 in the next rows
    // also reads as off but keeps its event.
    QTest::newRow("off shows neither blanks nor event") << "KV717ZC8" << 7 << 0x00 << 4 << Line(" 02: 02", off);
    QTest::newRow("panel loop with 0x80: off with marker") << "KV717ZC8" << 7 << 0x80 << 4
                                                           << Line(" 02: 02", offReset, 3, fireEvent);
    QTest::newRow("expander loop with 0x80: off without marker") << "KV717ZC8" << 22 << 0x80 << 4
                                                                 << Line(" 01: 09", off, 11, fireEvent);
    QTest::newRow("panel loop 0x13: fire with marker") << "KV717ZH8" << 9 << 0x13 << 4
                                                       << Line(" 03: 03", fireReset, 3, fireEvent);
    // The marker depends on where the loop sits: 0x13 shows it on a panel loop but not on an
    // expander loop, where 0x83 does.
    QTest::newRow("expander loop 0x13: fire without marker") << "KV717ZC8" << 24 << 0x13 << 4
                                                             << Line(" 02: 10", fire, 11, fireEvent);
    QTest::newRow("expander loop 0x83: fire with marker") << "KV717ZC8" << 148 << 0x83 << 4
                                                          << Line(" 08: 72", fireReset, 3, fireEvent);
    QTest::newRow("silent alarm with marker: one blank") << "KV717Q8" << 15 << 0x82 << 15
                                                         << Line(" 06: 06", QStringLiteral("Тихий тревожный (сброс)"), 1,
                                                                 QStringLiteral("122 - Т.К.ТИХАЯ"));
    QTest::newRow("interior with marker: one blank") << "KV717Q8" << 7 << 0x86 << 21
                                                     << Line(" 02: 02", QStringLiteral("Внутренний (сброс)"), 1,
                                                             QStringLiteral("132 - ВНУТРЕННЯЯ"));
    QTest::newRow("loop 1 never has the marker") << "KV717ZC8" << 4 << 0x03 << 4 << Line(" 01: 01", fire, 11, fireEvent);
    // A type without a name is printed as the whole byte in decimal, high bit included: 0x87 gives
    // 135.
    QTest::newRow("loop 1 type without a name") << "KV717ZC8" << 4 << 0x87 << 23
                                                << Line(" 01: 01", QStringLiteral("135"), 16, QStringLiteral("134 - ВХОД/ВЫХОД"));
    // An event without a catalogue text is printed as its bare number, whether it lies past the
    // end (139), is 0, or has an entry without text (14).
    QTest::newRow("event past the catalogue") << "KV717ZC8" << 9 << 0x05 << 139
                                              << Line(" 03: 03", QStringLiteral("Охранный"), 11, QStringLiteral("139"));
    QTest::newRow("event code 0") << "KV717ZC8" << 9 << 0x05 << 0 << Line(" 03: 03", QStringLiteral("Охранный"), 11, QStringLiteral("0"));
    QTest::newRow("event without text") << "KV717ZC8" << 9 << 0x05 << 14 << Line(" 03: 03", QStringLiteral("Охранный"), 11, QStringLiteral("14"));
    // Q2 keeps its two loops at 17 and 19, so its loop 1 isn't at 4 as on the eight-loop models.
    QTest::newRow("Q2 second loop from byte 19") << "KV717Q2" << 19 << 0x93 << 4 << Line(" 02: 02", fireReset, 3, fireEvent);
    QTest::newRow("Q2 first loop from byte 17") << "KV717Q2" << 17 << 0x04 << 37
                                                << Line(" 01: 01", QStringLiteral("Служебный"), 10, QStringLiteral("150 - НЕ ОХР.ЗОНА"));
}

void TestShlfList::loopLines()
{
    QFETCH(QString, model);
    QFETCH(int, typeOffset);
    QFETCH(int, typeByte);
    QFETCH(int, eventByte);
    QFETCH(QString, line);
    ProgramState state = StateFor(model);
    state.Image(typeOffset) = quint8(typeByte);
    state.Image(typeOffset + 1) = quint8(eventByte);
    state.Image(21) = 0xFF;  // every zone expander on
    const QStringList lines = Lines(Report(state));
    // contains() compares complete lines, so a trailing blank or a stray event fails the row. The
    // message names the line that was expected.
    QVERIFY2(lines.contains(line), qPrintable(line));
}

// Expander e is switched on by bit 8 - e of byte 21: 0x81 has bits 7 and 0 set and lists expanders
// 1 and 8. Sections appear in rising expander order.
void TestShlfList::expanderSections_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<QList<int>>("expanders");
    QTest::newRow("none") << 0x00 << QList<int>{};
    QTest::newRow("all, in order") << 0xFF << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("bit 0 is expander 8") << 0x01 << QList<int>{8};
    QTest::newRow("1 and 8") << 0x81 << QList<int>{1, 8};
}

void TestShlfList::expanderSections()
{
    QFETCH(int, mask);
    QFETCH(QList<int>, expanders);
    ProgramState state = StateFor(QStringLiteral("KV717ZC8"));
    state.Image(21) = quint8(mask);
    // Written for every mask, so the rows with expander 8 off also show that its stored loops stay
    // out of the report. The offset is 134, and 16 in the next byte prints event 123.
    state.Image(16 * 8 + 2 * 1 + 4) = 0x01;  // expander 8, loop 1: alarm
    state.Image(16 * 8 + 2 * 1 + 5) = 16;

    QStringList expected = EightLoopHeading + FactoryPanelLoops + QStringList{QString()};
    for (int e : expanders) {
        expected << QStringLiteral("   -   -  -  Расширитель №%1 -   -   -   -").arg(e)
                 << QStringLiteral(" ШС Зона     Тип                    Код         Примечание") << QString();
        for (int n = 1; n <= 8; ++n) {
            // Zones continue after the panel's eight: expander 1 starts at 8 * 1 + 1, printed as
            // "09", and expander 8 at 65.
            const QByteArray prefix = QStringLiteral(" 0%1: %2").arg(n).arg(8 * e + n, 2, 10, QLatin1Char('0')).toLatin1();
            expected << (e == 8 && n == 1 ? Line(prefix, QStringLiteral("Тревожный"), 10, QStringLiteral("123 - Т.К.ГРОМКАЯ"))
                                          : Line(prefix, QStringLiteral("Отключен")));
        }
        // Two blank lines close each expander section, against one after the panel's loops.
        expected << QString() << QString();
    }
    QCOMPARE(Report(state), WithLineEnds(expected));
}

void TestShlfList::noExpanderSectionsWithoutExpanderArea_data()
{
    QTest::addColumn<QString>("model");
    QTest::newRow("ZH8") << "KV717ZH8";
    QTest::newRow("Q8") << "KV717Q8";
}

void TestShlfList::noExpanderSectionsWithoutExpanderArea()
{
    QFETCH(QString, model);
    ProgramState state = StateFor(model);
    // Taken before the bytes change, so the comparison below shows that they have no effect.
    const QString plain = Report(state);
    state.Image(21) = 0xFF;
    // If byte 21 counted for these models, these two bytes would appear as a fire loop with event
    // 110 in zone 09.
    state.Image(22) = 0x03;  // bytes behind the image, left from an earlier model
    state.Image(23) = 0x04;
    QCOMPARE(Report(state), plain);
}

void TestShlfList::transmittersHaveNoList()
{
    const ProgramState state = StateFor(QStringLiteral("KV717LM"));
    // An empty optional has opposite meanings in the two calls: from LoopListText it says there is
    // no list, from WriteLoopList it says the write succeeded.
    QCOMPARE(LoopListText(state.TxFrame, *state.Model()), std::nullopt);
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(LoopListFileName));
    QVERIFY(WriteLoopList(state.TxFrame, *state.Model(), path).has_value());
    // The refusal must come before the file is created, or an empty report would be left behind.
    QVERIFY(!QFile::exists(path));
}

void TestShlfList::writtenFileIsWindows1251WithCrLf()
{
    // Declared before the QFile, and so destroyed after it: the file is closed by the time the
    // directory is removed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(LoopListFileName));
    ProgramState state = StateFor(QStringLiteral("KV717ZC8"));
    state.Image(21) = 0xFF;
    QCOMPARE(WriteLoopList(state.TxFrame, *state.Model(), path), std::nullopt);

    // A second, shorter report replaces the first.
    state.Image(21) = 0x00;
    QCOMPARE(WriteShlfList(state.TxFrame, true, path), std::nullopt);
    QFile file(path);
    // Opened without QIODevice::Text, which could translate line ends and hide what was really
    // written.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Comparing the entire content also catches remains of the longer first report.
    QCOMPARE(bytes, ToCp1251(WithLineEnds(EightLoopHeading + FactoryPanelLoops + QStringList{QString()})));
    // " 01: 01", three blanks and "Дверной" in Windows-1251.
    QVERIFY(bytes.contains(QByteArray(" 01: 01   ") + QByteArray::fromHex("C4E2E5F0EDEEE9") + QByteArray(12, ' ') + "134 - "));
    // A blank line is stored as "\r\n\r\n", so two adjacent "\n" would mean a missing "\r". The
    // counts below extend this to every line end.
    QVERIFY(!bytes.contains("\n\n"));
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
}

void TestShlfList::failedWriteKeepsTheEarlierReport()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(LoopListFileName));
    ProgramState state = StateFor(QStringLiteral("KV717ZC8"));
    QCOMPARE(WriteShlfList(state.TxFrame, true, path), std::nullopt);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray earlier = file.readAll();
    // The same QFile is opened again further down, and open() fails on a file that is still open.
    file.close();

    state.Image(21) = 0xFF;  // a report of about 5 KB
    {
        // The limit lives only in this block, so the check that follows and the last write run
        // without it. The write inside must report failure, not leave a cut-off file.
        FileSizeLimit limit(1000);
        QVERIFY(WriteShlfList(state.TxFrame, true, path).has_value());
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The old report must survive byte for byte, so a writer that truncates the target before the
    // new text is complete fails here.
    QCOMPARE(file.readAll(), earlier);
    // The writer doesn't create directories; a path into an absent one must come back as a
    // failure.
    QVERIFY(WriteShlfList(state.TxFrame, true, dir.filePath(QStringLiteral("missing/Shlf.txt"))).has_value());
}

QTEST_GUILESS_MAIN(TestShlfList)
#include "tst_shlflist.moc"
