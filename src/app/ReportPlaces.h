#pragma once

#include <QString>
#include <QStringList>

namespace kv717app {

/// Folders the loop list report may go to, best first: the program's folder, then the
/// user's data folder of this program for an installed program whose folder is not writable.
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
/// takes it, replacing an earlier file there. A missing folder is created first.
ReportOutcome WriteLoopListReport(const QString &text);

} // namespace kv717app
