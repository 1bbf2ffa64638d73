/*
 * Turns an error number into words, English or Russian. Both languages search one table of the
 * program's own reasons first, and only a number missing there is read as an errno. Russian falls
 * back to the English wording when it has no translation. The current error is never looked up
 * here, so callers pass in a number they have already taken.
 */
#include "platform/SystemReason.h"

#include <QDir>

#include <cerrno>
#include <cstring>

namespace kv717 {
namespace {

// A reason without a row here would reach strerror, which knows no such number.
struct OwnText {
    OwnReason code;
    const char *english;
    const char *russian;
};

// The program's own reasons, in both languages.
constexpr OwnText OwnTexts[] = {
    {NotRegularFile, "not a regular file (a folder, pipe, socket or device stands there)",
     "это не обычный файл (на его месте папка, канал, сокет или устройство)"},
    {SymbolicLink, "a symbolic link, which is not followed here", "это символическая ссылка, по ней журнал не переходит"},
    {OwnedByAnother, "belongs to another user", "папка принадлежит другому пользователю"},
    {NotPrivate, "its permissions cannot be made private (0700)", "права папки нельзя сделать закрытыми (0700)"},
    {HeldTooLong, "another program has held its lock for too long", "журнал слишком долго занят другой программой"},
    {KeptTooLate, "keeping the device's settings took so long that another device may be on the line by now",
     "настройки прибора сохранялись так долго, что на линии мог оказаться уже другой прибор"},
};

// Null means the code is not one of the program's own; otherwise the row lives as long as the
// program.
const OwnText *OwnTextOf(int code)
{
    for (const OwnText &own : OwnTexts) {
        if (own.code == code)
            return &own;
    }
    return nullptr;
}

} // namespace

QString FileFailure::Reason() const { return SystemReason(code); }

// On Windows, "C:/a" with ENOENT gives "C:\a: No such file or directory".
QString FileFailure::Text() const { return QDir::toNativeSeparators(path) + QStringLiteral(": ") + Reason(); }

QString SystemReason(int code)
{
    if (const OwnText *own = OwnTextOf(code))
        return QString::fromUtf8(own->english);
    // strerror answers in the locale's encoding, unlike the table's UTF-8.
    return QString::fromLocal8Bit(std::strerror(code));
}

QString SystemReasonRussian(int code)
{
    if (const OwnText *own = OwnTextOf(code))
        return QString::fromUtf8(own->russian);
    switch (code) {
    case ENOSPC:
        return QStringLiteral("на диске нет места");
#ifdef EDQUOT  // Windows reports a quota as a full disk
    case EDQUOT:
        return QStringLiteral("превышена дисковая квота");
#endif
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
    // The table has already missed, so this ends in strerror: EINVAL, for one, shows in the
    // system's words.
    return SystemReason(code);
}

} // namespace kv717
