#pragma once

// Why a serial port could not be opened, in words an installer can act on: the
// port as the system knows it, the reason and what to do about it. Every text is
// the program's own, in Russian: none of the toolkit's or the system's reaches the user.

#include <QSerialPort>
#include <QString>

#include <optional>

namespace kv717 {

/// Why systemDevice can be no serial port although it exists (a regular file, a
/// folder); nothing for a character device or a path that does not exist.
std::optional<QString> NotASerialPort(const QString &systemDevice);

/// The program's own words for an error of the serial port.
QString SerialErrorText(QSerialPort::SerialPortError error);

/// The lines that explain a failed open of systemDevice: the device and the reason,
/// then the hint that fits: the group to join or the udev rule to write when access
/// is denied, the program that holds a busy port, the ports that exist when it is missing.
QString PortFailureText(const QString &systemDevice, QSerialPort::SerialPortError error);

/// The lines for a port box text that forms no port name.
QString NoSuchPortText(const QString &boxText);

/// The hint for a port whose group denies access: joining the group when that is a
/// group made for devices; otherwise (the superuser's group, a user's own group)
/// joining it would be unsafe and not help, and a udev rule that gives the port
/// to "dialout" is the way.
QString AccessHint(const QString &systemDevice, const QString &group, bool userGroup);

} // namespace kv717
