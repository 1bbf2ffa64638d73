#pragma once

#include <QString>

#include <functional>

namespace kv717app {

/// Receives the files the program asks the desktop to open while installed (tests see them this way).
using DesktopOpenHook = std::function<void(const QString &fileName)>;

/// Asks the desktop to open a file in the viewer it has for the file's type, or hands the
/// file to the installed hook. Whether a viewer could be started is not reported.
void OpenWithDesktop(const QString &fileName);

/// Installs a hook that replaces the desktop; an empty hook restores it.
void SetDesktopOpenHook(DesktopOpenHook hook);

} // namespace kv717app
