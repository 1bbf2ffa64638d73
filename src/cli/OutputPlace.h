#pragma once

// What stands where a command is to write its output, looked at without ever
// waiting: a pipe with no writer or a device must not hold the command up, nor
// may the look itself disturb a device.

#include <QByteArray>
#include <QString>

#include <optional>

namespace kv717::cli {

/// The place an output name leads to.
struct OutputPlace {
    enum class Kind {
        Free,     ///< nothing there (or nothing the command may look at): a new file goes there
        File,     ///< a regular file, to be replaced whole
        Refused,  ///< a folder, a pipe, a socket or a device: never written to
    };
    Kind kind = Kind::Free;
    /// Why a refused place takes no output (English), e.g. "a FIFO, not a regular file".
    QString refusal;
    /// A file's first bytes, up to the given limit; empty when it cannot be read.
    QByteArray head;
    /// False when a file is there but could not be read.
    bool readable = true;
};

/// Looks at the place path (the system's bytes) leads to, through links, reading
/// at most headLimit bytes of a regular file there.
OutputPlace LookAtOutput(const QByteArray &path, qsizetype headLimit);

/// Why nothing can be saved at path (the system's bytes) in a folder that is there,
/// told before any work is done: the file there is read-only, or the folder takes no
/// new file. Nothing when it may be saved (the save itself may still fail).
std::optional<QString> OutputBlocked(const QByteArray &path);

/// Makes stdout take bytes as they are: in Windows' text mode every LF of a
/// configuration or PDF would gain a CR before it.
void StdoutTakesBytes();

/// True when both paths (the system's bytes) lead to one file, through links too.
bool SameFile(const QByteArray &a, const QByteArray &b);

} // namespace kv717::cli
