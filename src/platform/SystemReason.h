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

/// Reasons of the program's own, for files that are refused rather than failed:
/// numbers past every error number the system uses.
enum OwnReason : int {
    NotRegularFile = 0x10000,  ///< a folder, pipe, socket or device where a file belongs
    SymbolicLink,              ///< a link where a folder or file of the user's own belongs
    OwnedByAnother,            ///< a folder that belongs to another user
    NotPrivate,                ///< a folder whose permissions cannot be made the user's only
    HeldTooLong,               ///< a lock another program did not let go of in time
    KeptTooLate,               ///< a device's settings were kept later than it is sure to be the same device
};

/// Forgets the system's last error, before a file call whose failure LastFileError() is to name.
void ClearFileError();

/// The error number of the file call that failed last: errno, or on Windows,
/// where the toolkit's file calls leave errno alone, the system's own error as
/// an error number; 0 when the system gave none.
int LastFileError();

/// The system's reason for an error number, in English.
QString SystemReason(int code);

/// The same reason in Russian, for the window; the system's English words for
/// an error without a translation here.
QString SystemReasonRussian(int code);

} // namespace kv717
