#pragma once

// Who runs the program and which folders are the system's, as each system tells.

#include <QString>
#include <QStringList>

namespace kv717 {

/// The name the user this program runs as logged in with; empty when the system does not tell.
QString LoginName();

/// True when the file or folder at path belongs to the user this program runs as and
/// nobody else may write into it (a shared folder would let others plant a file there).
bool UsersOwnAlone(const QString &path);

/// Where installed programs live, with '/' separators: a user's own file has no place there.
QStringList ProgramFolders();

/// How the system compares paths.
Qt::CaseSensitivity PathCase();

/// True when path (canonical, '/' separators) is one of the program folders or inside one.
bool InProgramFolder(const QString &path);

} // namespace kv717
