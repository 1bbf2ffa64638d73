/*
 * Answers for the effective user id, so the login name and the ownership test speak of one
 * account.
 */
#include "platform/SystemUser.h"

#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace kv717 {

QString LoginName()
{
    // Looked up on the first call and kept for later ones.
    static const QString name = [] {
        const passwd *user = ::getpwuid(::geteuid());
        // An id with no password entry falls back to the USER variable.
        return user ? QString::fromLocal8Bit(user->pw_name) : qEnvironmentVariable("USER");
    }();
    return name;
}

bool UsersOwnAlone(const QString &path)
{
    const QFileInfo info(path);
    return info.ownerId() == ::geteuid() && !(info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

QStringList ProgramFolders() { return {QStringLiteral("/usr"), QStringLiteral("/opt")}; }

Qt::CaseSensitivity PathCase() { return Qt::CaseSensitive; }

} // namespace kv717
