#include "platform/PrivateFiles.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv717 {
namespace {

constexpr mode_t FolderMode = 0700;
constexpr mode_t FileMode = 0600;
// How often a lock held by another is tried again.
constexpr int LockRetryMs = 10;
// Read backwards in pieces of this size to find an index's last line end.
constexpr qint64 TailChunk = 4096;

FileFailure Failure(const QByteArray &path, int code) { return {QFile::decodeName(path), code != 0 ? code : EIO}; }

/// The folder as it must be, or why not; a missing folder is ENOENT.
std::optional<FileFailure> Checked(const QByteArray &folder, bool makePrivate)
{
    struct stat node {};
    if (::lstat(folder.constData(), &node) != 0)
        return Failure(folder, errno);
    if (S_ISLNK(node.st_mode))
        return Failure(folder, SymbolicLink);
    if (!S_ISDIR(node.st_mode))
        return Failure(folder, ENOTDIR);
    if (node.st_uid != ::geteuid())
        return Failure(folder, OwnedByAnother);
    if ((node.st_mode & 07777) == FolderMode || !makePrivate)
        return std::nullopt;
    // Changed through a descriptor of the folder itself, so a link put there meanwhile is not followed.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened {};
    const bool same = fd >= 0 && ::fstat(fd, &opened) == 0 && opened.st_ino == node.st_ino && opened.st_dev == node.st_dev;
    const bool changed = same && ::fchmod(fd, FolderMode) == 0;
    if (fd >= 0)
        ::close(fd);
    return changed ? std::nullopt : std::optional<FileFailure>(Failure(folder, NotPrivate));
}

qint64 MonotonicMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

std::optional<FileFailure> MakePrivateFolder(const QByteArray &folder)
{
    std::optional<FileFailure> failed = Checked(folder, true);
    if (!failed || failed->code != ENOENT)
        return failed;
    // Each missing folder on the way, the last one private.
    for (qsizetype slash = folder.indexOf('/', 1); slash >= 0; slash = folder.indexOf('/', slash + 1)) {
        if (::mkdir(folder.left(slash).constData(), 0777) != 0 && errno != EEXIST)
            return Failure(folder.left(slash), errno);
    }
    if (::mkdir(folder.constData(), FolderMode) != 0 && errno != EEXIST)
        return Failure(folder, errno);
    // Whatever was made there meanwhile is judged as any folder found there.
    return Checked(folder, true);
}

std::optional<FileFailure> CheckPrivateFolder(const QByteArray &folder)
{
    std::optional<FileFailure> failed = Checked(folder, false);
    return failed && failed->code == ENOENT ? std::nullopt : failed;
}

int RefusalOf(const QByteArray &path)
{
    struct stat node {};
    if (::lstat(path.constData(), &node) != 0)
        return errno == ENOENT ? 0 : errno;
    return S_ISLNK(node.st_mode) ? SymbolicLink : S_ISREG(node.st_mode) ? 0 : NotRegularFile;
}

PrivateFile::PrivateFile(const QByteArray &path, PrivateAccess access)
{
    // A device is not even opened: opening some does something.
    if ((m_reason = RefusalOf(path)) != 0)
        return;
    const int mode = access == PrivateAccess::Read     ? O_RDONLY
                     : access == PrivateAccess::Append ? O_RDWR | O_APPEND | O_CREAT
                                                       : O_RDWR | O_CREAT;
    // Non-blocking, so that a pipe without a writer or a device does not hold the open.
    m_fd = ::open(path.constData(), mode | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, FileMode);
    if (m_fd < 0) {
        m_reason = errno == ELOOP ? SymbolicLink : errno == EISDIR || errno == ENXIO ? NotRegularFile : errno;
        return;
    }
    struct stat node {};
    if (::fstat(m_fd, &node) != 0 || !S_ISREG(node.st_mode)) {
        m_reason = S_ISREG(node.st_mode) ? errno : NotRegularFile;
        ::close(m_fd);
        m_fd = -1;
    }
}

PrivateFile::~PrivateFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool PrivateFile::LockExclusive(int waitMs)
{
    const qint64 deadline = MonotonicMs() + waitMs;
    while (m_fd >= 0) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            m_reason = errno;
            return false;
        }
        if (MonotonicMs() >= deadline) {
            m_reason = HeldTooLong;
            return false;
        }
        ::usleep(LockRetryMs * 1000);
    }
    return false;
}

QByteArray PrivateFile::ReadAll(qint64 limit)
{
    QByteArray bytes;
    char buffer[TailChunk];
    while (m_fd >= 0 && bytes.size() < limit) {
        const ssize_t got = ::read(m_fd, buffer, size_t(qMin<qint64>(TailChunk, limit - bytes.size())));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, got);
    }
    return bytes;
}

int PrivateFile::AppendLine(const QByteArray &bytes)
{
    struct stat node {};
    if (m_fd < 0 || ::fstat(m_fd, &node) != 0)
        return m_fd < 0 ? m_reason : errno;
    // An unfinished last line would swallow the new one: it goes first.
    off_t whole = node.st_size;
    char last = '\n';
    if (const ssize_t got = whole > 0 ? ::pread(m_fd, &last, 1, whole - 1) : 1; got != 1)
        return got < 0 ? errno : EIO;
    if (last != '\n') {
        off_t end = whole - 1;
        while (end > 0) {
            char chunk[TailChunk];
            const off_t from = qMax<off_t>(0, end - off_t(TailChunk));
            const ssize_t got = ::pread(m_fd, chunk, size_t(end - from), from);
            if (got != end - from)
                return got < 0 ? errno : EIO;
            if (const void *lineEnd = ::memrchr(chunk, '\n', size_t(got))) {
                end = from + off_t(static_cast<const char *>(lineEnd) - chunk) + 1;
                break;
            }
            end = from;
        }
        if (::ftruncate(m_fd, end) != 0)
            return errno;
        whole = end;
    }
    // The line goes in one write; one the system cuts short is finished or taken back.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int code = written == 0 ? ENOSPC : errno;
            // Only a whole line is kept; what stays if this fails, the next append and every reader skip.
            (void)::ftruncate(m_fd, whole);
            return code;
        }
        done += written;
    }
    return 0;
}

QByteArray UserDataFolder()
{
    // The system's bytes: a home folder whose name is not UTF-8 would not survive
    // being decoded and encoded again.
    QByteArray data = qgetenv("XDG_DATA_HOME");
    if (!data.startsWith('/'))
        data = qgetenv("HOME") + "/.local/share";
    return data;
}

QByteArray NativePath(const QString &path) { return QFile::encodeName(path); }

QString ShownPath(const QByteArray &path) { return QFile::decodeName(path); }

int CreateUniqueFile(QByteArray &pathTemplate, int mode)
{
    const int fd = ::mkstemp(pathTemplate.data());
    if (fd >= 0 && ::fchmod(fd, mode_t(mode)) != 0) {
        const int code = errno;
        ::close(fd);
        ::unlink(pathTemplate.constData());
        errno = code;
        return -1;
    }
    return fd;
}

int CreateNewFile(const QByteArray &path, int mode)
{
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
    // The umask may have narrowed the mode, never widened it; it is set exactly.
    if (fd >= 0 && ::fchmod(fd, mode_t(mode)) != 0) {
        const int code = errno;
        ::close(fd);
        ::unlink(path.constData());
        errno = code;
        return -1;
    }
    return fd;
}

bool TryLockExclusive(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

int Rewrite(int fd, const QByteArray &bytes)
{
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) < 0 || !WriteAll(fd, bytes.constData(), bytes.size()))
        return errno;
    return ::fsync(fd) == 0 ? 0 : errno;
}

bool WriteAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

int SyncAndClose(int fd)
{
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    const int closed = ::close(fd) == 0 ? 0 : errno;
    return synced != 0 ? synced : closed;
}

int LinkNew(const QByteArray &existing, const QByteArray &target)
{
    return ::link(existing.constData(), target.constData()) == 0 ? 0 : errno;
}

int ReplaceFile(const QByteArray &source, const QByteArray &target)
{
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

void RemoveFile(const QByteArray &path) { ::unlink(path.constData()); }

QList<FolderEntry> ListFolder(const QByteArray &folder, bool withTimes)
{
    QList<FolderEntry> entries;
    DIR *listing = ::opendir(folder.constData());
    if (!listing)
        return entries;
    while (const dirent *file = ::readdir(listing)) {
        const QByteArrayView name(file->d_name);
        if (name == "." || name == "..")
            continue;
        FolderEntry entry{name.toByteArray(), 0};
        struct stat node {};
        if (withTimes && ::fstatat(::dirfd(listing), file->d_name, &node, AT_SYMLINK_NOFOLLOW) == 0)
            entry.changed = qint64(node.st_mtim.tv_sec) * 1000000000 + node.st_mtim.tv_nsec;
        entries << entry;
    }
    ::closedir(listing);
    return entries;
}

QByteArray ResolvedPath(const QByteArray &path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : path;
}

int OpenToRead(const QByteArray &path, bool noFollow)
{
    return ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (noFollow ? O_NOFOLLOW : 0));
}

std::optional<OpenedFile> Inspect(int fd)
{
    struct stat node {};
    if (::fstat(fd, &node) != 0)
        return std::nullopt;
    return OpenedFile{S_ISREG(node.st_mode), qint64(node.st_size), int(node.st_mode & 07777), S_ISDIR(node.st_mode)};
}

qint64 ReadOnceAt(int fd, char *data, qint64 length, qint64 offset)
{
    for (;;) {
        const ssize_t n = ::pread(fd, data, size_t(length), off_t(offset));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

bool MayRead(const QByteArray &path)
{
    // The rights of the user this program runs as, which are what an open uses.
    return ::faccessat(AT_FDCWD, path.constData(), R_OK, AT_EACCESS) == 0;
}

int CloseFile(int fd) { return ::close(fd) == 0 ? 0 : errno; }

void RemoveStaleFiles(const QByteArray &folder, const QByteArray &prefix, int ageSeconds)
{
    DIR *listing = ::opendir(folder.constData());
    if (!listing)
        return;
    const time_t before = ::time(nullptr) - ageSeconds;
    while (const dirent *file = ::readdir(listing)) {
        struct stat node {};
        if (QByteArrayView(file->d_name).startsWith(prefix)
            && ::fstatat(::dirfd(listing), file->d_name, &node, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(node.st_mode)
            && node.st_mtime < before)
            ::unlinkat(::dirfd(listing), file->d_name, 0);
    }
    ::closedir(listing);
}

} // namespace kv717
