#include "app/dialogs/MessageBox.h"

#include "app/widgets/ProgramIcon.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextEdit>

#include <algorithm>

namespace kv717app {
namespace {

/// Room the title bar keeps beside the caption: the window menu and close buttons, margins.
constexpr int TitleBarButtonsWidth = 120;
/// Room beside the longest line of the details: the text's own margins.
constexpr int DetailsMargin = 16;
/// The program's icon in the About box, as large as the toolkit's own box icons at most.
constexpr int ProgramIconSize = 48;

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
    case kv717::MessageIcon::Program:
        break;
    }
    return QMessageBox::NoIcon;
}

/// Makes the details pane as wide as its longest line (within the screen), so that a
/// line of "place: name: value → value" reads without scrolling sideways.
void WidenDetails(QMessageBox &box, const QString &details)
{
    auto *pane = box.findChild<QTextEdit *>();
    if (!pane)
        return;
    int widest = 0;
    for (const QString &line : details.split(QLatin1Char('\n')))
        widest = qMax(widest, pane->fontMetrics().horizontalAdvance(line));
    const int frame = 2 * pane->frameWidth() + pane->verticalScrollBar()->sizeHint().width() + DetailsMargin;
    const QScreen *screen = box.screen();
    const int limit = screen ? screen->availableGeometry().width() * 3 / 4 : widest + frame;
    pane->setMinimumWidth(qMin(widest + frame, limit));
}

/// The details a box shows on request, wide enough for their lines; none when empty.
void SetDetails(QMessageBox &box, const QString &details)
{
    if (details.isEmpty())
        return;
    box.setDetailedText(details);
    WidenDetails(box, details);
}

/// The detail as the box shows it: a line begun with CommandIndent is a command,
/// kept whole however narrow the box (the box widens for it); the rest wraps.
QString InformativeText(const QString &detail)
{
    const QLatin1String indent(kv717::CommandIndent);
    const QStringList lines = detail.split(QLatin1Char('\n'));
    if (std::none_of(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(indent); }))
        return detail;
    QString html = QStringLiteral("<qt>");
    for (const QString &line : lines) {
        const bool command = line.startsWith(indent);
        html += QStringLiteral("<p style=\"margin:0;%1\">%2</p>")
                    .arg(command ? QStringLiteral("white-space:pre") : QString(), line.toHtmlEscaped());
    }
    return html + QStringLiteral("</qt>");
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
    // The toolkit's Russian texts keep the Latin "OK".
    box.button(QMessageBox::Ok)->setText(QStringLiteral("ОК"));
    if (message.icon == kv717::MessageIcon::Program)
        box.setIconPixmap(ProgramIcon().pixmap(QSize(ProgramIconSize, ProgramIconSize), box.devicePixelRatio()));
    box.setInformativeText(InformativeText(message.detail));
    // Before the spacer below: setting details lays the box out anew.
    SetDetails(box, message.detailedText);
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
    box.setInformativeText(InformativeText(message.detail));
    SetDetails(box, message.detailedText);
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
