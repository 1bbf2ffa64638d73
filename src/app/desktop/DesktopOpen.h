#pragma once

#include <QString>

#include <functional>

class QObject;

namespace kv717app {

/// Told why the desktop could not show a file.
using DesktopOpenFailed = std::function<void(const QString &reason)>;

/// Receives the files the program asks the desktop to open while installed (tests see
/// them this way); it returns why the file could not be shown, or an empty text.
using DesktopOpenHook = std::function<QString(const QString &fileName)>;

/// Asks the desktop to open a file in the viewer it has for the file's type, or hands
/// the file to the installed hook. When no viewer can be started (no desktop session,
/// no opener, no program for the type), failed is called, perhaps later from the event
/// loop, as long as owner lives.
void OpenWithDesktop(const QString &fileName, QObject *owner, DesktopOpenFailed failed);

/// Shows the folder holding fileName in the file manager, the file chosen where the
/// file manager can be asked to (Explorer). The hook, when installed, is given the folder.
void ShowInFolder(const QString &fileName, QObject *owner, DesktopOpenFailed failed);

/// Installs a hook that replaces the desktop; an empty hook restores it.
void SetDesktopOpenHook(DesktopOpenHook hook);

} // namespace kv717app
