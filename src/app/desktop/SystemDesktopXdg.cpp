#include "app/desktop/SystemDesktop.h"

#include <QFileInfo>
#include <QProcess>

namespace kv717app {
namespace {

/// What the exit codes of xdg-open mean.
QString OpenerFailure(int exitCode)
{
    switch (exitCode) {
    case 2:
        return QStringLiteral("файл не найден");
    case 3:
        return QStringLiteral("нет программы для просмотра файлов этого типа");
    case 4:
        return QStringLiteral("программа просмотра не смогла открыть файл");
    default:
        return QStringLiteral("xdg-open завершился с кодом %1").arg(exitCode);
    }
}

} // namespace

void SystemOpen(const QString &fileName, QObject *owner, DesktopOpenFailed failed)
{
    // xdg-open itself, not the toolkit's fire-and-forget call of it: only its exit code
    // tells that no viewer could be started. A viewer it starts is its child and runs on
    // when the program ends.
    auto *opener = new QProcess(owner);
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, failed](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failed(QStringLiteral("не удалось запустить xdg-open (пакет xdg-utils)"));
            opener->deleteLater();
        }
    });
    QObject::connect(opener, &QProcess::finished, opener, [opener, failed](int exitCode, QProcess::ExitStatus status) {
        if (status == QProcess::NormalExit && exitCode != 0)
            failed(OpenerFailure(exitCode));
        opener->deleteLater();
    });
    opener->start(QStringLiteral("xdg-open"), {fileName});
}

void SystemShowInFolder(const QString &fileName, QObject *owner, DesktopOpenFailed failed)
{
    // The file managers' ways of choosing a file differ; the folder is what all of them show.
    SystemOpen(QFileInfo(fileName).absolutePath(), owner, std::move(failed));
}

} // namespace kv717app
