#pragma once

#include <QByteArray>
#include <QIcon>

namespace kv717app {

/// The program's icon, drawn as desktop/progkv717.svg shows it (a device with its
/// display and two rows of lights), so the window needs no image plugin for it.
QIcon ProgramIcon();

/// The icon as a Windows .ico file: PNG pictures of the sizes Windows picks from.
QByteArray ProgramIconFile();

} // namespace kv717app
