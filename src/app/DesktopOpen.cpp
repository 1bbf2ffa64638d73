#include "app/DesktopOpen.h"

#include <QDesktopServices>
#include <QUrl>

namespace kv717app {
namespace {

DesktopOpenHook &Hook()
{
    static DesktopOpenHook hook;
    return hook;
}

} // namespace

void OpenWithDesktop(const QString &fileName)
{
    if (Hook()) {
        Hook()(fileName);
        return;
    }
    // A desktop without a viewer for text files is no error of the program's.
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

void SetDesktopOpenHook(DesktopOpenHook hook) { Hook() = std::move(hook); }

} // namespace kv717app
