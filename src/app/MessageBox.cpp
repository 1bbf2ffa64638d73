#include "app/MessageBox.h"

#include <QMessageBox>

namespace kv717app {
namespace {

MessageHook &Hook()
{
    static MessageHook hook;
    return hook;
}

} // namespace

void ShowMessage(QWidget *parent, const kv717::UserMessage &message)
{
    if (Hook()) {
        Hook()(message);
        return;
    }
    // Texts keep their CR LF line breaks; the box wants plain ones.
    QString text = message.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(message.icon == kv717::MessageIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                    message.caption, text, QMessageBox::Ok, parent);
    box.setDetailedText(message.details);
    box.exec();
}

void SetMessageHook(MessageHook hook) { Hook() = std::move(hook); }

} // namespace kv717app
