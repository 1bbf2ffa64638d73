/*
 * Chooses where the loop list report is written and writes it there. ReportFolders lists the
 * candidates, putting the program's folder first only if ProgramFolderTakesReport accepts it, and
 * WriteLoopListReport goes down that list until one save succeeds. The override set through
 * SetProgramFolder is shared state read on each call, so it has to be set before the report is
 * written.
 */
#include "app/desktop/ReportPlaces.h"

#include "documents/ShlfList.h"
#include "journal/Journal.h"
#include "platform/SaveWhole.h"
#include "platform/SystemReason.h"
#include "platform/SystemUser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kv717app {
namespace {

QString &ProgramFolderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

bool ProgramFolderTakesReport(const QString &folder)
{
    const QFileInfo info(folder);
    // Links are resolved before the checks, so a link in the home folder that leads under /usr is
    // judged by its target. A folder that does not exist gives an empty path and is refused.
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !info.isDir() || kv717::InProgramFolder(canonical))
        return false;
    return kv717::UsersOwnAlone(canonical);
}

QStringList ReportFolders()
{
    QStringList folders;
    const QString program =
        ProgramFolderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : ProgramFolderOverride();
    if (ProgramFolderTakesReport(program))
        folders << program;
    // The program's data folder, where the journal lives too.
    folders << QFileInfo(kv717::Journal::DefaultFolder()).path();
    return folders;
}

void SetProgramFolder(const QString &folder) { ProgramFolderOverride() = folder; }

ReportOutcome WriteLoopListReport(const QString &text)
{
    ReportOutcome outcome;
    QStringList reasons;
    for (const QString &folder : ReportFolders()) {
        const QString fileName = QDir(folder).filePath(QString::fromLatin1(kv717::LoopListFileName));
        // The data folder does not exist before the first report lands there.
        if (!QDir().mkpath(folder)) {
            reasons << QStringLiteral("%1: папку невозможно создать").arg(QDir::toNativeSeparators(folder));
            continue;
        }
        // The saved file would follow a link and replace whatever it points to.
        if (QFileInfo(fileName).isSymLink() && !QFile::remove(fileName)) {
            reasons << QStringLiteral("%1: на месте файла ссылка, и её невозможно удалить")
                           .arg(QDir::toNativeSeparators(fileName));
            continue;
        }
        const std::optional<kv717::FileFailure> failed = kv717::SaveWhole(fileName, kv717::ReportFileBytes(text));
        // Success drops the reasons gathered so far: if the first folder refuses and the second
        // takes the file, failure stays empty.
        if (!failed) {
            outcome.fileName = fileName;
            return outcome;
        }
        reasons << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName),
                                                 kv717::SystemReasonRussian(failed->code));
    }
    outcome.failure = reasons.join(QStringLiteral("\r\n"));
    return outcome;
}

} // namespace kv717app
