#pragma once

// The pre-write clean-up byte by byte, one table for the request's test and the
// exchange's: loops 7 and 8 and every zone expander loop keep only their type
// bits unless they are fire loops; no other byte changes.

#include "model/DeviceCatalogue.h"

#include <QtGlobal>

#include <array>

namespace kv717::test {

struct PreWriteCleanupCase {
    const char *name;
    ModelKey model;
    int offset;
    int before;
    int after;
};

inline constexpr std::array<PreWriteCleanupCase, 16> PreWriteCleanupCases = {{
    {"loop 7 not fire loses upper bits", ModelKey::ZH8, 17, 0x85, 0x05},
    {"loop 7 fire with reset kept", ModelKey::ZH8, 17, 0x83, 0x83},
    {"loop 8 off with flag", ModelKey::Q8, 19, 0x80, 0x00},
    {"fire type with stray bits kept", ModelKey::ZH8, 19, 0x9B, 0x9B},
    {"loop 1 untouched", ModelKey::ZC8, 4, 0x87, 0x87},
    {"loop 6 untouched", ModelKey::ZH8, 15, 0x85, 0x85},
    {"Q2 first loop", ModelKey::Q2, 17, 0x81, 0x01},
    {"Q2 first loop, bit 3", ModelKey::Q2, 17, 0x8C, 0x04},
    {"ZC8 first expander loop", ModelKey::ZC8, 22, 0x8A, 0x02},
    {"ZC8 last expander loop", ModelKey::ZC8, 148, 0xC1, 0x01},
    {"ZC8 expander fire loop kept", ModelKey::ZC8, 148, 0x83, 0x83},
    {"ZC8 event byte untouched", ModelKey::ZC8, 23, 0xFF, 0xFF},
    {"ZC8 tail untouched", ModelKey::ZC8, 150, 0x85, 0x85},
    {"ZH8 byte 22 untouched", ModelKey::ZH8, 22, 0x85, 0x85},
    {"transmitter option byte untouched", ModelKey::LD, 4, 0x85, 0x85},
    {"transmitter last byte untouched", ModelKey::LM, 9, 0xFF, 0xFF},
}};

} // namespace kv717::test
