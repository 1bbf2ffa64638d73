/*
 * Checks the two forms of the checksum: Crc8Of returns the CRC of a range, while Crc8 stores it in
 * the byte right behind. Known values, single bytes among them, pin down the algorithm; the other
 * tests guard the neighbouring bytes and then use both forms together on one frame.
 */
#include "frame/Crc8.h"

#include <QtTest>

using namespace kv717;

class TestCrc8 : public QObject {
    Q_OBJECT
private slots:
    void checkValues_data();
    void checkValues();
    void storesBehindTheRange();
    void rangeWithItsOwnCrcGivesZero();
};

void TestCrc8::checkValues_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("crc");
    QTest::newRow("123456789") << QByteArray("123456789") << 0x56;
    QTest::newRow("abc") << QByteArray("abc") << 0x87;
    QTest::newRow("nothing") << QByteArray() << 0x00;
    QTest::newRow("start byte") << QByteArray("\x7e") << 0xFF;
    // Single bytes read the table: it begins 00 64 C8 AC E1 85 29 4D, and entry 0x80 is B8.
    QTest::newRow("table 1") << QByteArray("\x01") << 0x64;
    QTest::newRow("table 2") << QByteArray("\x02") << 0xC8;
    QTest::newRow("table 3") << QByteArray("\x03") << 0xAC;
    QTest::newRow("table 4") << QByteArray("\x04") << 0xE1;
    QTest::newRow("table 5") << QByteArray("\x05") << 0x85;
    QTest::newRow("table 6") << QByteArray("\x06") << 0x29;
    QTest::newRow("table 7") << QByteArray("\x07") << 0x4D;
    QTest::newRow("table 0x80") << QByteArray("\x80") << 0xB8;
}

void TestCrc8::checkValues()
{
    QFETCH(QByteArray, data);
    QFETCH(int, crc);
    QCOMPARE(int(Crc8Of(reinterpret_cast<const quint8 *>(data.constData()), int(data.size()))), crc);
}

void TestCrc8::storesBehindTheRange()
{
    quint8 buffer[12] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0xAA, 0xBB, 0xCC};
    Crc8(buffer, 9);
    QCOMPARE(buffer[9], quint8(0x56));
    QCOMPARE(buffer[8], quint8('9'));
    QCOMPARE(buffer[10], quint8(0xBB));

    quint8 single[2] = {0x33, 0x44};
    // An empty range has CRC 0 and its byte behind is index 0, so 0x33 is replaced and 0x44 stays.
    Crc8(single, 0);
    QCOMPARE(single[0], quint8(0));
    QCOMPARE(single[1], quint8(0x44));
}

void TestCrc8::rangeWithItsOwnCrcGivesZero()
{
    quint8 buffer[5] = {0x7E, 0x44, 0x12, 0xF0, 0};
    Crc8(buffer, 4);
    // After four bytes the running CRC equals the stored byte; combining the two gives 0, and
    // table entry 0 is 00. A receiver can therefore check a range together with its CRC.
    QCOMPARE(Crc8Of(buffer, 5), quint8(0));
}

QTEST_GUILESS_MAIN(TestCrc8)
#include "tst_crc8.moc"
