// The journal's index as any bytes can leave it: a cut anywhere never makes a line
// the whole index lacks, and every line read is written back to the same line.

#include "FuzzInput.h"

#include "journal/JournalIndex.h"

#include <cstdlib>

using namespace kv717;
using namespace kv717::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    // The first byte says where a write was cut short; the rest is the index.
    const quint8 cutAt = in.byte();
    const QByteArray index = in.bytes(qsizetype(size));
    const QList<IndexLine> lines = ParseIndex(index);

    // A write cut short leaves the lines before it and nothing else.
    const qsizetype cut = index.isEmpty() ? 0 : qsizetype(cutAt) * index.size() / 255;
    const QList<IndexLine> before = ParseIndex(QByteArrayView(index).first(cut));
    if (before != lines.first(qMin(before.size(), lines.size())) || before.size() > lines.size())
        std::abort();

    // Each line read is written as one whole line that reads back the same.
    QByteArray written;
    for (const IndexLine &line : lines) {
        const QByteArray bytes = IndexLineBytes(line);
        if (!bytes.endsWith('\n') || bytes.count('\n') != 1 || ParseIndex(bytes) != QList<IndexLine>{line})
            std::abort();
        written += bytes;
    }
    if (ParseIndex(written) != lines)
        std::abort();
    return 0;
}
