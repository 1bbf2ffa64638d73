#include "frame/Crc8.h"

#include <array>

namespace kv717 {
namespace {

constexpr quint8 ReflectedPolynomial = 0xB8;

constexpr std::array<quint8, 256> MakeTable()
{
    std::array<quint8, 256> table{};
    for (int i = 0; i < 256; ++i) {
        quint8 c = quint8(i);
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? quint8((c >> 1) ^ ReflectedPolynomial) : quint8(c >> 1);
        table[i] = c;
    }
    return table;
}
constexpr std::array<quint8, 256> Table = MakeTable();

static_assert(Table[1] == 0x64 && Table[2] == 0xC8 && Table[0x80] == 0xB8);

} // namespace

quint8 Crc8Of(const quint8 *data, int count)
{
    quint8 crc = 0;
    for (int i = 0; i < count; ++i)
        crc = Table[crc ^ data[i]];
    return crc;
}

void Crc8(quint8 *buffer, int count) { buffer[count] = Crc8Of(buffer, count); }

} // namespace kv717
