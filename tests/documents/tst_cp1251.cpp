/*
 * Checks the conversion between QString and Windows-1251 bytes in both directions, with fixed
 * rows, a sweep over all 256 byte values and characters the code page lacks.
 */
#include "documents/Cp1251.h"

#include <QtTest>

using namespace kv717;

// Qt Test runs the private slots as tests; a slot ending in _data fills the rows for the slot of
// the same name.
class TestCp1251 : public QObject {
    Q_OBJECT
private slots:
    void knownBytes_data();
    void knownBytes();
    void everyByteRoundTrips();
    void missingCharacterBecomesQuestionMark();
};

void TestCp1251::knownBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii and line end") << "KV717 01:\r\n" << QByteArray("KV717 01:\r\n");
    QTest::newRow("capital and small") << "Прибор" << QByteArray::fromHex("CFF0E8E1EEF0");
    QTest::newRow("alphabet ends") << "АЯая" << QByteArray::fromHex("C0DFE0FF");
    QTest::newRow("yo and number sign") << "Ёё№" << QByteArray::fromHex("A8B8B9");
    QTest::newRow("empty") << "" << QByteArray();
}

// One row serves both directions, so its text may hold only characters that exist in the code
// page.
void TestCp1251::knownBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ToCp1251(text), bytes);
    QCOMPARE(FromCp1251(bytes), text);
}

void TestCp1251::everyByteRoundTrips()
{
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        const QString text = FromCp1251(one);
        QCOMPARE(text.size(), 1);
        // 0x98 is the code page's one unassigned byte.
        QCOMPARE(ToCp1251(text), b == 0x98 ? QByteArray("?") : one);
    }
}

void TestCp1251::missingCharacterBecomesQuestionMark()
{
    // U+4E2D and Ä are both absent from Windows-1251. Each gives one "?", so four characters stay
    // four bytes.
    QCOMPARE(ToCp1251(QStringLiteral("a\u4e2dÄb")), QByteArray("a??b"));
}

QTEST_GUILESS_MAIN(TestCp1251)
#include "tst_cp1251.moc"
