/*
 * Tests a path against each program folder; the added '/' keeps /usrlocal from passing as inside
 * /usr.
 */
#include "platform/SystemUser.h"

namespace kv717 {

bool InProgramFolder(const QString &path)
{
    for (const QString &root : ProgramFolders()) {
        if (path.compare(root, PathCase()) == 0 || path.startsWith(root + QLatin1Char('/'), PathCase()))
            return true;
    }
    return false;
}

} // namespace kv717
