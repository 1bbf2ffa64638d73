/*
 * Translates between what the user types, the port name the program keeps and the device that is
 * opened. Each function is a pure text conversion; none checks that the port exists.
 */
#include "link/PortName.h"

namespace kv717 {
namespace {

const QString DevicePrefix = QStringLiteral("\\\\.\\");

} // namespace

QString DefaultPortName() { return DevicePrefix + QStringLiteral("COM1"); }

std::optional<QString> PortNameFromBoxText(const QString &text)
{
    if (text.startsWith(QLatin1String("COM"), Qt::CaseSensitive))
        return DevicePrefix + text;
    if (text.startsWith(QLatin1Char('/')))
        return text;
    return std::nullopt;
}

QString BoxTextOfPortName(const QString &portName)
{
    if (portName.startsWith(DevicePrefix + QStringLiteral("COM")))
        return portName.mid(DevicePrefix.size());
    return portName;
}

QString SystemDeviceOf(const QString &portName)
{
#ifdef Q_OS_WIN
    return portName;
#else
    // "\\.\COM5" leaves "5" and becomes /dev/ttyS4. COM0 or a tail that is no number fails the
    // test below and is returned unchanged.
    const QString comPrefix = DevicePrefix + QStringLiteral("COM");
    if (portName.startsWith(comPrefix)) {
        bool ok = false;
        const int number = portName.mid(comPrefix.size()).toInt(&ok);
        if (ok && number >= 1)
            return QStringLiteral("/dev/ttyS%1").arg(number - 1);
    }
    return portName;
#endif
}

// The device is resolved first, so the COM prefix is cut only where the name is still a COM name.
QString ShownPortName(const QString &portName) { return BoxTextOfPortName(SystemDeviceOf(portName)); }

} // namespace kv717
