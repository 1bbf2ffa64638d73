#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv717app {

/// The files that keep a window's unsaved settings beyond its session: one per window,
/// rewritten as the settings change, so that a crash, a signal or "Не сохранять" leaves
/// them for the next start to offer back.
///
/// The folders are private (0700, a link or another user's folder is refused) and each
/// file is 0600 under a name created exclusively, so two windows never share or replace
/// one. A window holds a lock on its file while it lives: another start never offers
/// the settings of a window still running.
class UnsavedFiles {
public:
    /// Works in these folders, the first usable one taking new files.
    explicit UnsavedFiles(QStringList folders);
    /// The user's folders: "unsaved" in the program's data folder, and one in the home
    /// folder for when the data folder is in the way.
    static QStringList DefaultFolders();
    ~UnsavedFiles();
    UnsavedFiles(const UnsavedFiles &) = delete;
    UnsavedFiles &operator=(const UnsavedFiles &) = delete;

    /// Keeps bytes as the whole content of this window's file, making the file first.
    /// Returns the system's error number when no folder takes it.
    std::optional<int> Keep(const QByteArray &bytes);
    /// This window has nothing to keep: its file goes.
    void Drop();
    /// The window ends: its file, if any, stays for the next start.
    void Leave();
    /// This window's file; empty while it has none.
    QString fileName() const { return m_fileName; }

    /// Claims the latest file a window that ended left: it is renamed so that it is
    /// offered once, and its new path returned; empty when there is none.
    QString ClaimLeftBehind();

private:
    QStringList m_folders;
    QString m_fileName;
    int m_fd = -1;
};

} // namespace kv717app
