#include "app/desktop/UnsavedFiles.h"

#include "files/Journal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv717app {
namespace {

constexpr char KeptSuffix[] = " unsaved.cf8";
constexpr char OfferedSuffix[] = " offered.cf8";
constexpr mode_t FolderMode = 0700;
constexpr mode_t FileMode = 0600;
// Windows started in one second take the next numbers; the bound only ends the search.
constexpr int NamesPerSecond = 1000;

/// Makes the folder when it is missing; errno when it is not a private folder of the user's own.
std::optional<int> PrivateFolder(const QString &folder)
{
    QDir().mkpath(QFileInfo(folder).absolutePath());
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), FolderMode) != 0 && errno != EEXIST)
        return errno;
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0)
        return errno;
    if (!S_ISDIR(status.st_mode))
        return ENOTDIR;
    if (status.st_uid != ::getuid())
        return EACCES;
    if ((status.st_mode & 07777) != FolderMode && ::chmod(path.constData(), FolderMode) != 0)
        return errno;
    return std::nullopt;
}

/// Replaces the whole content of the open file, down to the disk.
bool Rewrite(int fd, const QByteArray &bytes)
{
    QFile file;
    return file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle) && file.resize(0) && file.seek(0)
           && file.write(bytes) == bytes.size() && file.flush() && ::fsync(fd) == 0;
}

/// The name with its n-th number: the first has none.
QString Numbered(const QString &stem, int n, const char *suffix)
{
    return (n == 1 ? stem : QStringLiteral("%1-%2").arg(stem).arg(n)) + QLatin1String(suffix);
}

} // namespace

UnsavedFiles::UnsavedFiles(QStringList folders) : m_folders(std::move(folders)) {}

QStringList UnsavedFiles::DefaultFolders()
{
    return {QDir(QFileInfo(kv717::Journal::DefaultFolder()).absolutePath()).filePath(QStringLiteral("unsaved")),
            QDir::home().filePath(QStringLiteral(".progkv717-unsaved"))};
}

UnsavedFiles::~UnsavedFiles() { Drop(); }

std::optional<int> UnsavedFiles::Keep(const QByteArray &bytes)
{
    int failed = ENOENT;
    for (auto folder = m_folders.cbegin(); m_fd < 0 && folder != m_folders.cend(); ++folder) {
        if (const std::optional<int> refused = PrivateFolder(*folder)) {
            failed = *refused;
            continue;
        }
        const QString stem = QDir(*folder).filePath(
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")));
        for (int n = 1; n <= NamesPerSecond; ++n) {
            const QString name = Numbered(stem, n, KeptSuffix);
            const int fd = ::open(QFile::encodeName(name).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, FileMode);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0) {
                failed = errno;
                break;
            }
            // The mode asked for may have been narrowed, never widened; it is set exactly.
            if (::fchmod(fd, FileMode) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                failed = errno;
                ::unlink(QFile::encodeName(name).constData());
                ::close(fd);
                break;
            }
            m_fd = fd;
            m_fileName = name;
            break;
        }
    }
    if (m_fd < 0)
        return failed;
    errno = 0;
    if (!Rewrite(m_fd, bytes))
        return errno != 0 ? errno : EIO;
    return std::nullopt;
}

void UnsavedFiles::Drop()
{
    if (m_fd < 0)
        return;
    ::unlink(QFile::encodeName(m_fileName).constData());
    Leave();
}

void UnsavedFiles::Leave()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_fileName.clear();
}

QString UnsavedFiles::ClaimLeftBehind()
{
    // Names begin with the time they were made: the latest sorts last.
    QStringList found;
    for (const QString &folder : m_folders) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList({QLatin1Char('*') + QLatin1String(KeptSuffix)}, QDir::Files | QDir::Hidden))
            found << dir.filePath(name);
    }
    std::sort(found.begin(), found.end(),
              [](const QString &a, const QString &b) { return QFileInfo(a).fileName() > QFileInfo(b).fileName(); });
    for (const QString &fileName : found) {
        const QByteArray path = QFile::encodeName(fileName);
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status {};
        // Locked: its window still runs.
        const bool ended = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        QString claimed;
        if (ended && status.st_size == 0) {
            // Cut off before anything was kept in it.
            ::unlink(path.constData());
        } else if (ended) {
            const QString stem = fileName.chopped(int(qstrlen(KeptSuffix)));
            for (int n = 1; n <= NamesPerSecond && claimed.isEmpty(); ++n) {
                const QString offered = Numbered(stem, n, OfferedSuffix);
                // A link never replaces a name: an earlier offer keeps its file.
                if (::link(path.constData(), QFile::encodeName(offered).constData()) == 0)
                    claimed = offered;
                else if (errno != EEXIST)
                    break;
            }
            if (!claimed.isEmpty())
                ::unlink(path.constData());
        }
        ::close(fd);
        if (!claimed.isEmpty())
            return claimed;
    }
    return {};
}

} // namespace kv717app
