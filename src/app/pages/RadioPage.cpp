/*
 * Shows and edits the radio channel's check speed, check period and two transmission counts. Each
 * figure is a text field with spin buttons, and the field's change handler is the one route into
 * the image: it parses the text, corrects it, shows the corrected number and stores it. Values
 * loaded from the image take the same route through ShowSpinPosition. The two speed buttons store
 * their own captions and enable or disable the period controls.
 */
#include "app/pages/RadioPage.h"

#include "app/pages/DeviceProfiles.h"
#include "app/widgets/DesignPlace.h"
#include "app/widgets/SpinButtons.h"

#include "model/DeviceCatalogue.h"
#include "model/ImageFields.h"
#include "model/ImageLayout.h"
#include "model/ImageSettings.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>

namespace L = kv717::layout;
namespace words = kv717::settingwords;

namespace kv717app {
namespace {

/// Puts text into a field only when it differs, so the caret stays where the user types.
void ShowText(QLineEdit *field, const QString &text)
{
    // The check also ends the recursion in the change handlers: setting a corrected text runs the
    // handler again, which then finds its own number and stops.
    if (field->text() != text)
        field->setText(text);
}

/// Runs a handler when the button becomes the selected one.
template <class Handler>
void OnSelected(QRadioButton *button, RadioPage *page, Handler handler)
{
    // The signal comes from both buttons when the choice moves; the one being released is ignored.
    // Selecting a button from code runs the handler as well.
    QObject::connect(button, &QRadioButton::toggled, page, [page, handler](bool checked) {
        if (checked)
            (page->*handler)();
    });
}

} // namespace

RadioPage::RadioPage(kv717::ProgramState &state, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_alarmCount(words::RadioPlace, words::AlarmTxCount),
      m_changeCount(words::RadioPlace, words::ChangeTxCount),
      m_checkSpeed(words::RadioPlace, words::CheckSpeed)
{
    setObjectName(QStringLiteral("PageRadio"));

    RadioCheckGroup = MakeGroup(this, "RadioCheckGroup", "Контроль канала связи", 72, 48, 145, 65);
    // The captions double as stored values: the click handlers pass them to the setting and
    // ShowCheckSpeed compares with them, so rewording one here alone would break both.
    QuickRCheck = Place(new QRadioButton(QStringLiteral("Быстрый"), RadioCheckGroup), QStringLiteral("QuickRCheck"), 16, 16, 113, 17);
    SlowRCheck = Place(new QRadioButton(QStringLiteral("Медленный"), RadioCheckGroup), QStringLiteral("SlowRCheck"), 16, 40, 113, 17);

    Label9 = MakeLabel(this, "Label9", "Период контроля", 291, 45, RadioFiguresFlag);
    Label10 = MakeLabel(this, "Label10", "канала, сек", 291, 61, RadioFiguresFlag);
    MakeLabel(this, "Label11", "Число посылок", 291, 96, RadioFiguresFlag);
    MakeLabel(this, "Label12", "по тревоге", 291, 112, RadioFiguresFlag);
    MakeLabel(this, "Label13", "Число посылок", 291, 143, RadioFiguresFlag);
    MakeLabel(this, "Label14", "по изменению", 291, 159, RadioFiguresFlag);

    const auto field = [this](const char *name, int top, int value, int maxLength) {
        auto *edit = Place(new QLineEdit(QString::number(value), this), QString::fromLatin1(name), 384, top, 33, 25,
                           RadioFiguresFlag);
        // Zero leaves the line edit's default length limit in place.
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        return edit;
    };
    const auto spin = [this](QLineEdit *edit, const char *name, int minimum, int maximum, int position) {
        auto *buttons = new SpinButtons(edit, minimum, maximum, position, this);
        buttons->setObjectName(QString::fromLatin1(name));
        buttons->setProperty("tag", int(RadioFiguresFlag));
        return buttons;
    };
    const kv717::DeviceModel &model = ShownModel();
    // The controls start with factory figures; the state's own image is shown later by
    // ShowRadioFigures.
    const quint8 *factory = FactoryImageOf(&model);
    const int period = kv717::RadioCheckPeriod::Read(factory);
    const int alarm = m_alarmCount.Number(model, factory);
    const int change = m_changeCount.Number(model, factory);
    RadioCheckBox = field("RadioCheckBox", 48, period, 3);
    RadioCheckSpin = spin(RadioCheckBox, "RadioCheckSpin", L::RadioCheckPeriodMin, L::RadioCheckPeriodMax, period);
    AlarmTxQuant = field("AlarmTxQuant", 99, alarm, 2);
    AlarmTxQuantSpin = spin(AlarmTxQuant, "AlarmTxQuantSpin", L::TxCountMin, L::TxCountMax, alarm);
    ChangeTxQuant = field("ChangeTxQuant", 149, change, 0);
    ChangeTxQuantSpin = spin(ChangeTxQuant, "ChangeTxQuantSpin", L::TxCountMin, L::TxCountMax, change);

    // Connected only after all fields and spin buttons exist, so nothing done while making them
    // reaches the image.
    connect(RadioCheckBox, &QLineEdit::textChanged, this, &RadioPage::RadioCheckBoxChange);
    RadioCheckBox->installEventFilter(this);
    connect(AlarmTxQuant, &QLineEdit::textChanged, this, &RadioPage::AlarmTxQuantChange);
    connect(ChangeTxQuant, &QLineEdit::textChanged, this, &RadioPage::ChangeTxQuantChange);
    OnSelected(QuickRCheck, this, &RadioPage::QuickRCheckClick);
    OnSelected(SlowRCheck, this, &RadioPage::SlowRCheckClick);
}

const kv717::DeviceModel &RadioPage::ShownModel() const
{
    const kv717::DeviceModel *model = m_state.Model();
    // Without a chosen model the first one in the catalogue stands in, so the catalogue must not
    // be empty.
    return model ? *model : kv717::DeviceCatalogue().front();
}

void RadioPage::ShowRadioFigures()
{
    ShowSpinPosition(RadioCheckSpin, kv717::RadioCheckPeriod::Read(m_state.ConfigImage()));
    ShowSpinPosition(AlarmTxQuantSpin, m_alarmCount.Number(m_state));
    ShowSpinPosition(ChangeTxQuantSpin, m_changeCount.Number(m_state));
}

void RadioPage::ShowSpinPosition(SpinButtons *spin, int value)
{
    // The field's change rule stores the shown position back; a text that is already
    // there raises no change, so the rule is run here for it.
    const QString before = spin->field()->text();
    spin->setPosition(value);
    if (spin->field()->text() == before)
        emit spin->field()->textChanged(before);
}

void RadioPage::ShowCheckSpeed()
{
    // The buttons' captions are the describer's words for the two speeds.
    const bool slow = m_checkSpeed.Value(m_state) == SlowRCheck->text();
    (slow ? SlowRCheck : QuickRCheck)->setChecked(true);
    // Set directly because checking a button that is already checked raises no signal, and the
    // click handler would then not run.
    RadioCheckBox->setEnabled(!slow);
    RadioCheckSpin->setEnabled(!slow);
}

void RadioPage::ShowCheckGroup() { RadioCheckGroup->show(); }

void RadioPage::RadioCheckBoxChange()
{
    bool ok = false;
    int period = RadioCheckBox->text().toInt(&ok, 10);
    // An empty or unreadable text brings back the factory period at once, even in the middle of
    // typing.
    if (!ok)
        period = kv717::RadioCheckPeriod::Read(FactoryImageOf(m_state.Model()));
    period = std::min(period, L::RadioCheckPeriodMax);
    // The number is written in its plain form, so "007" becomes "7".
    ShowText(RadioCheckBox, QString::number(period));
    // No lower limit while typing; a negative period keeps its low byte until the field is left.
    kv717::RadioCheckPeriod::Write(m_state.ConfigImage(), period);
}

void RadioPage::RadioCheckBoxExit()
{
    // Text that is no number counts as 0 here. The lower limit waits until the field is left
    // because the first digit of a valid period may itself be below it.
    if (RadioCheckBox->text().toInt() < L::RadioCheckPeriodMin) {
        ShowText(RadioCheckBox, QString::number(L::RadioCheckPeriodMin));
        RadioCheckBoxChange();
    }
}

bool RadioPage::eventFilter(QObject *watched, QEvent *event)
{
    // Focus loss is noticed through the filter installed in the constructor; the event then goes
    // on to the field.
    if (watched == RadioCheckBox && event->type() == QEvent::FocusOut)
        RadioCheckBoxExit();
    return QWidget::eventFilter(watched, event);
}

void RadioPage::AlarmTxQuantChange() { TxCountChange(AlarmTxQuant, m_alarmCount); }

void RadioPage::ChangeTxQuantChange() { TxCountChange(ChangeTxQuant, m_changeCount); }

// Shared by both counts. Unlike the period, a count is held to both limits on each keystroke, and
// a cleared field immediately shows the factory count.
void RadioPage::TxCountChange(QLineEdit *field, const DescribedSetting &count)
{
    bool ok = false;
    int value = field->text().toInt(&ok, 10);
    if (!ok)
        value = count.Number(ShownModel(), FactoryImageOf(m_state.Model()));
    // Zero and negative counts become the least count the device takes.
    value = std::clamp(value, L::TxCountMin, L::TxCountMax);
    ShowText(field, QString::number(value));
    count.Set(m_state, QString::number(value));
}

void RadioPage::QuickRCheckClick()
{
    SetChannelPeriodEnabled(true);
    m_checkSpeed.Set(m_state, QuickRCheck->text());
}

void RadioPage::SlowRCheckClick()
{
    SetChannelPeriodEnabled(false);
    m_checkSpeed.Set(m_state, SlowRCheck->text());
}

void RadioPage::SetChannelPeriodEnabled(bool enabled)
{
    // The casts give the list a single pointer type, without which it could not be deduced.
    for (QWidget *control : {static_cast<QWidget *>(Label10), static_cast<QWidget *>(Label9),
                             static_cast<QWidget *>(RadioCheckBox), static_cast<QWidget *>(RadioCheckSpin)})
        control->setEnabled(enabled);
}

} // namespace kv717app
