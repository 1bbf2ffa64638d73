#pragma once

// The journal's folder and its own files, reached so that nothing planted in
// their place is used: no link is followed, and a pipe, socket, device or folder
// where a file belongs is refused rather than opened in a way that can block.
// The system's calls for this live behind these few functions.

#include "platform/SystemReason.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kv717 {

/// Makes folder private: created (with the folders on its way) when missing; when
/// there, it must be a folder of the user's own and not a link, and its permissions
/// become 0700. Returns why it cannot be used.
std::optional<FileFailure> MakePrivateFolder(const QByteArray &folder);

/// Checks an existing folder as MakePrivateFolder does, changing nothing; a missing one is no failure.
std::optional<FileFailure> CheckPrivateFolder(const QByteArray &folder);

/// Why the file at path would be refused: 0 for a regular file or none at all,
/// SymbolicLink for a link, NotRegularFile for anything else. Nothing is opened.
int RefusalOf(const QByteArray &path);

/// How a private file is opened: to read it (it need not be there), or to append
/// to it or hold a lock on it (made, 0600, when missing).
enum class PrivateAccess { Read, Append, Lock };

/// A descriptor of a regular file in a private folder, closed with the object.
class PrivateFile {
public:
    /// Opens path: never through a link, never waiting on what is not a regular file.
    PrivateFile(const QByteArray &path, PrivateAccess access);
    ~PrivateFile();
    PrivateFile(const PrivateFile &) = delete;
    PrivateFile &operator=(const PrivateFile &) = delete;

    /// The descriptor; -1 when the file could not be opened.
    int fd() const { return m_fd; }
    /// Why it could not be opened (0 when it was): an error number or an OwnReason.
    int reason() const { return m_reason; }

    /// Takes the lock only this holder has, waiting at most waitMs for others to let go.
    /// The system frees it when the holder ends, however it ends.
    bool LockExclusive(int waitMs);
    /// Everything in the file, up to limit bytes.
    QByteArray ReadAll(qint64 limit);
    /// Appends bytes in one write; a write cut short is taken back, so the file
    /// ends as before. A file that does not end with a line end loses its last,
    /// unfinished line first. Returns 0, or the error number.
    int AppendLine(const QByteArray &bytes);

private:
    int m_fd = -1;
    int m_reason = 0;
};

/// The user's data folder (where "Merovata/ProgKV717" goes) under the system's bytes.
QByteArray UserDataFolder();

/// A path as the system's bytes: what the calls below take.
QByteArray NativePath(const QString &path);
/// Such bytes as text for the user.
QString ShownPath(const QByteArray &path);

/// Makes a new file from pathTemplate, whose last six characters ("XXXXXX")
/// are replaced in place by ones no file there has; nothing existing is
/// replaced or followed. Its permissions are mode's. Returns its descriptor,
/// or -1 with errno set.
int CreateUniqueFile(QByteArray &pathTemplate, int mode);

/// Makes the file at path, never replacing nor following what is there (EEXIST when
/// the name is taken), with mode's permissions. Returns its descriptor, open to read
/// and write, or -1 with errno set.
int CreateNewFile(const QByteArray &path, int mode);

/// Takes fd's exclusive lock when no other holder has it, without waiting. The
/// system frees it when the descriptor closes, however the program ends.
bool TryLockExclusive(int fd);

/// Replaces everything in fd with bytes and hands them to the disk: 0, or the error number.
int Rewrite(int fd, const QByteArray &bytes);

/// Writes all bytes to the descriptor; a write that takes fewer is a failure
/// with the system's reason in errno (no room left when the system names none).
bool WriteAll(int fd, const char *data, qint64 size);

/// Hands the file's bytes to the disk and closes the descriptor: 0, or the error number.
int SyncAndClose(int fd);

/// Gives the file at existing the further name target, never replacing a file
/// there: 0, or the error number (EEXIST when target is taken).
int LinkNew(const QByteArray &existing, const QByteArray &target);

/// Puts the file at source in the place of target in one step: 0, or the error number.
int ReplaceFile(const QByteArray &source, const QByteArray &target);

/// Removes the file at path; a folder or nothing there stays as it is.
void RemoveFile(const QByteArray &path);

/// A name in a folder and the last change of what it names (not through a link),
/// in nanoseconds since the epoch; 0 when unknown.
struct FolderEntry {
    QByteArray name;
    qint64 changed = 0;
};

/// The names in folder (without "." and ".."), with their times when withTimes.
QList<FolderEntry> ListFolder(const QByteArray &folder, bool withTimes);

/// The path with every link on it followed; path itself when that fails.
QByteArray ResolvedPath(const QByteArray &path);

/// Opens path to read it without waiting on what is not a regular file, through
/// a link unless noFollow. Returns the descriptor, or -1 with errno set.
int OpenToRead(const QByteArray &path, bool noFollow);

/// What a descriptor reads: a regular file and its size and permissions, or not.
struct OpenedFile {
    bool regular = false;
    qint64 size = 0;
    int mode = 0;
    bool folder = false;
};

/// What fd is; nothing with errno set when the system cannot tell.
std::optional<OpenedFile> Inspect(int fd);

/// One read of up to length bytes of fd at offset, leaving its position alone:
/// how many came (0 at the end), or -1 with errno set.
qint64 ReadOnceAt(int fd, char *data, qint64 length, qint64 offset);

/// Up to length bytes of fd from offset, fewer at its end or on an error (errno set then).
QByteArray ReadAt(int fd, qint64 offset, qint64 length);

/// True when the user this program runs as may read the file at path.
bool MayRead(const QByteArray &path);

/// Closes a descriptor of the calls above.
int CloseFile(int fd);

/// Removes the files of folder whose names start with prefix and that were last
/// changed more than ageSeconds ago; links and what is not a regular file stay.
void RemoveStaleFiles(const QByteArray &folder, const QByteArray &prefix, int ageSeconds);

} // namespace kv717
