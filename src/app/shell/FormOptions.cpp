// Showing the whole image, and the settings outside the loop rows: zone expanders and
// delays here, the radio, inputs and partitions pages through their own Show.

#include "app/pages/DeviceProfiles.h"
#include "app/shell/Form1.h"

#include "model/BitOps.h"
#include "model/DeviceCatalogue.h"
#include "model/EventCatalogue.h"
#include "model/ImageFields.h"
#include "model/ImageLayout.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>

namespace L = kv717::layout;

void TForm1::RefreshControls()
{
    const kv717::DeviceModel *model = m_state.Model();
    if (!model)
        return;

    switch (model->expanders) {
    case kv717::ExpanderRole::Zone:
        ShowExpanderMask(true);
        break;
    case kv717::ExpanderRole::Partition:
        PageRazd->Show();
        break;
    case kv717::ExpanderRole::Carried:
    case kv717::ExpanderRole::None:
        break;
    }
    switch (model->loops) {
    case kv717::LoopSet::Panel8:
        ShowPanelLoopsAndDelays();
        break;
    case kv717::LoopSet::Q2Pair:
        ShowPairLoops();
        break;
    case kv717::LoopSet::None:
        break;
    }
    switch (model->family) {
    case kv717::Family::EightLoop:
        break;
    case kv717::Family::Transmitter:
        PageRadio->ShowRadioFigures();
        PageRadio->ShowCheckSpeed();
        PageInput2->Show();
        break;
    }
    RefreshObjectPage();
}

void TForm1::ShowExpanderMask(bool zone)
{
    const quint8 mask = m_state.Image(L::ExpanderMask);
    for (int n = 1; n <= L::Expanders; ++n) {
        const bool on = kv717::BitIsSet(mask, L::ExpanderBit(n));
        auto *box = Series<QCheckBox>(zone ? "ZoneExpBox" : "ExpBox", n);
        const QSignalBlocker silent(box);
        box->setChecked(on);
        if (zone)
            Series<QRadioButton>("SwExpZone", n)->setEnabled(on);
    }
}

void TForm1::ShowPanelLoopsAndDelays()
{
    m_state.ActiveExpander = 0;
    ExtSwitch(0);
    SwPanel->setChecked(true);
    PageRadio->ShowRadioFigures();
    const kv717::Delays delays{m_state.Image(L::DelayByte)};
    const int entry = delays.EntryIndex();
    const int exit = delays.ExitIndex();
    DelayInBox->setCurrentIndex(entry < DelayInBox->count() ? entry : -1);
    DelayOutBox->setCurrentIndex(exit < DelayOutBox->count() ? exit : -1);
    SetDelayInBoxEnabled(m_state.Image(L::PanelLoopTypeOffset(1)) == L::DoorLoopType);
}

void TForm1::ShowPairLoops()
{
    m_state.ActiveExpander = 0;
    ShowZoneLabels(0);
    for (int r = L::Q2FirstPanelLoop; r <= L::PanelLoops; ++r) {
        Series<QComboBox>("ShlfEvent", r)->setEnabled(true);
        ShowFlaggedPanelRowType(r);
        ShowRowEvent(r, m_state.Image(L::PanelLoopEventOffset(r)));
    }
}

void TForm1::SetDelayInBoxEnabled(bool enabled)
{
    DelayInBox->setEnabled(enabled);
    QPalette palette = DelayInBox->palette();
    const QColor background = QApplication::palette().color(enabled ? QPalette::Base : QPalette::Window);
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Button, background);
    DelayInBox->setPalette(palette);
}

void TForm1::ExpOnOff(QCheckBox *sender)
{
    const int number = sender->property("tag").toInt();
    const bool on = sender->isChecked();
    ExpToggle(number, on);
    auto *view = Series<QRadioButton>("SwExpZone", number);
    if (on && view)
        view->setChecked(true);
}

void TForm1::ExpToggle(int number, bool on)
{
    if (number < 1 || number > L::Expanders)
        return;
    SetExpanderBit(number, on);
    RefreshControls();
}

void TForm1::SwExpClick(QRadioButton *sender)
{
    m_state.ActiveExpander = sender->property("tag").toInt();
    ExtSwitch(m_state.ActiveExpander);
}

void TForm1::SetExpanderBit(int number, bool on)
{
    quint8 &mask = m_state.Image(L::ExpanderMask);
    if (on)
        kv717::SetBit(mask, L::ExpanderBit(number));
    else
        kv717::ClearBit(mask, L::ExpanderBit(number));
}

void TForm1::DelayInBoxChange()
{
    const int value = DelayInBox->currentText().toInt();
    quint8 &delays = m_state.Image(L::DelayByte);
    delays = kv717::Delays{delays}.WithEntryIndex(value / L::EntryDelayStepSeconds);
}

void TForm1::DelayOutBoxChange()
{
    const int value = DelayOutBox->currentText().toInt();
    quint8 &delays = m_state.Image(L::DelayByte);
    delays = kv717::Delays{delays}.WithExitIndex(value / L::ExitDelayStepSeconds);
}
