#include "app/MessageBox.h"

#include <QMessageBox>

namespace kv717app {
namespace {

MessageHook &Hook()
{
    static MessageHook hook;
    return hook;
}

QMessageBox::Icon Icon(kv717::MessageIcon icon)
{
    switch (icon) {
    case kv717::MessageIcon::Error:
        return QMessageBox::Critical;
    case kv717::MessageIcon::Warning:
        return QMessageBox::Warning;
    case kv717::MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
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
    QMessageBox box(Icon(message.icon), message.caption, text, QMessageBox::Ok, parent);
    box.setInformativeText(message.details);
    box.exec();
}

void SetMessageHook(MessageHook hook) { Hook() = std::move(hook); }

} // namespace kv717app
