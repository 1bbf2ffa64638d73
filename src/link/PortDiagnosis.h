#pragma once

// Why a serial port could not be opened, in words an installer can act on: the
// port as the system knows it, the system's reason and what to do about it.

#include <QSerialPort>
#include <QString>

#include <optional>

namespace kv717 {

/// Why systemDevice can be no serial port although it exists (a regular file, a
/// folder); nothing for a character device or a path that does not exist.
std::optional<QString> NotASerialPort(const QString &systemDevice);

/// The lines that explain a failed open of systemDevice: the device and the
/// system's reason (qtReason, made more precise where the system says more),
/// then the hint that fits: the group to join when access is denied, the program
/// that holds a busy port, the ports that exist when it is missing.
QString PortFailureText(const QString &systemDevice, QSerialPort::SerialPortError error, const QString &qtReason);

/// The lines for a port box text that forms no port name.
QString NoSuchPortText(const QString &boxText);

} // namespace kv717
