/*
 * Checks how an object card becomes a text block and comes back, and which zones the models of the
 * catalogue have. One hand-written block with a fixed digest pins the format from both sides, so
 * the writer and the reader cannot change together unnoticed. Damaged input has to give a message
 * and an empty card, while the escape cases test the two value helpers on their own. The zone
 * cases take their rows from DeviceCatalogue and their expected numbers from ExpectedZones, so a
 * new model needs an entry there.
 */
#include "model/DeviceCatalogue.h"
#include "model/ObjectCard.h"
#include "model/Zones.h"

#include "CardBlocks.h"

#include <QTest>

using namespace kv717;
using kv717::test::SealedCardBlock;

namespace {

// Written out by hand, digest from an independent sha256sum.
const QByteArray KnownBlock = QByteArray("KV717-CARD 1\n"
                                         "name: Склад \"Восток\": 2\n"
                                         "notes: a\\\\b\\nc\n"
                                         "zone 3: Коридор\n"
                                         "zone 19: Окно кухни\n"
                                         "sha256: cbf967a15f8dde58850452f87673397167cb051efac5efb740c9e7976052abfb\n");

ObjectCard KnownCard()
{
    ObjectCard card;
    card.SetField(CardField::Name, QStringLiteral("Склад \"Восток\": 2"));
    // The card holds one backslash and a real line break; in KnownBlock these are two backslashes,
    // and a backslash followed by n.
    card.SetField(CardField::Notes, QStringLiteral("a\\b\nc"));
    card.SetZoneName(3, QStringLiteral("Коридор"));
    card.SetZoneName(19, QStringLiteral("Окно кухни"));
    return card;
}

struct ZoneExpectation {
    int count;
    int last;
};

// A key without a case ends at {0, 0}, so a model that has zones fails the count check until it
// gets a case here.
ZoneExpectation ExpectedZones(ModelKey key)
{
    switch (key) {
    case ModelKey::ZC8:
        // 8 loops of the panel itself plus 8 expanders with 8 loops each: 8 + 64 = 72.
        return {72, 72};
    case ModelKey::ZH8:
    case ModelKey::Q8:
        return {8, 8};
    case ModelKey::Q2:
    case ModelKey::LD:
        return {2, 2};
    case ModelKey::LM:
        return {5, 5};
    }
    return {};
}

} // namespace

class TestObjectCard : public QObject {
    Q_OBJECT

private slots:
    void blockHasKnownBytes()
    {
        QCOMPARE(CardBlock(KnownCard()), KnownBlock);
        const CardBlockReading reading = ReadCardBlock(KnownBlock);
        QVERIFY2(reading.damage.isEmpty(), qPrintable(reading.damage));
        QCOMPARE(reading.card, KnownCard());
    }

    void emptyCardHasNoBlock()
    {
        QVERIFY(CardBlock(ObjectCard{}).isEmpty());
        // No bytes at all count as no card rather than as damage, so there is no message either.
        const CardBlockReading reading = ReadCardBlock({});
        QVERIFY(reading.card.IsEmpty());
        QVERIFY(reading.damage.isEmpty());
    }

    void largestCardFits()
    {
        ObjectCard card;
        for (CardField field : CardFields) {
            const QString worst = CardFieldTakesLineBreaks(field) ? QStringLiteral("\\") : QStringLiteral("鍵");
            card.SetField(field, worst.repeated(CardFieldMaxLength(field)));
        }
        // This character is one unit of a QString but three bytes in UTF-8, so 72 names of 80
        // characters take 72 * 240 = 17280 bytes before keys and line ends.
        for (int zone = FirstZoneNumber; zone <= LastZoneNumber; ++zone)
            card.SetZoneName(zone, QStringLiteral("鍵").repeated(ZoneNameMaxLength));
        const QByteArray block = CardBlock(card);
        QVERIFY(block.size() <= MaxCardBlockSize);
        QCOMPARE(ReadCardBlock(block).card, card);
    }

    void damagedBlockIsDropped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray flipped = KnownBlock;
        // The header line takes bytes 0-12 and "name: " bytes 13-18, so byte 20 lies in the name's
        // value, which the digest covers.
        flipped[20] = 'X';
        QTest::newRow("check fails") << flipped;
        QTest::newRow("no check line") << QByteArray("KV717-CARD 1\nname: a\n");
        QTest::newRow("not a card") << QByteArray("trailing junk");
        QTest::newRow("not UTF-8") << SealedCardBlock("name: \xff\xfe\n");
        QTest::newRow("unknown key") << SealedCardBlock("colour: red\n");
        QTest::newRow("repeated key") << SealedCardBlock("name: a\nname: b\n");
        QTest::newRow("line without colon") << SealedCardBlock("name\n");
        // This is a backslash and the letter t, which is no known escape; the control character
        // row below holds a real tab.
        QTest::newRow("bad escape") << SealedCardBlock("name: a\\tb\n");
        QTest::newRow("escape at the end") << SealedCardBlock("name: a\\\n");
        QTest::newRow("zone 0") << SealedCardBlock("zone 0: a\n");
        QTest::newRow("zone 73") << SealedCardBlock("zone 73: a\n");
        // A zone number has one accepted spelling, so 3 and 03 cannot both name the same zone.
        QTest::newRow("zone with leading zero") << SealedCardBlock("zone 03: a\n");
        QTest::newRow("line break in a zone name") << SealedCardBlock("zone 3: a\\nb\n");
        QTest::newRow("line break in the name") << SealedCardBlock("name: a\\nb\n");
        QTest::newRow("control character") << SealedCardBlock("phone: 1\t2\n");
        QTest::newRow("field too long") << SealedCardBlock("name: " + QByteArray(121, 'a') + "\n");
        // The value alone is as long as a whole block may be, so the key and the line end push it
        // over the limit.
        QTest::newRow("too long") << SealedCardBlock("notes: " + QByteArray(MaxCardBlockSize, 'a') + "\n");
    }

    void damagedBlockIsDropped()
    {
        QFETCH(QByteArray, bytes);
        const CardBlockReading reading = ReadCardBlock(bytes);
        QVERIFY(!reading.damage.isEmpty());
        QVERIFY(!reading.damageRussian.isEmpty());
        // Nothing readable is kept from a damaged block: even where one line is at fault, the card
        // comes back empty.
        QVERIFY(reading.card.IsEmpty());
    }

    void escapeRoundTrips_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << QStringLiteral("Коридор") << QStringLiteral("Коридор");
        QTest::newRow("backslash") << QStringLiteral("a\\b") << QStringLiteral("a\\\\b");
        QTest::newRow("line break") << QStringLiteral("a\nb") << QStringLiteral("a\\nb");
        // The value is a, backslash, n. Its line has two backslashes before the n, so unescaping
        // has to go from left to right: replacing backslash-n first would turn this into a
        // backslash and a line break.
        QTest::newRow("backslash before n") << QStringLiteral("a\\n") << QStringLiteral("a\\\\n");
        QTest::newRow("colons and quotes") << QStringLiteral("\"x\": y") << QStringLiteral("\"x\": y");
    }

    void escapeRoundTrips()
    {
        QFETCH(QString, value);
        QFETCH(QString, line);
        QCOMPARE(EscapeCardValue(value), line);
        // The result is optional, so a refused line differs from one that holds an empty value.
        QCOMPARE(UnescapeCardValue(line), std::optional<QString>(value));
    }

    void valueProblems()
    {
        QVERIFY(!CardFieldProblem(CardField::Notes, QStringLiteral("a\nb")));
        QVERIFY(CardFieldProblem(CardField::Address, QStringLiteral("a\nb")));
        QVERIFY(CardFieldProblem(CardField::Phone, QStringLiteral("a\rb")));
        QVERIFY(!CardFieldProblem(CardField::Name, QString(CardFieldMaxLength(CardField::Name), QLatin1Char('a'))));
        QVERIFY(CardFieldProblem(CardField::Name, QString(CardFieldMaxLength(CardField::Name) + 1, QLatin1Char('a'))));
        QVERIFY(!ZoneNameProblem(QString(ZoneNameMaxLength, QLatin1Char('a'))));
        QVERIFY(ZoneNameProblem(QString(ZoneNameMaxLength + 1, QLatin1Char('a'))));
        QVERIFY(ZoneNameProblem(QStringLiteral("a\nb")));
    }

    void zonesOfEveryModel_data()
    {
        QTest::addColumn<int>("row");
        for (const DeviceModel &model : DeviceCatalogue())
            QTest::newRow(model.id) << int(model.key);
    }

    void zonesOfEveryModel()
    {
        QFETCH(int, row);
        // The row is the model's key used as an index, so the values of ModelKey must follow the
        // order of the catalogue, starting at 0.
        const DeviceModel &model = DeviceCatalogue()[row];
        const QList<Zone> zones = ZonesOf(model);
        const ZoneExpectation expected = ExpectedZones(model.key);
        QCOMPARE(zones.size(), expected.count);
        QCOMPARE(zones.last().number, expected.last);
        QCOMPARE(zones.first().place, QStringLiteral("Прибор, шлейф 1 (зона 01)"));
        // Together with the count and the last number, rising numbers rule out gaps and repeats:
        // 72 zones from 1 to 72 leave no room for either.
        for (qsizetype i = 1; i < zones.size(); ++i)
            QVERIFY(zones[i].number > zones[i - 1].number);
        // Zone 19 is 8 panel loops, 8 loops of expander 1, then loop 3 of expander 2; the list
        // counts from 0, hence index 18.
        if (model.HasZoneExpanderArea())
            QCOMPARE(zones[18].place, QStringLiteral("Расширитель 2, шлейф 3 (зона 19)"));
    }
};

QTEST_GUILESS_MAIN(TestObjectCard)
#include "tst_objectcard.moc"
