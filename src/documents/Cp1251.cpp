/*
 * Converts between text and Windows-1251 one character at a time, keeping nothing between calls.
 * Both directions share one table for bytes 0x80 to 0xBF and use arithmetic for the rest, so an
 * edit to the table changes reading and writing together. Every UTF-16 unit gives one byte and
 * every byte one unit, so lengths carry over.
 */
#include "documents/Cp1251.h"

#include <array>

namespace kv717 {
namespace {

// Bytes 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F in order.
constexpr std::array<char16_t, 64> UpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};
constexpr int UpperHalfFirst = 0x80;
constexpr int CyrillicFirstByte = 0xC0;
constexpr char16_t CyrillicFirst = 0x0410;
constexpr char16_t CyrillicLast = 0x044F;
constexpr char16_t Unassigned = 0xFFFD;

char EncodeOne(char16_t c)
{
    if (c < UpperHalfFirst)
        return char(c);
    // The Cyrillic block lies in the same order in both codings, so an offset is enough: U+0416 is
    // 6 past U+0410 and gives 0xC6.
    if (c >= CyrillicFirst && c <= CyrillicLast)
        return char(CyrillicFirstByte + (c - CyrillicFirst));
    // The position in the table is the byte's distance from 0x80: U+2116 stands at 57 and gives
    // 0xB9. U+FFFD is kept out, or it would be written as the unassigned byte 0x98.
    for (int i = 0; i < int(UpperHalf.size()); ++i) {
        if (UpperHalf[i] == c && c != Unassigned)
            return char(UpperHalfFirst + i);
    }
    return '?';
}

} // namespace

QByteArray ToCp1251(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text)
        bytes.append(EncodeOne(c.unicode()));
    return bytes;
}

QString FromCp1251(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char b : bytes) {
        // A plain char may be signed; without the cast, bytes from 0x80 up could turn negative and
        // pass as ASCII.
        const int u = quint8(b);
        if (u < UpperHalfFirst)
            text.append(QChar(u));
        else if (u < CyrillicFirstByte)
            text.append(QChar(UpperHalf[u - UpperHalfFirst]));
        else
            text.append(QChar(char16_t(CyrillicFirst + (u - CyrillicFirstByte))));
    }
    return text;
}

} // namespace kv717
