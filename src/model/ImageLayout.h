#pragma once

// Byte layout of the configuration image of every model family. Every reader
// and writer of the image computes its offsets here.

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

static_assert(ExpanderLoopTypeOffset(1, 1) == ZoneExpanderAreaFirst);
static_assert(ExpanderLoopEventOffset(8, 8) == ZoneExpanderAreaLast);
static_assert(PanelLoopEventOffset(8) == ExpanderMask - 1);

} // namespace kv717::layout
