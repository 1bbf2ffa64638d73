#include "platform/SystemUser.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>
#include <lmcons.h>

// The toolkit looks up NTFS owners only while this is above zero: the lookup is slow on network drives.
extern Q_CORE_EXPORT int qt_ntfs_permission_lookup;

namespace kv717 {

QString LoginName()
{
    static const QString name = [] {
        wchar_t buffer[UNLEN + 1];
        DWORD size = UNLEN + 1;
        return GetUserNameW(buffer, &size) && size > 0 ? QString::fromWCharArray(buffer, int(size) - 1)
                                                      : qEnvironmentVariable("USERNAME");
    }();
    return name;
}

bool UsersOwnAlone(const QString &path)
{
    // Owner and permissions come from the folder's access list only while the lookup is on.
    ++qt_ntfs_permission_lookup;
    const QFileInfo info(path);
    const QString owner = info.owner();
    const QFileDevice::Permissions permissions = info.permissions();
    --qt_ntfs_permission_lookup;
    return !owner.isEmpty() && owner.compare(LoginName(), Qt::CaseInsensitive) == 0
           && !(permissions & (QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

QStringList ProgramFolders()
{
    QStringList folders;
    for (const char *variable : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "SystemRoot"}) {
        const QString folder = qEnvironmentVariable(variable);
        if (!folder.isEmpty())
            folders << QDir::cleanPath(QDir::fromNativeSeparators(folder));
    }
    return folders;
}

Qt::CaseSensitivity PathCase() { return Qt::CaseInsensitive; }

} // namespace kv717
