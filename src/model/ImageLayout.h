#pragma once

// Byte layout of the configuration image of every model family. Every reader
// and writer of the image computes its offsets here; packed fields are decoded
// and encoded in ImageFields.h.
//
// 8-loop family: KV717ZC8 (167 bytes), KV717ZH8, KV717Q8, KV717Q2 (23 bytes)
//   0        transmissions per alarm (1-15)
//   1        transmissions per change of state (1-15)
//   2, 3     radio check period in seconds, low byte first (30-300)
//   4, 5     panel loop 1: type byte, event code
//   6        delay byte: bits 0-3 entry index (x 5 s), bits 4-5 exit index (x 30 s), bits 6-7 zero
//   7 .. 20  panel loops 2-8: type byte at 2n+3, event code at 2n+4
//            (KV717Q2: its loops 1 and 2 are the loops 7 and 8, bytes 17-20; bytes 4-16 carried)
//   21       expander mask: bit 8-e switches expander e on (ZC8 zone, ZH8 partition; Q8, Q2 carried)
//   22       ZH8, Q8, Q2: carried
//   22..149  ZC8: zone expander e (1-8), loop n (1-8): type byte at 16e+2n+4, event code at 16e+2n+5
//   150..166 ZC8: tail, carried
//
// Transmitter family: KV717LD, KV717LM (10 bytes)
//   0 .. 3   head as above
//   4        option flags: bit 0 POW input level '1', bit 1 slow channel check, bits 2-7 carried
//   5 .. 9   carried
//
// Loop type byte:
//   bit  7   6   5   4   3   2   1   0
//        R   0   0   0   0   t   t   t     ttt: type code 0-7, R: power reset (fire loops)
// R means something only on fire loops of panel loops 7, 8 and every zone expander loop.
// The readers do not agree on a byte with other bits set, and each keeps its rule:
//   window  panel rows 1-6: the whole byte; rows 7-8 and KV717Q2: ttt; expander rows: bits 0-3
//   loop list  loop 1: the whole byte; loops 2-8 and KV717Q2: ttt, marker for any of bits 4-7;
//              expander loops: ttt, marker only for exactly 0x83
//   pre-write clean-up  loops with R (LoopArrangement) and expander loops: only ttt unless ttt is 3 (fire)
//   describer  loop 1: the whole byte; other loops: ttt, R where offered, any other bit named

#include <QtGlobal>

namespace kv717::layout {

/// Size of the frame buffers; the image lives in the request buffer from ImageInFrame on.
inline constexpr int FrameBufferSize = 201;
inline constexpr int ImageInFrame = 2;
/// The largest image whose stored frame (start, letter, image, check byte) fits the buffers.
inline constexpr int MaxImageSize = FrameBufferSize - 3;

// Head, all models.
inline constexpr int AlarmTxCount = 0;
inline constexpr int ChangeTxCount = 1;
inline constexpr int RadioCheckPeriodLow = 2;
inline constexpr int RadioCheckPeriodHigh = 3;

// Transmitter family.
inline constexpr int OptionFlags = 4;
inline constexpr int PowLevelBit = 0;     ///< set: POW input active level '1'
inline constexpr int SlowCheckBit = 1;    ///< set: slow radio channel check

// 8-loop family.
inline constexpr int DelayByte = 6;
inline constexpr quint8 EntryDelayMask = 0x0F;
inline constexpr quint8 ExitDelayMask = 0x30;
inline constexpr int ExitDelayShift = 4;
inline constexpr int EntryDelayStepSeconds = 5;
inline constexpr int ExitDelayStepSeconds = 30;
inline constexpr int EntryDelayIndexMax = 12;
inline constexpr int ExitDelayIndexMax = 2;
inline constexpr int ExpanderMask = 21;

inline constexpr int PanelLoops = 8;
inline constexpr int Expanders = 8;
inline constexpr int LoopsPerExpander = 8;

/// KV717ZC8 only: the loops of the eight zone expanders, then the carried tail.
inline constexpr int ZoneExpanderAreaFirst = 22;
inline constexpr int ZoneExpanderAreaLast = 149;
inline constexpr int ImageTailFirst = 150;
inline constexpr int ImageTailLast = 166;

// Loop type byte: bits 0-2 type code, bit 7 power reset of fire detectors.
inline constexpr quint8 LoopTypeBits = 0x07;
inline constexpr quint8 FireResetFlag = 0x80;
inline constexpr int FireLoopType = 3;
inline constexpr int DoorLoopType = 7;
inline constexpr int OffLoopType = 0;

/// The two loops of KV717Q2 are the panel loops 7 and 8 of the layout.
inline constexpr int Q2FirstPanelLoop = 7;
/// Of the panel loops only 7 and 8 offer the power reset (the fire-reset flag).
inline constexpr int FirstResetPanelLoop = 7;

// Radio field limits.
inline constexpr int RadioCheckPeriodMin = 30;
inline constexpr int RadioCheckPeriodMax = 300;
inline constexpr int TxCountMin = 1;
inline constexpr int TxCountMax = 15;

/// Panel loop n (1 to 8): type byte. Loop 1 sits before the delay byte.
constexpr int PanelLoopTypeOffset(int n) { return n == 1 ? 4 : 2 * n + 3; }
/// Panel loop n (1 to 8): event byte.
constexpr int PanelLoopEventOffset(int n) { return n == 1 ? 5 : 2 * n + 4; }
/// Zone expander e (1 to 8), loop n (1 to 8): type byte.
constexpr int ExpanderLoopTypeOffset(int e, int n) { return 16 * e + 2 * n + 4; }
/// Zone expander e (1 to 8), loop n (1 to 8): event byte.
constexpr int ExpanderLoopEventOffset(int e, int n) { return 16 * e + 2 * n + 5; }

/// Type byte of row n in view v (0 = panel, 1 to 8 = zone expander).
constexpr int LoopTypeOffset(int view, int n)
{
    return view == 0 ? PanelLoopTypeOffset(n) : ExpanderLoopTypeOffset(view, n);
}
/// Event byte of row n in view v (0 = panel, 1 to 8 = zone expander).
constexpr int LoopEventOffset(int view, int n)
{
    return view == 0 ? PanelLoopEventOffset(n) : ExpanderLoopEventOffset(view, n);
}

/// Zone number shown for row n of view v: 1 to 8 on the panel, 9 to 72 on the expanders.
constexpr int ZoneNumber(int view, int n) { return 8 * view + n; }

/// Bit of the expander mask that switches expander e (1 to 8) on.
constexpr int ExpanderBit(int e) { return 8 - e; }

static_assert(EntryDelayIndexMax <= EntryDelayMask && (ExitDelayIndexMax << ExitDelayShift) <= ExitDelayMask,
              "every delay index of the lists fits its bits");
static_assert(ExpanderLoopTypeOffset(1, 1) == ZoneExpanderAreaFirst);
static_assert(ExpanderLoopEventOffset(8, 8) == ZoneExpanderAreaLast);
static_assert(PanelLoopEventOffset(8) == ExpanderMask - 1);

} // namespace kv717::layout
