#include "link/WindowsPortFailure.h"

#include "link/SerialPortList.h"

#include <windows.h>

namespace kv717 {

PortFailure FailureOfWindowsError(unsigned long error)
{
    // For example, ERROR_ACCESS_DENIED (5) gives Busy, which leads to the advice to close the
    // other program.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DEV_NOT_EXIST:
        return PortFailure::Missing;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return PortFailure::Busy;
    default:
        return PortFailure::Other;
    }
}

QString WindowsPortFailureText(const QString &device, PortFailure failure, unsigned long error)
{
    QString reason = PortFailureReason(failure);
    if (reason.isEmpty())
        reason = QStringLiteral("порт не открывается (ошибка Windows %1)").arg(error);
    const QString line = PortReasonLine(device, reason);
    switch (failure) {
    case PortFailure::Missing:
        return line + QLatin1Char('\n')
               + QStringLiteral("Подключите переходник и найдите номер его порта в Диспетчере устройств, "
                                "в разделе «Порты (COM и LPT)». Если переходника там нет или он отмечен "
                                "жёлтым знаком, установите его драйвер.")
               + QLatin1Char('\n') + ExistingPortsText();
    case PortFailure::Busy:
        return line + QLatin1Char('\n')
               + QStringLiteral("Порт занят другой программой (терминалом, другой программой настройки); закройте её.");
    case PortFailure::NotADevice:
        return line + QLatin1Char('\n') + PortNamingHint() + QLatin1Char('\n') + ExistingPortsText();
    case PortFailure::LineSettings:
        return line + QLatin1Char('\n')
               + QStringLiteral("Проверьте в Диспетчере устройств, что драйвер переходника установлен и работает.");
    default:
        return line;
    }
}

QString WindowsPortFailureLine(const QString &device, PortFailure failure, unsigned long error)
{
    // The number matters only in this fallback; callers pass 0 where no Windows error applies.
    QString reason = PortFailureEnglishReason(failure);
    if (reason.isEmpty())
        reason = QStringLiteral("cannot be opened (Windows error %1)").arg(error);
    return PortReasonLine(device, reason);
}

} // namespace kv717
