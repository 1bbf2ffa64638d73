#pragma once

// Why a serial port could not be opened, in words an installer can act on: the
// port as the system knows it, the reason and what to do about it. Every text is
// the program's own, in Russian: none of the toolkit's or the system's reaches the user.

#include "model/UserMessage.h"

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

/// Why systemDevice did not open, in one English line for the command line's reports.
QString PortFailureLine(const QString &systemDevice, QSerialPort::SerialPortError error);

/// The hint for a port whose group denies access: joining the group when that is a
/// group made for devices; otherwise (the superuser's group, a user's own group)
/// joining it would be unsafe and not help, and a udev rule that gives the port
/// to "dialout" is the way.
/// Commands and the rule's line each stand on a line of their own, begun with CommandIndent.
QString AccessHint(const QString &systemDevice, const QString &group, bool userGroup);

/// A USB adapter's vendor and product id.
struct UsbId {
    quint16 vendor = 0;
    quint16 product = 0;
};

/// What a udev rule matches the adapter by: its USB vendor and product id when the
/// system knows them, so the rule holds whatever name the adapter gets; otherwise
/// the tty subsystem and every kernel name of its kind (ttyUSB0: ttyUSB[0-9]*).
QString UdevMatch(const QString &kernelName, std::optional<UsbId> usb);

} // namespace kv717
