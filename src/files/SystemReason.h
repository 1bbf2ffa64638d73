#pragma once

// Why a file operation failed, as the system words it: one place for the
// reasons the core reports, in English for the command line and in Russian for
// the window.

#include <QString>

namespace kv717 {

/// A file operation that failed: the file or folder it was about and the
/// system's error number.
struct FileFailure {
    QString path;  ///< as shown to the user
    int code = 0;  ///< errno

    /// The system's reason, in English ("No space left on device").
    QString Reason() const;
    /// "path: reason".
    QString Text() const;
};

/// The system's reason for an error number, in English.
QString SystemReason(int code);

/// The same reason in Russian, for the window; the system's English words for
/// an error without a translation here.
QString SystemReasonRussian(int code);

} // namespace kv717
