/*
 * Pins where each loop's bytes lie in the configuration image and how single bytes are taken apart
 * and put together. The offset tests tie loop and expander numbers to byte positions and zones.
 * The others feed raw bytes to small decoders for the loop type, delays, control period and option
 * flags, then write a field back and check what happens to the bits around it. Surplus bits get
 * particular attention, since some readers and writers keep them and others drop them.
 */
#include "model/BitOps.h"
#include "model/ImageFields.h"
#include "model/ImageLayout.h"

#include <QtTest>

#include <array>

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
    void loopTypeByteRules_data();
    void loopTypeByteRules();
    void loopTypeByteEncoding();
    void delayByteDecoder_data();
    void delayByteDecoder();
    void radioCheckPeriod_data();
    void radioCheckPeriod();
    void optionFlags_data();
    void optionFlags();
};

// View 0 is the panel and views 1 to 8 are the expanders. Each loop has a type byte followed by
// its event byte. The delay byte at 6 splits the panel loops: loop 1 is at 4, and from loop 2 on
// the offset is 2 * loop + 3, so loop 7 is at 17. An expander loop is at 16 * view + 6 + 2 * (loop
// - 1), so view 5, loop 3 is at 90. The zone is 8 * view + loop.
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
    // The last event byte is at 149, so the tail covers 150 to 166, 17 bytes.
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
    // Expander 1 is bit 7, not bit 0: clearing it in 0x81 leaves 0x01. Code that counts the bits
    // upwards would switch the wrong expander.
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
    // SetBit and ClearBit change their argument in place, so each one gets its own copy of the
    // value.
    quint8 set = quint8(value);
    SetBit(set, bit);
    QCOMPARE(int(set), afterSet);
    quint8 cleared = quint8(value);
    ClearBit(cleared, bit);
    QCOMPARE(int(cleared), afterClear);
}

void TestLayout::loopTypeByteRules_data()
{
    // Each reader's rule on the same byte, so where they part is visible at a glance.
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("typeCode");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<int>("windowPanel");
    QTest::addColumn<int>("windowExpander");
    QTest::addColumn<bool>("listPanelMarker");
    QTest::addColumn<bool>("listExpanderMarker");
    QTest::addColumn<int>("cleaned");
    QTest::addColumn<int>("strayWithReset");
    QTest::addColumn<int>("strayWithoutReset");
    QTest::addColumn<bool>("listShowsEvent");
    QTest::newRow("door") << 7 << 7 << false << 7 << 7 << false << false << 7 << 0 << 0 << true;
    // The flag 0x80 is kept by the cleaned byte because the type is fire. It counts as stray only
    // where the loop has no reset setting.
    QTest::newRow("fire with reset") << 0x83 << 3 << true << 0x83 << 3 << true << true << 0x83 << 0 << 0x80 << true;
    QTest::newRow("fire without reset") << 3 << 3 << false << 3 << 3 << false << false << 3 << 0 << 0 << true;
    // Here the list's two markers part: the panel marker reacts to the surplus bit 0x10, while the
    // expander marker does not.
    QTest::newRow("0x13") << 0x13 << 3 << false << 0x13 << 3 << true << false << 0x13 << 0x10 << 0x10 << true;
    QTest::newRow("off") << 0x00 << 0 << false << 0x00 << 0 << false << false << 0 << 0 << 0 << false;
    // The type is "off" and the cleaned byte is 0, but the raw byte is not 0, so the list still
    // shows an event.
    QTest::newRow("off with flag") << 0x80 << 0 << true << 0x80 << 0 << true << false << 0 << 0 << 0x80 << true;
    // The type code uses the low three bits and gives 4, while the window's expander index uses
    // four and gives 12.
    QTest::newRow("bit 3") << 0x0C << 4 << false << 0x0C << 12 << false << false << 4 << 0x08 << 0x08 << true;
    // A flag on a type other than fire is dropped by cleaning: 0x81 becomes 1.
    QTest::newRow("alarm with flag") << 0x81 << 1 << true << 0x81 << 1 << true << false << 1 << 0 << 0x80 << true;
}

void TestLayout::loopTypeByteRules()
{
    QFETCH(int, raw);
    const LoopTypeByte type{quint8(raw)};
    QTEST(type.TypeCode(), "typeCode");
    QTEST(type.FireReset(), "reset");
    QTEST(type.WindowPanelType(), "windowPanel");
    QTEST(type.WindowFlaggedPanelType(), "typeCode");
    QTEST(type.WindowExpanderTypeIndex(), "windowExpander");
    QCOMPARE(type.ListLoop1Type(), raw);
    QTEST(type.ListPanelMarker(), "listPanelMarker");
    QTEST(type.ListExpanderMarker(), "listExpanderMarker");
    QTEST(int(type.CleanedForWrite()), "cleaned");
    QTEST(int(type.StrayBits(true)), "strayWithReset");
    QTEST(int(type.StrayBits(false)), "strayWithoutReset");
    QTEST(type.ListShowsEvent(), "listShowsEvent");
    // The window reads the type its box shows: only "off" takes no event.
    QCOMPARE(ShowsEvent(type.TypeCode()), type.TypeCode() != OffLoopType);
}

void TestLayout::loopTypeByteEncoding()
{
    // Fire is type 3 and the reset flag adds 0x80, which is 128 + 3 = 131.
    QCOMPARE(LoopTypeByte::Encode(FireLoopType, true), quint8(131));
    QCOMPARE(LoopTypeByte::Encode(FireLoopType, false), quint8(3));
    QCOMPARE(LoopTypeByte{0x83}.WithFireReset(false), quint8(3));
    // Only the flag changes; the surplus bit 0x10 survives in 0x93.
    QCOMPARE(LoopTypeByte{0x13}.WithFireReset(true), quint8(0x93));
}

void TestLayout::delayByteDecoder_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("exit");
    QTest::addColumn<int>("stray");
    QTest::addColumn<int>("withExit60");
    QTest::addColumn<int>("withEntry60");
    // Bits 0-3 are the entry index in steps of 5 s and bits 4-5 the exit index in steps of 30 s.
    // So 60 s is entry index 12 (0x0C) or exit index 2 (0x20).
    QTest::newRow("nothing") << 0x00 << 0 << 0 << 0 << 0x20 << 0x0C;
    QTest::newRow("15 s in, 30 s out") << 0x13 << 3 << 1 << 0 << 0x23 << 0x1C;
    // The two writers differ: setting the exit delay drops bits 6 and 7 (0xD3 becomes 0x23), while
    // setting the entry delay keeps them (0xDC).
    QTest::newRow("15 s in, 30 s out, bits 6 and 7") << 0xD3 << 3 << 1 << 0xC0 << 0x23 << 0xDC;
    QTest::newRow("60 s in, 60 s out") << 0x2C << 12 << 2 << 0 << 0x2C << 0x2C;
    QTest::newRow("40 s in") << 0x08 << 8 << 0 << 0 << 0x28 << 0x0C;
    QTest::newRow("55 s in, 30 s out") << 0x1B << 11 << 1 << 0 << 0x2B << 0x1C;
    QTest::newRow("60 s in, 30 s out, bits 6 and 7") << 0xDC << 12 << 1 << 0xC0 << 0x2C << 0xDC;
    QTest::newRow("15 s in, 60 s out") << 0x23 << 3 << 2 << 0 << 0x23 << 0x2C;
}

void TestLayout::delayByteDecoder()
{
    QFETCH(int, raw);
    QFETCH(int, entry);
    QFETCH(int, exit);
    QFETCH(int, stray);
    const Delays delays{quint8(raw)};
    QCOMPARE(delays.EntryIndex(), entry);
    QCOMPARE(delays.ExitIndex(), exit);
    QCOMPARE(int(delays.StrayBits()), stray);
    QTEST(int(delays.WithExitIndex(60 / ExitDelayStepSeconds)), "withExit60");
    QTEST(int(delays.WithEntryIndex(60 / EntryDelayStepSeconds)), "withEntry60");
    // Composed back from its two delays, the byte is the same but for its stray bits.
    QCOMPARE(int(Delays{}.WithExitIndex(exit)) | int(Delays{}.WithEntryIndex(entry)), raw & ~stray);
}

void TestLayout::radioCheckPeriod_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("readBack");
    // 300 is 1 * 256 + 44, so the low byte is 44 and the high byte 1.
    QTest::newRow("300 s") << 300 << 44 << 1 << 300;
    QTest::newRow("45 s") << 45 << 45 << 0 << 45;
    // What the window stores while a minus sign is typed.
    QTest::newRow("-5 keeps its low byte") << -5 << 0xFB << 0 << 251;
}

void TestLayout::radioCheckPeriod()
{
    QFETCH(int, period);
    std::array<quint8, 6> image{};
    // The fill shows whether Write touches more than its two bytes; the loop below checks all the
    // others.
    image.fill(0xAA);
    RadioCheckPeriod::Write(image.data(), period);
    QTEST(int(image[RadioCheckPeriodLow]), "low");
    QTEST(int(image[RadioCheckPeriodHigh]), "high");
    QTEST(RadioCheckPeriod::Read(image.data()), "readBack");
    for (int offset = 0; offset < int(image.size()); ++offset) {
        if (offset != RadioCheckPeriodLow && offset != RadioCheckPeriodHigh)
            QCOMPARE(image[std::size_t(offset)], quint8(0xAA));
    }
}

void TestLayout::optionFlags_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<bool>("powOne");
    QTest::addColumn<bool>("slow");
    QTest::addColumn<int>("carried");
    QTest::addColumn<int>("powFlipped");
    QTest::addColumn<int>("slowFlipped");
    // Bit 0 is the POW level and bit 1 the slow check. Flipping each in 0x01 gives 0x00 and 0x03.
    QTest::newRow("factory") << 0x01 << true << false << 0x00 << 0x00 << 0x03;
    QTest::newRow("nothing") << 0x00 << false << false << 0x00 << 0x01 << 0x02;
    QTest::newRow("every bit") << 0xFF << true << true << 0xFC << 0xFE << 0xFD;
    QTest::newRow("carried bits only") << 0xF0 << false << false << 0xF0 << 0xF1 << 0xF2;
}

void TestLayout::optionFlags()
{
    QFETCH(int, raw);
    const OptionFlagsByte flags{quint8(raw)};
    QTEST(flags.PowLevelOne(), "powOne");
    QTEST(flags.SlowCheck(), "slow");
    QTEST(int(flags.CarriedBits()), "carried");
    // Each choice flips its own bit and leaves the other bits alone.
    QTEST(int(flags.WithPowLevelOne(!flags.PowLevelOne())), "powFlipped");
    QTEST(int(flags.WithSlowCheck(!flags.SlowCheck())), "slowFlipped");
    // Writing back the value just read must reproduce the byte, carried bits included.
    QCOMPARE(int(flags.WithPowLevelOne(flags.PowLevelOne())), raw);
    QCOMPARE(int(flags.WithSlowCheck(flags.SlowCheck())), raw);
}

QTEST_GUILESS_MAIN(TestLayout)
#include "tst_layout.moc"
