/*
 * Puts a dialog's action buttons and a Close button into one box, which takes ownership of them.
 */
#include "app/dialogs/DialogButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace kv717app {

QDialogButtonBox *ActionButtons(const QList<QPushButton *> &actions, QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    for (QPushButton *action : actions)
        buttons->addButton(action, QDialogButtonBox::ActionRole);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Закрыть"));
    // Push buttons in a dialog are auto-default, so Return would press one unless this is turned
    // off.
    for (QAbstractButton *button : buttons->buttons())
        static_cast<QPushButton *>(button)->setAutoDefault(false);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace kv717app
