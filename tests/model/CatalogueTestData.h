#pragma once

// Test values taken from the device catalogue, so that a new row is covered without
// new test code.

#include "model/DeviceCatalogue.h"

namespace kv717::test {

/// The smallest device kind that no catalogue row reports.
inline int KindNobodyHas()
{
    int kind = 0;
    while (CatalogueIndexOfKind(kind) >= 0)
        ++kind;
    return kind;
}

} // namespace kv717::test
