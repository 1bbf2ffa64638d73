#pragma once

// How each model shapes the window, derived from its catalogue traits. The controls
// carry bit flags in their "tag" property; SetDevice applies a model's profile to every
// control once.

#include "model/DeviceCatalogue.h"

namespace kv717app {

/// Flags carried in a control's "tag" property (tags 1 to 8 are expander numbers instead).
enum TagFlag : int {
    RadioFiguresFlag = 64,   ///< period and count fields of the radio page, their labels and spinners
    LoopRowsFlag = 128,      ///< loop rows 1 to 6 and the labels of rows 3 to 8
    DelayControlsFlag = 256, ///< the entry and exit delay boxes and their labels
    Row7Flag = 512,          ///< loop row 7
    Row8Flag = 1024,         ///< loop row 8
};

/// The four item lists a loop-type box can hold.
enum TypeListVariant : int {
    AllTypesList = 1,      ///< every type: panel row 1
    PanelTypesList = 2,    ///< no door loop: panel rows 2 to 8
    ExpanderTypesList = 3, ///< types 0 to 5: the rows of a zone expander
    PairTypesList = 4,     ///< the four types of the 2-loop expander
};

/// What a model does with a group of controls.
enum class Visibility { Untouched, Show, Hide };

/// Pages of the tab control in their tab order.
enum class Page { Loops, Radio, Inputs, Partitions };

/// The shape of the window for one model: what SetDevice shows, hides and moves.
/// Everything not named in a model's entry stays as it is.
struct DeviceProfile {
    bool loopsPage = false;
    bool zoneSwitch = false;       ///< the zone expander group above the loop rows
    bool radioPage = false;
    bool inputsPage = false;
    bool partitionsPage = false;
    Page frontPage = Page::Loops;
    bool loopListEnabled = false;  ///< the loop list command of the menu
    Visibility loopRows = Visibility::Untouched;  ///< controls flagged LoopRowsFlag or DelayControlsFlag
    int row7Top = 0;               ///< 0: row 7 stays where it is
    int row8Top = 0;               ///< 0: row 8 stays where it is
    bool hideRadioFigures = false;  ///< controls flagged RadioFiguresFlag
    bool hideFireBoxes1to6 = false; ///< reset boxes of rows 1 to 6 (otherwise left to the loop view)
    bool pairTypeLists = false;     ///< rows 7 and 8 offer only the four types of the 2-loop expander
    bool showRadioCheckGroup = false;
};

/// The shape of the window for a catalogue row, from its traits.
DeviceProfile ProfileOf(const kv717::DeviceModel &model);

/// The factory image of a model, or of the first catalogue row (the model a first start
/// chooses) before any is chosen: the figures the radio fields start with and fall back to.
const quint8 *FactoryImageOf(const kv717::DeviceModel *model);

inline constexpr int FirstLoopRowTop = 152;
inline constexpr int LoopRowPitch = 32;

/// Top of loop row r (1 to 8) on the loop page; the rows, the delay boxes beside rows 1
/// and 2 and the moved rows of the 2-loop expander all stand here.
constexpr int LoopRowTop(int row) { return FirstLoopRowTop + LoopRowPitch * (row - 1); }

} // namespace kv717app
