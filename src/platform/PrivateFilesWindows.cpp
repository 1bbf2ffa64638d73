#include "platform/PrivateFiles.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

// winbase.h names its own ReplaceFile, which would rename ours here only.
#undef ReplaceFile

// The journal's folder lies under the user's local application data, which
// Windows keeps to the user by the folder's own access list: no permissions are
// set here. Paths are UTF-8, so that no name outside the ANSI code page is lost.

namespace kv717 {
namespace {

// How often a lock held by another is tried again.
constexpr int LockRetryMs = 10;
// Read backwards in pieces of this size to find an index's last line end.
constexpr qint64 TailChunk = 4096;
// Names tried for a new unique file before giving up.
constexpr int UniqueTries = 100;
// From 1601-01-01 (Windows' file times, in 100 ns) to 1970-01-01.
constexpr qint64 EpochIn100Ns = 116444736000000000LL;

std::wstring Wide(const QByteArray &path) { return QString::fromUtf8(path).toStdWString(); }

FileFailure Failure(const QByteArray &path, int code) { return {ShownPath(path), code != 0 ? code : EIO}; }

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

/// A descriptor for the handle, which it then owns; -1 (the handle closed) when none can be had.
int DescriptorOf(HANDLE handle, int flags)
{
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        errno = EMFILE;
    }
    return fd;
}

/// The folder as it must be, or why not; a missing folder is ENOENT.
std::optional<FileFailure> Checked(const QByteArray &folder)
{
    const DWORD attributes = GetFileAttributesW(Wide(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Failure(folder, LastFileError());
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return Failure(folder, SymbolicLink);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Failure(folder, ENOTDIR);
    return std::nullopt;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

/// Reads exactly at offset, as a positioned read: the handle's own position is left alone.
qint64 ReadAtHandle(HANDLE handle, char *data, qint64 length, qint64 offset)
{
    OVERLAPPED at{};
    at.Offset = DWORD(offset & 0xffffffff);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(handle, data, DWORD(length), &got, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return got;
}

bool WriteAllHandle(HANDLE handle, const char *data, qint64 size)
{
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(handle, data, DWORD(qMin<qint64>(size, 1 << 30)), &written, nullptr) || written == 0) {
            errno = written == 0 && GetLastError() == ERROR_SUCCESS ? ENOSPC : LastFileError();
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool Truncate(HANDLE handle, qint64 size)
{
    LARGE_INTEGER at{};
    at.QuadPart = size;
    return SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
}

qint64 NanosecondsOf(const FILETIME &time)
{
    const qint64 ticks = (qint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return (ticks - EpochIn100Ns) * 100;
}

} // namespace

std::optional<FileFailure> MakePrivateFolder(const QByteArray &folder)
{
    std::optional<FileFailure> failed = Checked(folder);
    if (!failed || failed->code != ENOENT)
        return failed;
    // Each missing folder on the way; a drive or share at the start is there or not.
    for (qsizetype at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && !IsSeparator(folder[at]))
            continue;
        const QByteArray part = folder.left(at);
        if (CreateDirectoryW(Wide(part).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
            continue;
        const DWORD attributes = GetFileAttributesW(Wide(part).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (at == folder.size())
                return Failure(part, LastFileError());
        }
    }
    // Whatever was made there meanwhile is judged as any folder found there.
    return Checked(folder);
}

std::optional<FileFailure> CheckPrivateFolder(const QByteArray &folder)
{
    std::optional<FileFailure> failed = Checked(folder);
    return failed && failed->code == ENOENT ? std::nullopt : failed;
}

int RefusalOf(const QByteArray &path)
{
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const int code = LastFileError();
        return code == ENOENT ? 0 : code;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return SymbolicLink;
    return attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE) ? NotRegularFile : 0;
}

PrivateFile::PrivateFile(const QByteArray &path, PrivateAccess access)
{
    if ((m_reason = RefusalOf(path)) != 0)
        return;
    const bool read = access == PrivateAccess::Read;
    const HANDLE handle = CreateFileW(Wide(path).c_str(), read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      read ? OPEN_EXISTING : OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        m_reason = LastFileError();
        return;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        m_reason = NotRegularFile;
        CloseHandle(handle);
        return;
    }
    m_fd = DescriptorOf(handle, read ? _O_RDONLY : _O_RDWR);
    if (m_fd < 0)
        m_reason = errno;
}

PrivateFile::~PrivateFile()
{
    if (m_fd >= 0)
        _close(m_fd);
}

bool PrivateFile::LockExclusive(int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    while (m_fd >= 0) {
        if (TryLockExclusive(m_fd))
            return true;
        if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) {
            m_reason = LastFileError();
            return false;
        }
        if (deadline.hasExpired()) {
            m_reason = HeldTooLong;
            return false;
        }
        QThread::msleep(LockRetryMs);
    }
    return false;
}

QByteArray PrivateFile::ReadAll(qint64 limit)
{
    QByteArray bytes;
    char buffer[TailChunk];
    while (m_fd >= 0 && bytes.size() < limit) {
        const qint64 got = ReadAtHandle(HandleOf(m_fd), buffer, qMin<qint64>(TailChunk, limit - bytes.size()), bytes.size());
        if (got <= 0)
            break;
        bytes.append(buffer, got);
    }
    return bytes;
}

int PrivateFile::AppendLine(const QByteArray &bytes)
{
    if (m_fd < 0)
        return m_reason;
    const HANDLE handle = HandleOf(m_fd);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size))
        return LastFileError();
    // An unfinished last line would swallow the new one: it goes first.
    qint64 whole = size.QuadPart;
    char last = '\n';
    if (whole > 0 && ReadAtHandle(handle, &last, 1, whole - 1) != 1)
        return LastFileError();
    if (last != '\n') {
        qint64 end = whole - 1;
        while (end > 0) {
            char chunk[TailChunk];
            const qint64 from = qMax<qint64>(0, end - TailChunk);
            if (ReadAtHandle(handle, chunk, end - from, from) != end - from)
                return LastFileError();
            if (const qsizetype lineEnd = QByteArrayView(chunk, end - from).lastIndexOf('\n'); lineEnd >= 0) {
                end = from + lineEnd + 1;
                break;
            }
            end = from;
        }
        if (!Truncate(handle, end))
            return LastFileError();
        whole = end;
    }
    // Only a whole line is kept; what stays if this fails, the next append and every reader skip.
    LARGE_INTEGER at{};
    at.QuadPart = whole;
    if (!SetFilePointerEx(handle, at, nullptr, FILE_BEGIN))
        return LastFileError();
    if (!WriteAllHandle(handle, bytes.constData(), bytes.size())) {
        const int code = errno;
        Truncate(handle, whole);
        return code;
    }
    return 0;
}

void RemoveStaleFiles(const QByteArray &folder, const QByteArray &prefix, int ageSeconds)
{
    const qint64 before = (QDateTime::currentSecsSinceEpoch() - ageSeconds) * 1000000000LL;
    WIN32_FIND_DATAW file{};
    const HANDLE listing = FindFirstFileW(Wide(folder + "/*").c_str(), &file);
    if (listing == INVALID_HANDLE_VALUE)
        return;
    do {
        const QByteArray name = QString::fromWCharArray(file.cFileName).toUtf8();
        if (name.startsWith(prefix)
            && !(file.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
            && NanosecondsOf(file.ftLastWriteTime) < before)
            DeleteFileW(Wide(folder + '/' + name).c_str());
    } while (FindNextFileW(listing, &file));
    FindClose(listing);
}

QByteArray UserDataFolder()
{
    // %LOCALAPPDATA%: kept on this computer, never roamed, and the user's own.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toUtf8();
}

QByteArray NativePath(const QString &path) { return path.toUtf8(); }

QString ShownPath(const QByteArray &path) { return QString::fromUtf8(path); }

int CreateUniqueFile(QByteArray &pathTemplate, int)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const qsizetype start = pathTemplate.size() - 6;
    if (start < 0 || !pathTemplate.endsWith("XXXXXX")) {
        errno = EINVAL;
        return -1;
    }
    for (int attempt = 0; attempt < UniqueTries; ++attempt) {
        for (qsizetype i = start; i < pathTemplate.size(); ++i)
            pathTemplate[i] = Letters[QRandomGenerator::system()->bounded(int(sizeof(Letters) - 1))];
        const HANDLE handle = CreateFileW(Wide(pathTemplate).c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return DescriptorOf(handle, _O_RDWR);
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            errno = LastFileError();
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

int CreateNewFile(const QByteArray &path, int)
{
    // Deleting stays possible while it is open, so that its holder can drop it before closing.
    const HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = LastFileError();
        return -1;
    }
    return DescriptorOf(handle, _O_RDWR);
}

bool TryLockExclusive(int fd)
{
    // The first byte stands for the whole file; the system lets go of it when the handle closes.
    OVERLAPPED first{};
    return LockFileEx(HandleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first);
}

int Rewrite(int fd, const QByteArray &bytes)
{
    const HANDLE handle = HandleOf(fd);
    if (!Truncate(handle, 0))
        return LastFileError();
    if (!WriteAllHandle(handle, bytes.constData(), bytes.size()))
        return errno;
    return FlushFileBuffers(handle) ? 0 : LastFileError();
}

bool WriteAll(int fd, const char *data, qint64 size) { return WriteAllHandle(HandleOf(fd), data, size); }

int SyncAndClose(int fd)
{
    const int synced = FlushFileBuffers(HandleOf(fd)) ? 0 : LastFileError();
    const int closed = _close(fd) == 0 ? 0 : errno;
    return synced != 0 ? synced : closed;
}

int LinkNew(const QByteArray &existing, const QByteArray &target)
{
    const std::wstring from = Wide(existing);
    const std::wstring to = Wide(target);
    if (CreateHardLinkW(to.c_str(), from.c_str(), nullptr))
        return 0;
    const DWORD error = GetLastError();
    // File systems without hard links (FAT on a memory stick): a copy that never replaces serves as well.
    if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED) {
        if (CopyFileW(from.c_str(), to.c_str(), TRUE))
            return 0;
        return LastFileError();
    }
    return LastFileError();
}

int ReplaceFile(const QByteArray &source, const QByteArray &target)
{
    return MoveFileExW(Wide(source).c_str(), Wide(target).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : LastFileError();
}

void RemoveFile(const QByteArray &path) { DeleteFileW(Wide(path).c_str()); }

QList<FolderEntry> ListFolder(const QByteArray &folder, bool withTimes)
{
    QList<FolderEntry> entries;
    WIN32_FIND_DATAW file{};
    const HANDLE listing = FindFirstFileW(Wide(folder + "/*").c_str(), &file);
    if (listing == INVALID_HANDLE_VALUE)
        return entries;
    do {
        const QByteArray name = QString::fromWCharArray(file.cFileName).toUtf8();
        if (name != "." && name != "..")
            entries << FolderEntry{name, withTimes ? NanosecondsOf(file.ftLastWriteTime) : 0};
    } while (FindNextFileW(listing, &file));
    FindClose(listing);
    return entries;
}

QByteArray ResolvedPath(const QByteArray &path)
{
    const QString resolved = QFileInfo(QString::fromUtf8(path)).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved.toUtf8();
}

int OpenToRead(const QByteArray &path, bool noFollow)
{
    // A folder opens too, as on other systems, so that what it is can be asked.
    const HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | (noFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = LastFileError();
        return -1;
    }
    return DescriptorOf(handle, _O_RDONLY);
}

std::optional<OpenedFile> Inspect(int fd)
{
    const HANDLE handle = HandleOf(fd);
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return OpenedFile{};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) {
        errno = LastFileError();
        return std::nullopt;
    }
    const bool folder = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    const bool regular = !folder && !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    const qint64 size = (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // No permission bits here: what may read a file is its folder's access list.
    return OpenedFile{regular, size, 0600, folder};
}

qint64 ReadOnceAt(int fd, char *data, qint64 length, qint64 offset)
{
    const qint64 n = ReadAtHandle(HandleOf(fd), data, length, offset);
    if (n < 0)
        errno = LastFileError();
    return n;
}

bool MayRead(const QByteArray &path)
{
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() != ERROR_ACCESS_DENIED;
    CloseHandle(file);
    return true;
}

int CloseFile(int fd) { return _close(fd) == 0 ? 0 : errno; }

} // namespace kv717
