#include "link/SerialPortList.h"

#include "link/PortFailure.h"
#include "link/PortName.h"

#include <QStringList>

namespace kv717 {

QString SerialPortEntry::Details() const
{
    QStringList lines;
    // Leaves out the whole line, label included, when the value is empty. The labels are UTF-8
    // literals, hence fromUtf8.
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

QString ExistingPortsText()
{
    QStringList paths;
    for (const SerialPortEntry &port : SerialPortList())
        paths << ShownPortName(port.systemLocation);
    if (paths.isEmpty())
        return QStringLiteral("Система не сообщает ни об одном последовательном порте.");
    return QStringLiteral("Порты, которые есть сейчас: ") + paths.join(QStringLiteral(", "));
}

QString NoSuchPortText(const QString &boxText)
{
    // Three lines: the refused text, how to name a port, and the ports to choose from.
    return PortReasonLine(boxText, QStringLiteral("такого порта нет")) + QLatin1Char('\n') + PortNamingHint()
           + QLatin1Char('\n') + ExistingPortsText();
}

} // namespace kv717
