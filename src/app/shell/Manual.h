#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace kv717app {

/// Where the installer's manual may be, best first: beside the installed program's
/// other documents (PREFIX/share/doc/progkv717), then where a build writes it.
QStringList ManualPlaces();

/// Opens the manual in the desktop's viewer. When it is not there or no viewer can
/// start, a box says where it is (or was looked for) and what to do.
void OpenManual(QWidget *parent);

} // namespace kv717app
