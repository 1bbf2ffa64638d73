#include "link/SerialPortList.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStringList>

namespace kv717 {
namespace {

/// The folder where the system names USB serial adapters by maker, product and serial number.
constexpr char StableNames[] = "/dev/serial/by-id";

QString StableNameOf(const QString &systemLocation)
{
    const QString target = QFileInfo(systemLocation).canonicalFilePath();
    if (target.isEmpty())
        return {};
    const QDir folder(QString::fromLatin1(StableNames));
    for (const QFileInfo &link : folder.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (link.canonicalFilePath() == target)
            return link.filePath();
    }
    return {};
}

} // namespace

QString SerialPortEntry::Details() const
{
    QStringList lines;
    const auto add = [&lines](const char *label, const QString &value) {
        if (!value.isEmpty())
            lines << QString::fromUtf8(label) + value;
    };
    add("Описание: ", description);
    add("Изготовитель: ", manufacturer);
    add("Серийный номер: ", serialNumber);
    add("Постоянное имя: ", stableName);
    return lines.join(QLatin1Char('\n'));
}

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

QString ExistingPortsText()
{
    QStringList paths;
    for (const SerialPortEntry &port : SerialPortList())
        paths << port.systemLocation;
    if (paths.isEmpty())
        return QStringLiteral("Система не сообщает ни об одном последовательном порте.");
    return QStringLiteral("Порты, которые есть сейчас: ") + paths.join(QStringLiteral(", "));
}

} // namespace kv717
