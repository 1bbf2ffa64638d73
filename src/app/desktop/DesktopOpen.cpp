/*
 * Routes requests to open a file or show its folder either to an installed hook or to the system
 * functions. A hook's answer is final, even when it reports a failure.
 */
#include "app/desktop/DesktopOpen.h"

#include "app/desktop/SystemDesktop.h"

#include <QFileInfo>

namespace kv717app {
namespace {

DesktopOpenHook &Hook()
{
    static DesktopOpenHook hook;
    return hook;
}

/// Hands the file to the hook when one is installed; true when it took it.
bool Hooked(const QString &fileName, const DesktopOpenFailed &failed)
{
    if (!Hook())
        return false;
    const QString reason = Hook()(fileName);
    // A hook's failure is reported at once, before the caller gets control back, so failed must
    // hold a callable.
    if (!reason.isEmpty())
        failed(reason);
    return true;
}

} // namespace

void OpenWithDesktop(const QString &fileName, QObject *owner, DesktopOpenFailed failed)
{
    // Hooked only borrows failed; it is moved away once no hook has used it.
    if (!Hooked(fileName, failed))
        SystemOpen(fileName, owner, std::move(failed));
}

void ShowInFolder(const QString &fileName, QObject *owner, DesktopOpenFailed failed)
{
    if (!Hooked(QFileInfo(fileName).absolutePath(), failed))
        SystemShowInFolder(fileName, owner, std::move(failed));
}

void SetDesktopOpenHook(DesktopOpenHook hook) { Hook() = std::move(hook); }

} // namespace kv717app
