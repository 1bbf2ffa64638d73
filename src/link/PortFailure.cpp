/*
 * Maps a cause of a failed open to fixed words, in Russian for the window or English for the
 * command line, and joins a reason to the device it concerns. The two switches run in parallel, so
 * a cause added to the enum needs a case in both. Nothing is stored, and the calls may come in any
 * order.
 */
#include "link/PortFailure.h"

namespace kv717 {

QString PortFailureReason(PortFailure failure)
{
    // With no default label, a compiler that warns about unhandled enumerators can point at a
    // cause left out here.
    switch (failure) {
    case PortFailure::Folder:
        return QStringLiteral("это папка, а не последовательный порт");
    case PortFailure::RegularFile:
        return QStringLiteral("это обычный файл, а не последовательный порт");
    case PortFailure::NotADevice:
        return QStringLiteral("это не последовательный порт");
    case PortFailure::Missing:
        return QStringLiteral("порт не найден");
    case PortFailure::NoAccess:
        return QStringLiteral("нет доступа к порту");
    case PortFailure::Busy:
        return QStringLiteral("порт занят");
    case PortFailure::LineSettings:
        return QStringLiteral("порт не принимает настройки линии (9600 бит/с, 8 бит, без чётности, 1 стоповый бит)");
    // Falls through to the empty string: the caller has to bring its own words for this cause.
    case PortFailure::Other:
        break;
    }
    return {};
}

QString PortFailureEnglishReason(PortFailure failure)
{
    switch (failure) {
    case PortFailure::Folder:
        return QStringLiteral("a folder, not a serial port");
    case PortFailure::RegularFile:
        return QStringLiteral("a regular file, not a serial port");
    case PortFailure::NotADevice:
        return QStringLiteral("not a serial port");
    case PortFailure::Missing:
        return QStringLiteral("no such port");
    case PortFailure::NoAccess:
        return QStringLiteral("permission denied");
    case PortFailure::Busy:
        return QStringLiteral("busy: another program holds it");
    case PortFailure::LineSettings:
        return QStringLiteral("refuses the line settings (9600 bit/s, 8 bits, no parity, 1 stop bit)");
    case PortFailure::Other:
        break;
    }
    return {};
}

// An empty reason is not caught: "COM5" with one gives "COM5: ", so fill in the words for Other
// first.
QString PortReasonLine(const QString &device, const QString &reason) { return device + QStringLiteral(": ") + reason; }

} // namespace kv717
