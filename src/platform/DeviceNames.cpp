#include "platform/DeviceNames.h"

#include <QRegularExpression>

namespace kv717 {

bool IsWindowsDeviceName(const QString &fileName)
{
    // Windows drops blanks and dots at the end of the name's stem, so "nul ." and
    // "aux .cf8" are the device as "nul" and "aux.cf8" are.
    static const QRegularExpression device(
        QStringLiteral("^(CON|PRN|AUX|NUL|CONIN\\$|CONOUT\\$|COM[0-9\u00B9\u00B2\u00B3]|LPT[0-9\u00B9\u00B2\u00B3])[ .]*(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    return device.match(fileName).hasMatch();
}

int WindowsComNumber(const QString &name)
{
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]{0,2})$"));
    const QRegularExpressionMatch match = com.match(name);
    if (!match.hasMatch())
        return 0;
    const int number = match.captured(1).toInt();
    return number <= 255 ? number : 0;
}

} // namespace kv717
