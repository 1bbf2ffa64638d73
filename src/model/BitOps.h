#pragma once

#include <QtGlobal>

namespace kv717 {

/// True when bit n (0 = least significant) of value is 1.
constexpr bool BitIsSet(quint8 value, int n) { return (value >> n) & 1U; }

/// Sets bit n of value.
constexpr void SetBit(quint8 &value, int n) { value = quint8(value | (1U << n)); }

/// Clears bit n of value.
constexpr void ClearBit(quint8 &value, int n) { value = quint8(value & ~(1U << n)); }

} // namespace kv717
