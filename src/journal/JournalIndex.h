#pragma once

// The journal's index: one line per entry in the order they were recorded, so
// that the order and each entry's source survive copying the folder. A line is
// the entry's file name, a tab, its source (tabs and line breaks escaped), a tab
// and the time it was recorded in ISO 8601 with the UTC offset. Lines written
// before the time was kept end after the source, and are read as they are.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>

namespace kv717 {

/// One line of the index.
struct IndexLine {
    QByteArray name;  ///< the entry's file name
    QByteArray source;  ///< where the entry came from, as UTF-8 text or a path's own bytes; empty when unknown
    QDateTime time;   ///< when it was recorded; invalid on a line that does not say

    bool operator==(const IndexLine &) const = default;
};

/// The line as it is appended, with its line end.
QByteArray IndexLineBytes(const IndexLine &line);

/// The lines of an index, in its order. A line without a line end (a write cut
/// short) and a line without a name and a tab are skipped.
QList<IndexLine> ParseIndex(QByteArrayView bytes);

} // namespace kv717
