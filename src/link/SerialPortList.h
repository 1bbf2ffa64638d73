#pragma once

#include <QList>
#include <QString>

namespace kv717 {

/// A serial port the system reports.
struct SerialPortEntry {
    QString name;            ///< as the system calls it, e.g. ttyUSB0
    QString systemLocation;  ///< the device path, e.g. /dev/ttyUSB0
    QString description;
    QString manufacturer;
    QString serialNumber;
    /// The name that stays the same whichever socket a USB adapter is plugged into
    /// (under /dev/serial/by-id/); empty for other ports.
    QString stableName;

    /// Description, manufacturer, serial number and stable name, one a line, as far as known.
    QString Details() const;
};

/// The serial ports the system reports now, in its order.
QList<SerialPortEntry> SerialPortList();

/// The device paths of SerialPortList(), joined for a message; a note when there are none.
QString ExistingPortsText();

/// How a port is named on this system, for the user who typed a name that forms none.
QString PortNamingHint();

/// The lines for a port box text that forms no port name.
QString NoSuchPortText(const QString &boxText);

} // namespace kv717
