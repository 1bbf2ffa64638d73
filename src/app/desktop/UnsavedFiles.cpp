/*
 * Keeps a window's settings in a locked file of its own and claims the files that ended windows
 * left. The first Keep picks a folder and a name, and later calls rewrite the same open descriptor
 * until Drop removes the file or Leave lets it stay. m_fd and m_fileName are set and cleared
 * together, and m_fd below zero means there is no file. The destructor drops the file, so Leave
 * has to come first when the file is to outlive the object.
 */
#include "app/desktop/UnsavedFiles.h"

#include "journal/Journal.h"
#include "platform/PrivateFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace kv717app {
namespace {

// ClaimLeftBehind searches by this ending; a claimed file carries the other one and so is not
// found again.
constexpr char KeptSuffix[] = " unsaved.cf8";
constexpr char OfferedSuffix[] = " offered.cf8";
constexpr int FileMode = 0600;
// Windows started in one second take the next numbers; the bound only ends the search.
constexpr int NamesPerSecond = 1000;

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
    // Returned as it is when the list of folders is empty; otherwise the last folder that failed
    // sets the code.
    int failed = ENOENT;
    for (auto folder = m_folders.cbegin(); m_fd < 0 && folder != m_folders.cend(); ++folder) {
        if (const auto refused = kv717::MakePrivateFolder(kv717::NativePath(*folder))) {
            failed = refused->code;
            continue;
        }
        const QString stem = QDir(*folder).filePath(
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")));
        for (int n = 1; n <= NamesPerSecond; ++n) {
            const QString name = Numbered(stem, n, KeptSuffix);
            const QByteArray path = kv717::NativePath(name);
            const int fd = kv717::CreateNewFile(path, FileMode);
            // A taken name only moves the number on: the second window of one second gets "-2"
            // after the time. Other errors give up this folder and go to the next.
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0) {
                failed = errno;
                break;
            }
            if (!kv717::TryLockExclusive(fd)) {
                // A zero would read as error number 0, so a lock refused without errno gets a code
                // of its own.
                failed = errno != 0 ? errno : EWOULDBLOCK;
                kv717::RemoveFile(path);
                kv717::CloseFile(fd);
                break;
            }
            m_fd = fd;
            m_fileName = name;
            break;
        }
    }
    if (m_fd < 0)
        return failed;
    // A failed rewrite keeps the descriptor and the name, so the next Keep tries this same file
    // and not another folder.
    if (const int code = kv717::Rewrite(m_fd, bytes))
        return code;
    return std::nullopt;
}

void UnsavedFiles::Drop()
{
    if (m_fd < 0)
        return;
    // Removed before it is let go, so that no other window claims it in between.
    kv717::RemoveFile(kv717::NativePath(m_fileName));
    Leave();
}

void UnsavedFiles::Leave()
{
    if (m_fd >= 0)
        kv717::CloseFile(m_fd);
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
    // Compared by file name without the folder, so files from all folders form one order by time.
    std::sort(found.begin(), found.end(),
              [](const QString &a, const QString &b) { return QFileInfo(a).fileName() > QFileInfo(b).fileName(); });
    for (const QString &fileName : found) {
        const QByteArray path = kv717::NativePath(fileName);
        const int fd = kv717::OpenToRead(path, true);
        if (fd < 0)
            continue;
        const std::optional<kv717::OpenedFile> opened = kv717::Inspect(fd);
        // Locked: its window still runs.
        const bool ended = opened && opened->regular && kv717::TryLockExclusive(fd);
        QString claimed;
        if (ended && opened->size == 0) {
            // Cut off before anything was kept in it.
            kv717::RemoveFile(path);
        } else if (ended) {
            // The time and number stay and only the ending changes: "10-20-30 unsaved.cf8" becomes
            // "10-20-30 offered.cf8", or "10-20-30-2 offered.cf8" if that is taken.
            const QString stem = fileName.chopped(int(qstrlen(KeptSuffix)));
            for (int n = 1; n <= NamesPerSecond && claimed.isEmpty(); ++n) {
                const QString offered = Numbered(stem, n, OfferedSuffix);
                // A new name never replaces one: an earlier offer keeps its file.
                const int linked = kv717::LinkNew(path, kv717::NativePath(offered));
                if (linked == 0)
                    claimed = offered;
                else if (linked != EEXIST)
                    break;
            }
            // The old name goes only once the new one exists, so the settings have a name
            // throughout. If no link could be made, the file stays for a later start.
            if (!claimed.isEmpty())
                kv717::RemoveFile(path);
        }
        kv717::CloseFile(fd);
        if (!claimed.isEmpty())
            return claimed;
    }
    return {};
}

} // namespace kv717app
