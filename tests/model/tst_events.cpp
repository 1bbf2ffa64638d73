/*
 * Checks the event catalogue, where one event has three different numbers: its position in the
 * list, its byte code and the contact number that opens its text. Position 15, for instance, has
 * byte code 16 and the text "123 - Т.К.ГРОМКАЯ". Table tests try chosen values at the gaps in the
 * codes, then two loops go through the whole list and all 256 byte values to show that the lookups
 * agree with one another. The tests share no state, so they can run in any order.
 */
#include "model/EventCatalogue.h"

#include <QCryptographicHash>
#include <QtTest>

using namespace kv717;

class TestEvents : public QObject {
    Q_OBJECT
private slots:
    void loopTypeNames();
    void catalogueTexts();
    void eventCodeAt_data();
    void eventCodeAt();
    void eventPosOf_data();
    void eventPosOf();
    void positionsAndCodesRoundTrip();
    void codesWithoutPosition();
    void typeByName_data();
    void typeByName();
    void defaultEvent_data();
    void defaultEvent();
    void safeLookups();
    void deviceEventText_data();
    void deviceEventText();
};

void TestEvents::loopTypeNames()
{
    // A name's index, counted from 0, is its loop type code, so the order matters as much as the
    // names: Пожарный has to stay at 3.
    QCOMPARE(LoopTypeNames(), QStringList({"Отключен", "Тревожный", "Тихий тревожный", "Пожарный", "Служебный",
                                           "Охранный", "Внутренний", "Дверной"}));
}

void TestEvents::catalogueTexts()
{
    const QStringList texts = EventCatalogue();
    QCOMPARE(texts.size(), 178);
    // Digest of the 178 texts joined by line feeds, taken from the device documentation's list.
    QCOMPARE(QCryptographicHash::hash(texts.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256).toHex(),
             QByteArray("140dfac14f6ba1b0b93b4fae7aebd189979e2f4fea463c9af9385e4770ab2667"));
    // Trailing blanks belong to the texts; the list is not sorted by contact code.
    QCOMPARE(texts[25 - 1], QStringLiteral("137 - ТАМПЕР "));
    QCOMPARE(texts[146 - 1], QStringLiteral("571 - ОБХ.ПОЖ.ЗОНЫ "));
    // mid counts from 0, so these are positions 121 to 123; 416 after 465 shows the unsorted
    // order.
    QCOMPARE(texts.mid(120, 3), QStringList({"461 - НЕПРАВ.КОД", "465 - Т.К.СБРОШЕНА", "416 - ВЫГР. НА ПЦН"}));
    QCOMPARE(texts.first(), QStringLiteral("100 - МЕД.ТРЕВОГА"));
    QCOMPARE(texts.last(), QStringLiteral("654 - СИСТ.НЕАКТИВ"));
}

void TestEvents::eventCodeAt_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("code");
    // The rows stand on both sides of the gaps: position 13 has code 13 and position 14 has code
    // 15, so code 14 is skipped. Positions outside 1 to 178 give 0.
    const int rows[][2] = {{1, 1},     {13, 13},    {14, 15},    {68, 69},    {69, 71},    {120, 122},
                           {121, 145}, {122, 149},  {123, 156},  {124, 159},  {125, 162},  {127, 164},
                           {128, 168}, {148, 188},  {149, 190},  {154, 195},  {155, 197},  {156, 198},
                           {157, 200}, {168, 211},  {169, 213},  {176, 220},  {177, 222},  {178, 225},
                           {0, 0},     {179, 0},    {-1, 0}};
    for (const auto &row : rows)
        QTest::addRow("position %d", row[0]) << row[0] << row[1];
}

void TestEvents::eventCodeAt()
{
    QFETCH(int, position);
    QFETCH(int, code);
    QCOMPARE(int(EventCodeAt(position)), code);
}

void TestEvents::eventPosOf_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("position");
    // Codes in a gap give -1: 122 and 145 are neighbours in the list, so 131 has no position. Code
    // 139 gives 179, one past the last text, so a result other than -1 is not yet a valid index.
    const int rows[][2] = {{15, 14}, {16, 15}, {222, 177}, {225, 178}, {145, 121}, {1, 1},
                           {14, -1}, {70, -1}, {131, -1},  {0, -1},    {221, -1},  {255, -1},
                           {139, 179}};
    for (const auto &row : rows)
        QTest::addRow("code %d", row[0]) << row[0] << row[1];
}

void TestEvents::eventPosOf()
{
    QFETCH(int, code);
    QFETCH(int, position);
    QCOMPARE(EventPosOf(quint8(code)), position);
}

void TestEvents::positionsAndCodesRoundTrip()
{
    // Starting from 0 makes the first code at least 1, which keeps 0 free as the answer for a bad
    // position. Strictly rising codes also rule out two positions with one code, which could not
    // both be found again from it.
    int previous = 0;
    for (int p = 1; p <= 178; ++p) {
        const int code = EventCodeAt(p);
        QVERIFY2(code > previous, qPrintable(QStringLiteral("codes must rise at position %1").arg(p)));
        QCOMPARE(EventPosOf(quint8(code)), p);
        previous = code;
    }
}

void TestEvents::codesWithoutPosition()
{
    // Exactly the codes that no position maps to have no text; 139 points past the list.
    for (int code = 0; code < 256; ++code) {
        const int position = EventPosOf(quint8(code));
        const bool named = IsCataloguePosition(position);
        // QCOMPARE leaves the test on a mismatch, so the dereference below runs only when there is
        // a text.
        QCOMPARE(EventTextOf(quint8(code)).has_value(), named);
        if (named)
            QCOMPARE(*EventTextOf(quint8(code)), EventCatalogue()[position - 1]);
        else
            QVERIFY(position == -1 || code == 139);
    }
}

void TestEvents::typeByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    // Case is ignored, but the whole name has to match: Пожар, the mere beginning of Пожарный,
    // gives -1, and so does an empty name.
    QTest::newRow("fire") << "Пожарный" << 3;
    QTest::newRow("door") << "Дверной" << 7;
    QTest::newRow("fire in capitals") << "ПОЖАРНЫЙ" << 3;
    QTest::newRow("door in capitals") << "ДВЕРНОЙ" << 7;
    QTest::newRow("off") << "Отключен" << 0;
    QTest::newRow("two words") << "тихий Тревожный" << 2;
    QTest::newRow("not a type") << "Пожар" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestEvents::typeByName()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    QCOMPARE(ShlfTypeByName(name), code);
}

void TestEvents::defaultEvent_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("alarm") << 1 << 15 << 16 << "123 - Т.К.ГРОМКАЯ";
    QTest::newRow("silent") << 2 << 14 << 15 << "122 - Т.К.ТИХАЯ";
    QTest::newRow("fire") << 3 << 4 << 4 << "110 - ПОЖАР";
    QTest::newRow("service") << 4 << 36 << 37 << "150 - НЕ ОХР.ЗОНА";
    QTest::newRow("intrusion") << 5 << 19 << 20 << "131 - ПЕРИМЕТР";
    QTest::newRow("interior") << 6 << 20 << 21 << "132 - ВНУТРЕННЯЯ";
    QTest::newRow("door") << 7 << 22 << 23 << "134 - ВХОД/ВЫХОД";
    // A loop that is off takes the reserve event, and types past 7 fall back to the same one, up
    // to 255, the highest value of a byte.
    QTest::newRow("off") << 0 << 177 << 222 << "651 - РЕЗЕРВ";
    QTest::newRow("8") << 8 << 177 << 222 << "651 - РЕЗЕРВ";
    QTest::newRow("255") << 255 << 177 << 222 << "651 - РЕЗЕРВ";
}

void TestEvents::defaultEvent()
{
    QFETCH(int, type);
    QFETCH(int, position);
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(DefaultEventPos(type), position);
    QCOMPARE(int(DefaultEventCode(type)), code);
    QCOMPARE(EventCatalogue()[position - 1], text);
}

void TestEvents::safeLookups()
{
    QCOMPARE(LoopTypeNameOf(7), std::optional<QString>(QStringLiteral("Дверной")));
    QCOMPARE(LoopTypeNameOf(8), std::nullopt);
    QCOMPARE(LoopTypeNameOf(-1), std::nullopt);
    // 139 has the position 179 but no text, so the text lookup has to check the range and not just
    // look for -1.
    QCOMPARE(EventTextOf(139), std::nullopt);
    QCOMPARE(EventTextOf(0), std::nullopt);
    QCOMPARE(EventTextOf(4), std::optional<QString>(QStringLiteral("110 - ПОЖАР")));
}

void TestEvents::deviceEventText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("fire") << 4 << "ПОЖАР (код 4)";
    QTest::newRow("entry and exit") << 23 << "ВХОД/ВЫХОД (код 23)";
    // Position 148 has code 188, so the expected text ends in (код 188). The contact number is
    // left off, and one blank stands before the bracket even though the catalogue text brings its
    // own.
    QTest::newRow("trailing blank of the catalogue") << int(EventCodeAt(148)) << QStringLiteral("ОБХ.ОХР.ЗОНЫ (код %1)").arg(EventCodeAt(148));
    QTest::newRow("no text") << 0 << "код 0 (нет в каталоге)";
    QTest::newRow("past the catalogue") << 139 << "код 139 (нет в каталоге)";
}

void TestEvents::deviceEventText()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(DeviceEventText(quint8(code)), text);
}

QTEST_GUILESS_MAIN(TestEvents)
#include "tst_events.moc"
