// The loop rows: showing a view of the panel or a zone expander, and storing every
// choice of type, event and power reset in the image at once.

#include "app/pages/DeviceProfiles.h"
#include "app/shell/Form1.h"

#include "model/EventCatalogue.h"
#include "model/ImageFields.h"
#include "model/ImageLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace L = kv717::layout;

namespace {

/// The row number at the end of a row control's name.
int RowOf(const QObject *sender) { return sender->objectName().right(1).toInt(); }

} // namespace

void TForm1::ExtSwitch(int view)
{
    if (view < 0 || view > L::Expanders)
        return;
    if (view == 0) {
        for (int r = 1; r < L::FirstResetPanelLoop; ++r)
            Series<QCheckBox>("CheckBoxFire", r)->hide();
        TypeBoxItemsSet(Series<QComboBox>("FShlfType", 1), kv717app::AllTypesList);
        for (int r = 2; r <= L::PanelLoops; ++r)
            TypeBoxItemsSet(Series<QComboBox>("FShlfType", r), kv717app::PanelTypesList);
        for (int r = 1; r <= L::PanelLoops; ++r) {
            if (r < L::FirstResetPanelLoop)
                SetShlfTypeBox(Series<QComboBox>("FShlfType", r),
                               kv717::LoopTypeByte{m_state.Image(L::PanelLoopTypeOffset(r))}.WindowPanelType());
            else
                ShowFlaggedPanelRowType(r);
            ShowRowEvent(r, m_state.Image(L::PanelLoopEventOffset(r)));
        }
    } else {
        for (int r = 1; r <= L::LoopsPerExpander; ++r)
            TypeBoxItemsSet(Series<QComboBox>("FShlfType", r), kv717app::ExpanderTypesList);
        for (int r = 1; r <= L::LoopsPerExpander; ++r) {
            const kv717::LoopTypeByte type{m_state.Image(L::ExpanderLoopTypeOffset(view, r))};
            const int index = type.WindowExpanderTypeIndex();
            auto *typeBox = Series<QComboBox>("FShlfType", r);
            typeBox->setCurrentIndex(index < typeBox->count() ? index : -1);
            ShowRowEvent(r, m_state.Image(L::ExpanderLoopEventOffset(view, r)));
            auto *reset = Series<QCheckBox>("CheckBoxFire", r);
            reset->setEnabled(index == L::FireLoopType);
            reset->setChecked(type.FireReset());
            reset->show();
        }
    }
    RefreshEventByType();
    ShowZoneLabels(view);
}

void TForm1::ShowFlaggedPanelRowType(int r)
{
    const kv717::LoopTypeByte type{m_state.Image(L::PanelLoopTypeOffset(r))};
    const int code = type.WindowFlaggedPanelType();
    SetShlfTypeBox(Series<QComboBox>("FShlfType", r), code);
    auto *reset = Series<QCheckBox>("CheckBoxFire", r);
    reset->setEnabled(code == L::FireLoopType);
    reset->setChecked(type.FireReset());
}

void TForm1::ShowRowEvent(int r, quint8 code)
{
    const int position = kv717::EventPosOf(code);
    Series<QComboBox>("ShlfEvent", r)->setCurrentIndex(kv717::IsCataloguePosition(position) ? position - 1 : -1);
}

void TForm1::ShowZoneLabels(int view)
{
    for (int r = 1; r <= L::PanelLoops; ++r)
        Series<QLabel>("ZonaLabel", r)->setText(QStringLiteral("%1").arg(L::ZoneNumber(view, r), 2, 10, QLatin1Char('0')));
}

void TForm1::RefreshEventByType()
{
    // An empty type box (a type the list does not offer) is no "off": its event stays usable.
    for (int r = 1; r <= L::PanelLoops; ++r) {
        const int shown = kv717::ShlfTypeByName(Series<QComboBox>("FShlfType", r)->currentText());
        Series<QComboBox>("ShlfEvent", r)->setEnabled(kv717::ShowsEvent(shown));
    }
}

void TForm1::TypeChange(QComboBox *sender)
{
    const int r = RowOf(sender);
    const int type = kv717::ShlfTypeByName(sender->currentText());
    if (type < 0)
        return;
    const int view = m_state.ActiveExpander;

    auto *event = Series<QComboBox>("ShlfEvent", r);
    event->setEnabled(kv717::ShowsEvent(type));
    if (kv717::ShowsEvent(type)) {
        event->setCurrentIndex(kv717::DefaultEventPos(type) - 1);
        ExpEventChange(event);
    }

    const bool fire = type == L::FireLoopType;
    auto *reset = Series<QCheckBox>("CheckBoxFire", r);
    reset->setEnabled(fire);
    reset->setChecked(fire);
    const bool flag = fire && (view != 0 || r >= L::FirstResetPanelLoop);

    if (r == 1 && view == 0)
        SetDelayInBoxEnabled(type == L::DoorLoopType);

    m_state.Image(L::LoopTypeOffset(view, r)) = kv717::LoopTypeByte::Encode(type, flag);
}

void TForm1::ExpEventChange(QComboBox *sender)
{
    const int r = RowOf(sender);
    m_state.Image(L::LoopEventOffset(m_state.ActiveExpander, r)) = kv717::EventCodeAt(sender->currentIndex() + 1);
}

void TForm1::ExpFireResetChange(QCheckBox *sender)
{
    const int r = RowOf(sender);
    const int view = m_state.ActiveExpander;
    if (view == 0 && r < L::FirstResetPanelLoop)
        return;
    quint8 &type = m_state.Image(L::LoopTypeOffset(view, r));
    type = kv717::LoopTypeByte{type}.WithFireReset(sender->isChecked());
}
