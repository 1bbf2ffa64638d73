#pragma once

// One decoder and encoder per packed field of the image. Every reader of a field
// (window, loop list, describer, pre-write clean-up) goes through these; where two
// readers must read a byte differently, both rules stand here side by side.

#include "model/BitOps.h"
#include "model/ImageLayout.h"

#include <QtGlobal>

#include <array>

namespace kv717 {

/// A loop shows (and takes) an event unless its type is "off"; callers pass the type
/// code as their rule reads it.
constexpr bool ShowsEvent(int typeCode) { return typeCode != layout::OffLoopType; }

/// A loop type byte: bits 0-2 type code, bit 7 power reset (see the byte map in
/// ImageLayout.h). The readers differ on bytes that carry other bits.
struct LoopTypeByte {
    quint8 raw = 0;

    /// Bits 0-2: the type code of every reader that masks the byte.
    constexpr int TypeCode() const { return raw & layout::LoopTypeBits; }
    /// Bit 7: power reset of the loop's fire detectors.
    constexpr bool FireReset() const { return raw & layout::FireResetFlag; }
    /// Bits the encoding leaves at 0: bits 3-6, and bit 7 on loops without a reset.
    constexpr quint8 StrayBits(bool offersReset) const
    {
        return quint8(raw & ~layout::LoopTypeBits & (offersReset ? ~layout::FireResetFlag : 0xFF));
    }

    // The window's rules.
    /// Panel rows 1-6 show the whole byte as the type code (above 7 reads as "alarm").
    constexpr int WindowPanelType() const { return raw; }
    /// Panel rows 7-8 and the two rows of the 2-loop expander: the type bits.
    constexpr int WindowFlaggedPanelType() const { return TypeCode(); }
    /// Expander rows pick the type box item by bits 0-3, so 8 and above show no type.
    constexpr int WindowExpanderTypeIndex() const { return raw & 0x0F; }

    // The loop list's rules.
    /// Panel loop 1 names the whole byte.
    constexpr int ListLoop1Type() const { return raw; }
    /// Other panel loops and the 2-loop expander: the reset marker for any of bits 4-7.
    constexpr bool ListPanelMarker() const { return raw & 0xF0; }
    /// Expander loops: the reset marker only for exactly a fire loop with the flag.
    constexpr bool ListExpanderMarker() const { return raw == (layout::FireLoopType | layout::FireResetFlag); }
    /// Every loop: an event unless the whole byte is 0, so "off" with the flag (0x80) still shows one.
    constexpr bool ListShowsEvent() const { return ShowsEvent(raw); }

    /// Before a write, on loops that carry the flag: everything but the type bits
    /// goes, unless the loop is a fire loop, which is sent as it is.
    constexpr quint8 CleanedForWrite() const
    {
        return TypeCode() == layout::FireLoopType ? raw : quint8(TypeCode());
    }

    /// A type choice replaces the whole byte: the type, with the flag where it is given.
    static constexpr quint8 Encode(int typeCode, bool fireReset)
    {
        return quint8(typeCode | (fireReset ? layout::FireResetFlag : 0));
    }
    /// The reset box changes bit 7 alone.
    constexpr quint8 WithFireReset(bool on) const
    {
        return quint8((raw & ~layout::FireResetFlag) | (on ? layout::FireResetFlag : 0));
    }
};

/// The type and event bytes of one loop: panel loop `loop` in view 0, loop `loop` of zone
/// expander `view` in views 1 to 8.
struct LoopBytes {
    int view = 0;
    int loop = 1;

    LoopTypeByte Type(const quint8 *image) const { return {image[layout::LoopTypeOffset(view, loop)]}; }
    void SetType(quint8 *image, quint8 raw) const { image[layout::LoopTypeOffset(view, loop)] = raw; }
    quint8 Event(const quint8 *image) const { return image[layout::LoopEventOffset(view, loop)]; }
    void SetEvent(quint8 *image, quint8 code) const { image[layout::LoopEventOffset(view, loop)] = code; }
};

/// The delay byte (layout::DelayByte): bits 0-3 entry-delay index, bits 4-5 exit-delay index, bits 6-7 zero.
struct Delays {
    quint8 raw = 0;

    static Delays Read(const quint8 *image) { return {image[layout::DelayByte]}; }
    static void Write(quint8 *image, quint8 raw) { image[layout::DelayByte] = raw; }

    constexpr int EntryIndex() const { return raw & layout::EntryDelayMask; }
    constexpr int ExitIndex() const { return (raw & layout::ExitDelayMask) >> layout::ExitDelayShift; }
    /// Bits 6-7, which no delay uses.
    constexpr quint8 StrayBits() const { return quint8(raw & ~(layout::EntryDelayMask | layout::ExitDelayMask)); }

    /// Storing an entry delay keeps bits 4-7.
    constexpr quint8 WithEntryIndex(int index) const { return quint8((raw & ~layout::EntryDelayMask) | index); }
    /// Storing an exit delay keeps bits 0-3 and clears bits 6-7.
    constexpr quint8 WithExitIndex(int index) const
    {
        return quint8((raw & layout::EntryDelayMask) | (index << layout::ExitDelayShift));
    }
};

/// The expander mask (layout::ExpanderMask): one bit per expander, set while it is on.
struct ExpanderMaskByte {
    quint8 raw = 0;

    static ExpanderMaskByte Read(const quint8 *image) { return {image[layout::ExpanderMask]}; }
    static void Write(quint8 *image, quint8 raw) { image[layout::ExpanderMask] = raw; }

    constexpr bool IsOn(int expander) const { return BitIsSet(raw, layout::ExpanderBit(expander)); }
    /// Switching one expander changes its bit alone.
    constexpr quint8 With(int expander, bool on) const
    {
        quint8 value = raw;
        if (on)
            SetBit(value, layout::ExpanderBit(expander));
        else
            ClearBit(value, layout::ExpanderBit(expander));
        return value;
    }
};

/// The option flags of a transmitter (layout::OptionFlags): bit 0 POW input level '1',
/// bit 1 slow channel check, bits 2-7 carried as the device holds them.
struct OptionFlagsByte {
    quint8 raw = 0;

    static constexpr quint8 OptionBits = quint8((1 << layout::PowLevelBit) | (1 << layout::SlowCheckBit));

    constexpr bool PowLevelOne() const { return BitIsSet(raw, layout::PowLevelBit); }
    constexpr bool SlowCheck() const { return BitIsSet(raw, layout::SlowCheckBit); }
    /// Bits 2-7, which no option uses.
    constexpr quint8 CarriedBits() const { return quint8(raw & ~OptionBits); }

    /// Each choice changes its own bit alone.
    constexpr quint8 WithPowLevelOne(bool on) const { return With(layout::PowLevelBit, on); }
    constexpr quint8 WithSlowCheck(bool on) const { return With(layout::SlowCheckBit, on); }

private:
    constexpr quint8 With(int bit, bool on) const
    {
        quint8 value = raw;
        if (on)
            SetBit(value, bit);
        else
            ClearBit(value, bit);
        return value;
    }
};

/// The radio check period in seconds: two bytes of the image, low byte first.
struct RadioCheckPeriod {
    static constexpr std::array<int, 2> Offsets = {layout::RadioCheckPeriodLow, layout::RadioCheckPeriodHigh};

    static constexpr int Read(const quint8 *image)
    {
        return image[layout::RadioCheckPeriodLow] | (image[layout::RadioCheckPeriodHigh] << 8);
    }
    /// A negative period keeps its low byte (the window stores what is typed until the field is left).
    static constexpr void Write(quint8 *image, int period)
    {
        image[layout::RadioCheckPeriodLow] = quint8(period & 0xFF);
        image[layout::RadioCheckPeriodHigh] = quint8((period < 0 ? 0 : period) >> 8);
    }
};

} // namespace kv717
