#include "app/desktop/SystemDesktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

#include <windows.h>

namespace kv717app {

void SystemOpen(const QString &fileName, QObject *, DesktopOpenFailed failed)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)))
        failed(QStringLiteral("нет программы для просмотра файлов этого типа"));
}

void SystemShowInFolder(const QString &fileName, QObject *, DesktopOpenFailed failed)
{
    const QString notStarted = QStringLiteral("не удалось запустить Проводник");
    // Explorer takes the file after "/select," as one argument of its own quoting; a
    // Windows path cannot hold a double quote, so the quotes cannot be broken out of.
    // From the Windows folder by its full path: a bare name is looked for in the
    // current folder first, where anyone may have left an explorer.exe.
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        failed(notStarted);
        return;
    }
    QProcess explorer;
    explorer.setProgram(QString::fromWCharArray(windows, int(length)) + QStringLiteral("\\explorer.exe"));
    explorer.setNativeArguments(QStringLiteral("/select,\"%1\"").arg(QDir::toNativeSeparators(fileName)));
    if (!explorer.startDetached())
        failed(notStarted);
}

} // namespace kv717app
