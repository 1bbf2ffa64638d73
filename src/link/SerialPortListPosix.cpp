/*
 * Lists the ports QSerialPortInfo reports and adds to each the lasting name found by comparing
 * link targets. The link folder is read again for every port, so the result follows what is
 * plugged in at the time of the call.
 */
#include "link/SerialPortList.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

namespace kv717 {
namespace {

/// The folder where the system names USB serial adapters by maker, product and serial number.
constexpr char StableNames[] = "/dev/serial/by-id";

QString StableNameOf(const QString &systemLocation)
{
    // Both sides are resolved to their final target before they are compared. The path is empty
    // when the device does not exist, and no link could then be matched.
    const QString target = QFileInfo(systemLocation).canonicalFilePath();
    if (target.isEmpty())
        return {};
    const QDir folder(QString::fromLatin1(StableNames));
    // QDir::System is needed because the links lead to device nodes, which QDir::Files alone
    // leaves out. A missing folder gives an empty list.
    for (const QFileInfo &link : folder.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (link.canonicalFilePath() == target)
            return link.filePath();
    }
    return {};
}

} // namespace

QList<SerialPortEntry> SerialPortList()
{
    QList<SerialPortEntry> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        SerialPortEntry port;
        port.name = info.portName();
        port.systemLocation = info.systemLocation();
        port.description = info.description();
        port.manufacturer = info.manufacturer();
        port.serialNumber = info.serialNumber();
        port.stableName = StableNameOf(port.systemLocation);
        ports << port;
    }
    return ports;
}

QString PortNamingHint() { return QStringLiteral("Введите COM1…COM16 или путь к устройству, например /dev/ttyUSB0."); }

} // namespace kv717
