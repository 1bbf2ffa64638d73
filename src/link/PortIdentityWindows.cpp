#include "link/PortName.h"

namespace kv717 {

QString PortIdentity(const QString &portName)
{
    // COM5, com5 and \\.\COM5 are one port.
    static const QString prefix = QStringLiteral("\\\\.\\");
    QString name = portName.trimmed();
    if (name.startsWith(prefix))
        name = name.mid(prefix.size());
    return prefix + name.toUpper();
}

} // namespace kv717
