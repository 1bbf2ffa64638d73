// Showing the whole image, and the settings outside the loop page: partition expanders,
// the radio channel fields and the transmitter options.

#include "app/pages/DeviceProfiles.h"
#include "app/pages/LoopsPage.h"
#include "app/shell/Form1.h"
#include "app/widgets/SpinButtons.h"

#include "model/DeviceCatalogue.h"
#include "model/ImageFields.h"
#include "model/ImageLayout.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>

namespace L = kv717::layout;

namespace {

/// Stores one option choice: the option flags with that choice's bit alone changed.
template <auto With>
void StoreOption(kv717::ProgramState &state, bool on)
{
    quint8 &flags = state.Image(L::OptionFlags);
    flags = (kv717::OptionFlagsByte{flags}.*With)(on);
}

/// Puts text into a field only when it differs, so the caret stays where the user types.
void ShowText(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

} // namespace

void TForm1::RefreshControls()
{
    const kv717::DeviceModel *model = m_state.Model();
    if (!model)
        return;

    switch (model->expanders) {
    case kv717::ExpanderRole::Partition:
        ShowExpanderMask();
        break;
    case kv717::ExpanderRole::Zone:  // on the loop page
    case kv717::ExpanderRole::Carried:
    case kv717::ExpanderRole::None:
        break;
    }
    // The loop page shows its zone switch, rows and delays by the model's loop set.
    PageShlf->Refresh();
    switch (model->loops) {
    case kv717::LoopSet::Panel8:
        ShowRadioFigures();
        break;
    case kv717::LoopSet::Q2Pair:
    case kv717::LoopSet::None:
        break;
    }
    switch (model->family) {
    case kv717::Family::EightLoop:
        break;
    case kv717::Family::Transmitter:
        ShowTransmitterOptions();
        break;
    }
    RefreshObjectPage();
}

void TForm1::ShowExpanderMask()
{
    const auto mask = kv717::ExpanderMaskByte::Read(m_state.ConfigImage());
    for (int n = 1; n <= L::Expanders; ++n) {
        auto *box = Series<QCheckBox>("ExpBox", n);
        const QSignalBlocker silent(box);
        box->setChecked(mask.IsOn(n));
    }
}

void TForm1::ShowTransmitterOptions()
{
    ShowRadioFigures();
    const kv717::OptionFlagsByte options{m_state.Image(L::OptionFlags)};
    (options.PowLevelOne() ? Active1Butt : Active0Butt)->setChecked(true);
    const bool slow = options.SlowCheck();
    (slow ? SlowRCheck : QuickRCheck)->setChecked(true);
    RadioCheckBox->setEnabled(!slow);
    RadioCheckSpin->setEnabled(!slow);
}

void TForm1::ShowRadioFigures()
{
    ShowSpinPosition(RadioCheckSpin, kv717::RadioCheckPeriod::Read(m_state.ConfigImage()));
    ShowSpinPosition(AlarmTxQuantSpin, m_state.Image(L::AlarmTxCount));
    ShowSpinPosition(ChangeTxQuantSpin, m_state.Image(L::ChangeTxCount));
}

void TForm1::ShowSpinPosition(kv717app::SpinButtons *spin, int value)
{
    // The field's change rule stores the shown position back; a text that is already
    // there raises no change, so the rule is run here for it.
    const QString before = spin->field()->text();
    spin->setPosition(value);
    if (spin->field()->text() == before)
        emit spin->field()->textChanged(before);
}

void TForm1::ExpZH8OnOff(QCheckBox *sender)
{
    const int number = sender->property("tag").toInt();
    if (number < 1 || number > L::Expanders)
        return;
    SetExpanderBit(number, sender->isChecked());
}

void TForm1::SetExpanderBit(int number, bool on)
{
    const auto mask = kv717::ExpanderMaskByte::Read(m_state.ConfigImage());
    kv717::ExpanderMaskByte::Write(m_state.ConfigImage(), mask.With(number, on));
}

void TForm1::RadioCheckBoxChange()
{
    bool ok = false;
    int period = RadioCheckBox->text().toInt(&ok, 10);
    if (!ok)
        period = kv717::RadioCheckPeriod::Read(kv717app::FactoryImageOf(m_state.Model()));
    period = std::min(period, L::RadioCheckPeriodMax);
    ShowText(RadioCheckBox, QString::number(period));
    // No lower limit while typing; a negative period keeps its low byte until the field is left.
    kv717::RadioCheckPeriod::Write(m_state.ConfigImage(), period);
}

void TForm1::RadioCheckBoxExit()
{
    if (RadioCheckBox->text().toInt() < L::RadioCheckPeriodMin) {
        ShowText(RadioCheckBox, QString::number(L::RadioCheckPeriodMin));
        RadioCheckBoxChange();
    }
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == RadioCheckBox && event->type() == QEvent::FocusOut)
        RadioCheckBoxExit();
    return QMainWindow::eventFilter(watched, event);
}

// A text that is no number falls back to the model's factory figure.
void TForm1::AlarmTxQuantChange()
{
    TxCountChange(AlarmTxQuant, L::AlarmTxCount, kv717app::FactoryImageOf(m_state.Model())[L::AlarmTxCount]);
}

void TForm1::ChangeTxQuantChange()
{
    TxCountChange(ChangeTxQuant, L::ChangeTxCount, kv717app::FactoryImageOf(m_state.Model())[L::ChangeTxCount]);
}

void TForm1::TxCountChange(QLineEdit *field, int offset, int fallback)
{
    bool ok = false;
    int count = field->text().toInt(&ok, 10);
    if (!ok)
        count = fallback;
    // Zero and negative counts become the least count the device takes.
    count = std::clamp(count, L::TxCountMin, L::TxCountMax);
    ShowText(field, QString::number(count));
    m_state.Image(offset) = quint8(count);
}

void TForm1::Active0ButtClick() { StoreOption<&kv717::OptionFlagsByte::WithPowLevelOne>(m_state, false); }

void TForm1::Active1ButtClick() { StoreOption<&kv717::OptionFlagsByte::WithPowLevelOne>(m_state, true); }

void TForm1::QuickRCheckClick()
{
    SetChannelPeriodEnabled(true);
    StoreOption<&kv717::OptionFlagsByte::WithSlowCheck>(m_state, false);
}

void TForm1::SlowRCheckClick()
{
    SetChannelPeriodEnabled(false);
    StoreOption<&kv717::OptionFlagsByte::WithSlowCheck>(m_state, true);
}

void TForm1::SetChannelPeriodEnabled(bool enabled)
{
    for (QWidget *control : {static_cast<QWidget *>(Label10), static_cast<QWidget *>(Label9),
                             static_cast<QWidget *>(RadioCheckBox), static_cast<QWidget *>(RadioCheckSpin)})
        control->setEnabled(enabled);
}
