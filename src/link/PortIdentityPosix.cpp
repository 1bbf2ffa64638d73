/*
 * Turns a port name into a key that is equal for different paths to one device.
 */
#include "link/PortName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kv717 {

QString PortIdentity(const QString &portName)
{
    const QString device = SystemDeviceOf(portName);
    struct stat node {};
    // stat follows links, so a link to device 188:0 also gives "char-188-0".
    if (::stat(QFile::encodeName(device).constData(), &node) == 0 && S_ISCHR(node.st_mode))
        return QStringLiteral("char-%1-%2").arg(major(node.st_rdev)).arg(minor(node.st_rdev));
    const QString resolved = QFileInfo(device).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(device) : resolved;
}

} // namespace kv717
