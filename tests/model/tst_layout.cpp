#include "model/BitOps.h"
#include "model/ImageLayout.h"

#include <QtTest>

using namespace kv717;
using namespace kv717::layout;

class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void loopOffsets_data();
    void loopOffsets();
    void expanderAreaBounds();
    void bitHelpers_data();
    void bitHelpers();
    void delayByte_data();
    void delayByte();
};

void TestLayout::loopOffsets_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("loop");
    QTest::addColumn<int>("typeOffset");
    QTest::addColumn<int>("eventOffset");
    QTest::addColumn<int>("zone");
    QTest::newRow("panel 1") << 0 << 1 << 4 << 5 << 1;
    QTest::newRow("panel 2 after the delay byte") << 0 << 2 << 7 << 8 << 2;
    QTest::newRow("panel 7") << 0 << 7 << 17 << 18 << 7;
    QTest::newRow("panel 8") << 0 << 8 << 19 << 20 << 8;
    QTest::newRow("expander 1 loop 1") << 1 << 1 << 22 << 23 << 9;
    QTest::newRow("expander 5 loop 3") << 5 << 3 << 90 << 91 << 43;
    QTest::newRow("expander 8 loop 1") << 8 << 1 << 134 << 135 << 65;
    QTest::newRow("expander 8 loop 8") << 8 << 8 << 148 << 149 << 72;
}

void TestLayout::loopOffsets()
{
    QFETCH(int, view);
    QFETCH(int, loop);
    QFETCH(int, typeOffset);
    QFETCH(int, eventOffset);
    QFETCH(int, zone);
    QCOMPARE(LoopTypeOffset(view, loop), typeOffset);
    QCOMPARE(LoopEventOffset(view, loop), eventOffset);
    QCOMPARE(ZoneNumber(view, loop), zone);
}

void TestLayout::expanderAreaBounds()
{
    // Every expander block is 16 bytes, back to back, ending right before the tail.
    for (int e = 1; e <= Expanders; ++e)
        QCOMPARE(ExpanderLoopTypeOffset(e, 1), 16 * e + 6);
    QCOMPARE(ImageTailFirst, ExpanderLoopEventOffset(8, 8) + 1);
    QCOMPARE(ImageTailLast - ImageTailFirst + 1, 17);
}

void TestLayout::bitHelpers_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("bit");
    QTest::addColumn<bool>("isSet");
    QTest::addColumn<int>("afterSet");
    QTest::addColumn<int>("afterClear");
    QTest::newRow("mask 0x81, expander 1") << 0x81 << ExpanderBit(1) << true << 0x81 << 0x01;
    QTest::newRow("mask 0x81, expander 8") << 0x81 << ExpanderBit(8) << true << 0x81 << 0x80;
    QTest::newRow("mask 0x81, expander 3") << 0x81 << ExpanderBit(3) << false << 0xA1 << 0x81;
    QTest::newRow("options 3, POW level") << 3 << PowLevelBit << true << 3 << 2;
    QTest::newRow("options 1, slow check") << 1 << SlowCheckBit << false << 3 << 1;
}

void TestLayout::bitHelpers()
{
    QFETCH(int, value);
    QFETCH(int, bit);
    QFETCH(bool, isSet);
    QFETCH(int, afterSet);
    QFETCH(int, afterClear);
    QCOMPARE(BitIsSet(quint8(value), bit), isSet);
    quint8 set = quint8(value);
    SetBit(set, bit);
    QCOMPARE(int(set), afterSet);
    quint8 cleared = quint8(value);
    ClearBit(cleared, bit);
    QCOMPARE(int(cleared), afterClear);
}

void TestLayout::delayByte_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("entrySeconds");
    QTest::addColumn<int>("exitSeconds");
    QTest::newRow("nothing") << 0x00 << 0 << 0;
    QTest::newRow("15 s in, 30 s out") << 0x13 << 15 << 30;
    QTest::newRow("60 s in, 60 s out") << 0x2C << 60 << 60;
    QTest::newRow("40 s in") << 0x08 << 40 << 0;
    QTest::newRow("55 s in, 30 s out") << 0x1B << 55 << 30;
    // Bits 6 and 7 belong to neither delay.
    QTest::newRow("60 s in, 30 s out, bits 6 and 7 set") << 0xDC << 60 << 30;
    QTest::newRow("15 s in, 60 s out") << 0x23 << 15 << 60;
}

void TestLayout::delayByte()
{
    QFETCH(int, byte);
    QFETCH(int, entrySeconds);
    QFETCH(int, exitSeconds);
    QCOMPARE((byte & EntryDelayMask) * EntryDelayStepSeconds, entrySeconds);
    QCOMPARE(((byte & ExitDelayMask) >> ExitDelayShift) * ExitDelayStepSeconds, exitSeconds);
    // Composed back from the two delays, the byte is the same but for bits 6 and 7.
    const int composed = (entrySeconds / EntryDelayStepSeconds) | ((exitSeconds / ExitDelayStepSeconds) << ExitDelayShift);
    QCOMPARE(composed, byte & 0x3F);
    QVERIFY(EntryDelayIndexMax <= EntryDelayMask && (ExitDelayIndexMax << ExitDelayShift) <= ExitDelayMask);
}

QTEST_GUILESS_MAIN(TestLayout)
#include "tst_layout.moc"
