#pragma once

#include <QString>

#include <optional>

namespace kv717 {

/// The port name used when nothing else has been chosen.
QString DefaultPortName();  // "\\.\COM1"

/// The port name a text of the port box forms: "\\.\" + text for a text that
/// begins with upper-case "COM", the text itself for an absolute path (a device
/// under /dev, or a link to one anywhere, as virtual ports often are), nothing
/// otherwise (the name in force then stays).
std::optional<QString> PortNameFromBoxText(const QString &text);

/// The port box's text for a port name: "COM5" for "\\.\COM5", any other name as it is.
QString BoxTextOfPortName(const QString &portName);

/// The port as messages and titles name it: the system device it opens, as the user
/// knows it (COM5 on Windows, /dev/ttyS4 for \\.\COM5 on POSIX systems).
QString ShownPortName(const QString &portName);

/// The system device a port name opens: "\\.\COMn" is /dev/ttyS(n-1) on POSIX
/// systems; any other name is used as it is.
QString SystemDeviceOf(const QString &portName);

/// What tells one port from another however it is named: the device's number for a
/// device file reached through any link or path (its resolved path when it is none);
/// on Windows the name as \\.\COMn.
QString PortIdentity(const QString &portName);

} // namespace kv717
