#pragma once

// The "Шлейфы" page: the zone expander switch, the loop rows of the panel or of a zone
// expander, and the entry and exit delays. Every choice goes into the image at once,
// through the field decoders of model/ImageFields.h; which rows a model shows, where
// and with which types comes from its loop set's row table (DeviceProfiles.h).

#include "model/DeviceCatalogue.h"
#include "model/ProgramState.h"

#include <QWidget>

#include <array>
#include <span>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;

namespace kv717app {

struct LoopRowPlace;

/// Fills a loop-type box with item list variant 1 to 4; other variants leave it as it is.
void TypeBoxItemsSet(QComboBox *box, int variant);

/// Selects the item of loop type code in a type box (codes above 7 as "alarm");
/// no selection when the box does not offer that type.
void SetShlfTypeBox(QComboBox *box, int code);

class LoopsPage : public QWidget {
    Q_OBJECT
public:
    /// Builds the page's controls with their design names, places and tags; the parent
    /// gives them the window's font.
    LoopsPage(kv717::ProgramState &state, QWidget *parent);

    /// Shapes the page for a model: the zone switch, and for a model with loops its rows,
    /// their labels and the delays. A model without loops leaves the rest as it is.
    void Shape(const kv717::DeviceModel &model);

    /// Shows the image of the state's model: the zone expanders switched on, the panel's
    /// rows and the delays.
    void Refresh();

    /// Fills the loop rows from the image for view 0 (the panel) or 1 to 8 (a zone expander).
    void ExtSwitch(int view);

    /// Switches zone expander number (1 to 8) on or off in the expander mask, nothing else;
    /// false for another number.
    bool StoreExpander(int number, bool on);

    /// The row's type and event boxes name their zone in their tool tips, above their text.
    void ShowLoopRowToolTips();

signals:
    /// The user switched a zone expander on or off: the window shows the image afresh.
    void expanderSwitched(int number, bool on);
    /// A type or event choice has been stored.
    void loopEdited();

private:
    void BuildZoneSwitch();
    void BuildLoopRows();
    void BuildDelays();
    void ConnectHandlers();

    /// The rows of the state's model in the panel view.
    std::span<const LoopRowPlace> PanelRows() const;
    kv717::LoopArrangement Arrangement() const;
    void ShowExpanderSwitches();
    void ShowDelays();
    void ShowPanelView();
    void ShowExpanderView(int view);
    /// Type box and reset box of a panel row whose type byte carries the reset flag.
    void ShowFlaggedPanelRowType(int r);
    /// Selects an event code in row r's event box; no selection for a code without a text.
    void ShowRowEvent(int r, quint8 code);
    void ShowZoneLabels(int view);
    void RefreshEventByType(int view);
    /// The zone of loop row r in the view shown; 0 for a row that shows no zone.
    int ZoneOfLoopRow(int r) const;
    void ShowLoopRowToolTip(int r);
    void SetDelayInBoxEnabled(bool enabled);

    void TypeChange(int r);
    void ExpEventChange(int r);
    void ExpFireResetChange(int r);
    void ExpOnOff(QCheckBox *sender);
    void SwExpClick(QRadioButton *sender);
    void DelayInBoxChange();
    void DelayOutBoxChange();

    kv717::ProgramState &m_state;

    QGroupBox *ZonesShlfSwitch = nullptr;
    QLabel *m_noExpanders = nullptr;
    QRadioButton *SwPanel = nullptr;
    QComboBox *DelayInBox = nullptr;
    QComboBox *DelayOutBox = nullptr;
    // By row number, the labels by position, the switches by expander number; 0 unused.
    template <class T>
    using Rows = std::array<T *, kv717::layout::PanelLoops + 1>;
    template <class T>
    using Switches = std::array<T *, kv717::layout::Expanders + 1>;
    Rows<QComboBox> m_type{};
    Rows<QComboBox> m_event{};
    Rows<QCheckBox> m_reset{};
    Rows<QLabel> m_rowName{};
    Rows<QLabel> m_zone{};
    Switches<QRadioButton> m_view{};
    Switches<QCheckBox> m_onOff{};
    std::array<QWidget *, 5> m_delayControls{};
};

} // namespace kv717app
