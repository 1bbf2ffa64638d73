#include "app/desktop/ReportPlaces.h"

#include "files/Journal.h"
#include "files/SaveWhole.h"
#include "files/ShlfList.h"
#include "files/SystemReason.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace kv717app {
namespace {

/// Where installed programs live; a user's file has no place there.
constexpr const char *SystemFolders[] = {"/usr", "/opt"};

QString &ProgramFolderOverride()
{
    static QString folder;
    return folder;
}

bool InSystemFolder(const QString &canonical)
{
    for (const char *system : SystemFolders) {
        const QString root = QString::fromLatin1(system);
        if (canonical == root || canonical.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

} // namespace

bool ProgramFolderTakesReport(const QString &folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !info.isDir() || InSystemFolder(canonical))
        return false;
    // A folder others may write into (a shared 1777 folder) lets them plant a file there.
    const QFileDevice::Permissions others = QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return info.ownerId() == ::geteuid() && !(info.permissions() & others);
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
