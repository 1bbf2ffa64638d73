/*
 * Shows the level of the POW input as two radio buttons and writes the chosen one into the image
 * at once. The captions serve as the values: Show compares the stored text with one and the
 * handlers store them, so rewording a caption changes what is written.
 */
#include "app/pages/InputsPage.h"

#include "app/widgets/DesignPlace.h"

#include "model/ImageSettings.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace kv717app {

InputsPage::InputsPage(kv717::ProgramState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_powLevel(kv717::settingwords::InputsPlace, kv717::settingwords::PowLevel)
{
    setObjectName(QStringLiteral("PageInput2"));

    QGroupBox *group = MakeGroup(this, "ActiveLeveGroup", "Уровень входа POW", 48, 45, 145, 68);
    // The note is as wide as its group; a condensed face keeps it whole.
    QLabel *note = MakeLabel(group, "Label20", "(при наличии сети 220 В)", 4, 20);
    QFont condensed = note->font();
    condensed.setPixelSize(DialogFontPixels);
    condensed.setStretch(QFont::Condensed);
    note->setFont(condensed);
    note->adjustSize();
    Active0Butt = Place(new QRadioButton(QStringLiteral("'0'"), group), QStringLiteral("Active0Butt"), 16, 40, 49, 17);
    Active1Butt = Place(new QRadioButton(QStringLiteral("'1'"), group), QStringLiteral("Active1Butt"), 88, 40, 49, 17);

    // A switch toggles both buttons; the check lets the newly chosen one write and the released
    // one stay silent.
    connect(Active0Butt, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            Active0ButtClick();
    });
    connect(Active1Butt, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            Active1ButtClick();
    });
}

// A value other than '1', an empty one included, selects '0'. Checking a button here can run its
// handler as a user's click does.
void InputsPage::Show()
{
    // The buttons' captions are the describer's words for the two levels.
    (m_powLevel.Value(m_state) == Active1Butt->text() ? Active1Butt : Active0Butt)->setChecked(true);
}

void InputsPage::Active0ButtClick() { m_powLevel.Set(m_state, Active0Butt->text()); }

void InputsPage::Active1ButtClick() { m_powLevel.Set(m_state, Active1Butt->text()); }

} // namespace kv717app
