#pragma once

#include <QList>

class QDialog;
class QDialogButtonBox;
class QPushButton;

namespace kv717app {

/// The row of a list window's buttons: its actions, then "Закрыть", which rejects the
/// dialog. None is a default button: Return belongs to the list, which opens its row.
QDialogButtonBox *ActionButtons(const QList<QPushButton *> &actions, QDialog *dialog);

} // namespace kv717app
