#pragma once

// The frame room: the bytes a request, a reply and a stored .cf8 frame share
// (their layout and their CRC-8 check byte). QtCore only; every room may use it.

#include <QtGlobal>

namespace kv717::frame {

inline constexpr quint8 StartByte = 0x7E;
inline constexpr quint8 WriteCommand = 0x57;  ///< 'W'
inline constexpr quint8 ReadCommand = 0x52;   ///< 'R'
inline constexpr quint8 ReplyLetter = 0x44;   ///< 'D'
inline constexpr quint8 Cr = 0x0D;
inline constexpr quint8 Lf = 0x0A;

/// Request: start, command, image, CRC, CR, LF.
constexpr int RequestLength(int imageSize) { return imageSize + 5; }
/// Short reply (transmitters): start, 'D', image, CRC, CR, LF.
constexpr int ShortReplyLength(int imageSize) { return imageSize + 5; }
/// Long reply: start, 'D', kind, version, image, CRC, CR, LF.
constexpr int LongReplyLength(int imageSize) { return imageSize + 7; }
inline constexpr int ShortReplyImage = 2;
inline constexpr int LongReplyImage = 4;
inline constexpr int LongReplyKind = 2;
inline constexpr int LongReplyVersion = 3;

} // namespace kv717::frame
