#pragma once

#include <QString>
#include <QStringList>

namespace kv717app {

/// True when the loop list may go beside the program in folder: the folder belongs to
/// the user the program runs as, no one else may write into it, and it is no system
/// folder (under /usr or /opt, where packages and installs put programs, and which
/// root owns, so ownership alone says nothing when root runs the program).
bool ProgramFolderTakesReport(const QString &folder);

/// Folders the loop list report may go to, best first: the program's folder when
/// ProgramFolderTakesReport allows it (a build or an unpacked copy), then the
/// program's data folder of the user, the journal's parent.
QStringList ReportFolders();

/// Puts another folder in the program folder's place; an empty text restores the real one.
/// Tests keep the report out of the build folder this way.
void SetProgramFolder(const QString &folder);

/// Where a report went, or why it went nowhere.
struct ReportOutcome {
    /// The file written; empty when no folder took it.
    QString fileName;
    /// Every folder's reason, one line each, when no folder took the report.
    QString failure;
};

/// Writes the report text as the loop list file into the first of ReportFolders that
/// takes it, replacing an earlier file there. A missing folder is created first. A
/// symbolic link in the file's place is replaced by the file, never written through.
ReportOutcome WriteLoopListReport(const QString &text);

} // namespace kv717app
