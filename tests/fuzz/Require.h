#pragma once

// How a fuzz target says that a property broke: the property's words on stderr,
// then an abort, which libFuzzer keeps as a reproducer.

#include <QtGlobal>

#include <cstdlib>

namespace kv717::fuzz {

inline void Require(bool holds, const char *what)
{
    if (!holds) {
        qCritical("broken: %s", what);
        std::abort();
    }
}

} // namespace kv717::fuzz
