#pragma once

// The desktop's own ways of showing files, one file per system.

#include "app/desktop/DesktopOpen.h"

namespace kv717app {

/// Opens the file in the viewer the desktop has for its type.
void SystemOpen(const QString &fileName, QObject *owner, DesktopOpenFailed failed);

/// Shows the folder holding the file, the file chosen where the file manager can be asked to.
void SystemShowInFolder(const QString &fileName, QObject *owner, DesktopOpenFailed failed);

} // namespace kv717app
