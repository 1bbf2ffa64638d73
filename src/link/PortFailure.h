#pragma once

// Why a serial port did not open, as far as the program tells the causes apart,
// in the window's and the command line's words. Each system's port sorts its own
// errors into these.

#include <QString>

namespace kv717 {

enum class PortFailure { Folder, RegularFile, NotADevice, Missing, NoAccess, Busy, LineSettings, Other };

/// The reason in the window's language; empty for Other, whose words come from the system's error.
QString PortFailureReason(PortFailure failure);
/// The reason in the command line's language; empty for Other.
QString PortFailureEnglishReason(PortFailure failure);
/// "device: reason", the first line of every port failure.
QString PortReasonLine(const QString &device, const QString &reason);

} // namespace kv717
