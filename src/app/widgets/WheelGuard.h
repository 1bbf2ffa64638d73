#pragma once

#include <QList>

class QComboBox;
class QWidget;

namespace kv717app {

/// Keeps the mouse wheel from editing by accident: every drop-down under root
/// reacts to the wheel only while it has the keyboard focus (and the wheel no
/// longer gives it the focus), and those listed in never react to it at all.
/// Over a drop-down that does not react the wheel does nothing.
void GuardWheel(QWidget *root, const QList<QComboBox *> &never);

} // namespace kv717app
