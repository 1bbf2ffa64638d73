#include "app/MessageBox.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace kv717app {
namespace {

/// Room the title bar keeps beside the caption: the window menu and close buttons, margins.
constexpr int TitleBarButtonsWidth = 120;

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
    box.setInformativeText(message.detail);
    // Before the spacer below: setting details lays the box out anew.
    if (!message.detailedText.isEmpty())
        box.setDetailedText(message.detailedText);
    // The box is as wide as its text; a longer caption would be cut in the title bar.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        const int captionWidth = box.fontMetrics().horizontalAdvance(message.caption) + TitleBarButtonsWidth;
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    box.exec();
}

void SetMessageHook(MessageHook hook) { Hook() = std::move(hook); }

namespace {

QuestionHook &AskHook()
{
    static QuestionHook hook;
    return hook;
}

} // namespace

int Ask(QWidget *parent, const kv717::UserMessage &message, const QStringList &buttons)
{
    if (AskHook())
        return AskHook()(message, buttons);
    QString text = message.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(Icon(message.icon), message.caption, text, QMessageBox::NoButton, parent);
    box.setInformativeText(message.detail);
    QList<QAbstractButton *> added;
    for (qsizetype i = 0; i < buttons.size(); ++i)
        added << box.addButton(buttons[i], i + 1 == buttons.size() ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    box.setDefaultButton(qobject_cast<QPushButton *>(added.back()));
    box.setEscapeButton(added.back());
    box.exec();
    const qsizetype chosen = added.indexOf(box.clickedButton());
    return chosen < 0 ? int(buttons.size()) - 1 : int(chosen);
}

void SetQuestionHook(QuestionHook hook) { AskHook() = std::move(hook); }

} // namespace kv717app
