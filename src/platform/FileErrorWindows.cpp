#include "platform/SystemReason.h"

#include <cerrno>

#include <windows.h>

namespace kv717 {
namespace {

/// The error number that says the same as a Windows error.
int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return EINVAL;
    default:
        return EIO;
    }
}

} // namespace

void ClearFileError()
{
    errno = 0;
    SetLastError(ERROR_SUCCESS);
}

int LastFileError()
{
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? ErrnoOf(error) : errno;
}

} // namespace kv717
