#pragma once

#include <QtGlobal>

namespace kv717 {

/// CRC-8 (reflected, polynomial 0x1D, initial value 0, no final XOR) of count bytes.
quint8 Crc8Of(const quint8 *data, int count);

/// Computes the CRC-8 of buffer[0 .. count-1] and stores it in buffer[count].
/// The buffer must hold at least count + 1 bytes.
void Crc8(quint8 *buffer, int count);

} // namespace kv717
