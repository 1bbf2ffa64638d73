#pragma once

// Object card blocks written by hand for tests: the marker line, the given lines and a
// check line that fits them, so a test reaches the reader's rules behind the check.

#include <QByteArray>
#include <QCryptographicHash>

namespace kv717::test {

/// A card block of these lines (each ending in '\n') with a sound check line.
inline QByteArray SealedCardBlock(const QByteArray &lines)
{
    const QByteArray block = "KV717-CARD 1\n" + lines;
    return block + "sha256: " + QCryptographicHash::hash(block, QCryptographicHash::Sha256).toHex() + '\n';
}

} // namespace kv717::test
