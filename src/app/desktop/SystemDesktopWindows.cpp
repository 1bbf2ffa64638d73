#include "app/desktop/SystemDesktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

namespace kv717app {

void SystemOpen(const QString &fileName, QObject *, DesktopOpenFailed failed)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)))
        failed(QStringLiteral("нет программы для просмотра файлов этого типа"));
}

void SystemShowInFolder(const QString &fileName, QObject *, DesktopOpenFailed failed)
{
    // Explorer takes the file after "/select," as one argument of its own quoting; a
    // Windows path cannot hold a double quote, so the quotes cannot be broken out of.
    QProcess explorer;
    explorer.setProgram(QStringLiteral("explorer.exe"));
    explorer.setNativeArguments(QStringLiteral("/select,\"%1\"").arg(QDir::toNativeSeparators(fileName)));
    if (!explorer.startDetached())
        failed(QStringLiteral("не удалось запустить Проводник"));
}

} // namespace kv717app
