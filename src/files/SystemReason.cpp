#include "files/SystemReason.h"

#include <cerrno>
#include <cstring>

namespace kv717 {

QString FileFailure::Reason() const { return SystemReason(code); }

QString FileFailure::Text() const { return path + QStringLiteral(": ") + Reason(); }

QString SystemReason(int code)
{
    switch (code) {
    case NotRegularFile:
        return QStringLiteral("not a regular file (a folder, pipe, socket or device stands there)");
    case SymbolicLink:
        return QStringLiteral("a symbolic link, which is not followed here");
    case OwnedByAnother:
        return QStringLiteral("belongs to another user");
    case NotPrivate:
        return QStringLiteral("its permissions cannot be made private (0700)");
    case HeldTooLong:
        return QStringLiteral("another program has held its lock for too long");
    default:
        return QString::fromLocal8Bit(std::strerror(code));
    }
}

QString SystemReasonRussian(int code)
{
    switch (code) {
    case ENOSPC:
        return QStringLiteral("на диске нет места");
    case EDQUOT:
        return QStringLiteral("превышена дисковая квота");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав на запись");
    case EROFS:
        return QStringLiteral("файловая система только для чтения");
    case ENOTDIR:
        return QStringLiteral("на пути стоит файл, а не папка");
    case ENOENT:
        return QStringLiteral("папка не найдена");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода");
    case EFBIG:
        return QStringLiteral("файл слишком велик");
    case NotRegularFile:
        return QStringLiteral("это не обычный файл (на его месте папка, канал, сокет или устройство)");
    case SymbolicLink:
        return QStringLiteral("это символическая ссылка, по ней журнал не переходит");
    case OwnedByAnother:
        return QStringLiteral("папка принадлежит другому пользователю");
    case NotPrivate:
        return QStringLiteral("права папки нельзя сделать закрытыми (0700)");
    case HeldTooLong:
        return QStringLiteral("другая программа слишком долго держит его блокировку");
    default:
        break;
    }
    return SystemReason(code);
}

} // namespace kv717
