#pragma once

// One decoder and encoder per packed field of the image. Every reader of a field
// (window, loop list, describer, pre-write clean-up) goes through these; where two
// readers must read a byte differently, both rules stand here side by side.

#include "model/ImageLayout.h"

#include <QtGlobal>

#include <utility>

namespace kv717 {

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

/// The delay byte (layout::DelayByte): bits 0-3 entry-delay index, bits 4-5 exit-delay index, bits 6-7 zero.
struct Delays {
    quint8 raw = 0;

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

/// The radio check period in seconds from its two bytes, low byte first.
constexpr int RadioCheckPeriodOf(quint8 low, quint8 high) { return low | (high << 8); }

/// The two bytes (low, high) of a radio check period; a negative period keeps its low byte.
constexpr std::pair<quint8, quint8> RadioCheckPeriodBytes(int period)
{
    return {quint8(period & 0xFF), quint8((period < 0 ? 0 : period) >> 8)};
}

} // namespace kv717
