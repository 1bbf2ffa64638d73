#include "files/SystemReason.h"

#include <cerrno>
#include <cstring>

namespace kv717 {

QString FileFailure::Reason() const { return SystemReason(code); }

QString FileFailure::Text() const { return path + QStringLiteral(": ") + Reason(); }

QString SystemReason(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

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
    default:
        break;
    }
    return SystemReason(code);
}

} // namespace kv717
