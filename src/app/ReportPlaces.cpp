/*
 * Writes the loop list report into the first folder that accepts it: the program's own, then the
 * user's data folder. Each refusal is noted and the next folder tried, so the outcome carries
 * either a file name or the collected reasons. A replacement for the program folder is held in a
 * function-local static that every later call reads.
 */
#include "app/ReportPlaces.h"

#include "files/ShlfList.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace kv717app {
namespace {

QString &ProgramFolderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

QStringList ReportFolders()
{
    QStringList folders;
    folders << (ProgramFolderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : ProgramFolderOverride());
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Qt returns an empty path when it cannot determine the location.
    if (!data.isEmpty())
        folders << data;
    return folders;
}

void SetProgramFolder(const QString &folder) { ProgramFolderOverride() = folder; }

ReportOutcome WriteLoopListReport(const QString &text)
{
    ReportOutcome outcome;
    QStringList reasons;
    for (const QString &folder : ReportFolders()) {
        // Built before the folder is known to exist; this only joins the path and touches no disk.
        const QString fileName = QDir(folder).filePath(QString::fromLatin1(kv717::LoopListFileName));
        // The data folder does not exist before the first report lands there.
        if (!QDir().mkpath(folder)) {
            reasons << QStringLiteral("%1: папку невозможно создать").arg(QDir::toNativeSeparators(folder));
            continue;
        }
        const std::optional<QString> failed = kv717::WriteReportFile(fileName, text);
        if (!failed) {
            // Reasons from folders tried earlier are dropped here, so failure stays empty on
            // success.
            outcome.fileName = fileName;
            return outcome;
        }
        reasons << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), *failed);
    }
    // Reached only when every folder refused; two refusals give two lines.
    outcome.failure = reasons.join(QStringLiteral("\r\n"));
    return outcome;
}

} // namespace kv717app
