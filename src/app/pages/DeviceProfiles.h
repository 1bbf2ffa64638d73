#pragma once

// How each model shapes the window, derived from its catalogue traits: the pages, and
// the loop rows of each loop set. The controls carry the design's bit flags in their
// "tag" property; SetDevice applies the radio figures' flag, the loop page its rows' table.

#include "model/DeviceCatalogue.h"

#include <span>

namespace kv717app {

/// Flags carried in a control's "tag" property (tags 1 to 8 are expander numbers instead).
/// The loop page's flags are the design's marks of its rows; the page itself shapes them
/// from its loop set's row table (LoopRowsOf), so a new loop set needs no new flag.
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

/// Pages of the tab control in their tab order.
enum class Page { Loops, Radio, Inputs, Partitions };

/// The shape of the window for one model: what SetDevice shows, hides and moves.
/// Everything not named in a model's entry stays as it is.
struct DeviceProfile {
    bool loopsPage = false;
    bool radioPage = false;
    bool inputsPage = false;
    bool partitionsPage = false;
    Page frontPage = Page::Loops;
    bool loopListEnabled = false;  ///< the loop list command of the menu
    bool hideRadioFigures = false;  ///< controls flagged RadioFiguresFlag
    bool showRadioCheckGroup = false;
};

/// The shape of the window for a catalogue row, from its traits.
DeviceProfile ProfileOf(const kv717::DeviceModel &model);

/// The factory image of a model, or of the first catalogue row (the model a first start
/// chooses) before any is chosen: the figures the radio fields start with and fall back to.
const quint8 *FactoryImageOf(const kv717::DeviceModel *model);

/// One loop row of a loop set's panel view. Row r's controls (FShlfType<r>, ShlfEvent<r>,
/// CheckBoxFire<r>) edit panel loop r of the layout; the row may stand at another place,
/// beside the row labels of that place, which name the loop's zone.
struct LoopRowPlace {
    int row;                ///< 1 to 8: the row's controls and the panel loop they edit
    int position;           ///< 1 to 8: stands at LoopRowTop(position); the loop's zone
    TypeListVariant types;  ///< the types its box offers in the panel view
};

/// The rows a loop set shows in the panel view; the loop page hides the others and the
/// labels of positions no row takes. Empty for a loop set without loops: its page is hidden
/// and keeps the rows as the previous model left them.
std::span<const LoopRowPlace> LoopRowsOf(kv717::LoopSet loops);

inline constexpr int FirstLoopRowTop = 152;
inline constexpr int LoopRowPitch = 32;

/// Top of loop row r (1 to 8) on the loop page; the rows, the delay boxes beside rows 1
/// and 2 and the moved rows of the 2-loop expander all stand here.
constexpr int LoopRowTop(int row) { return FirstLoopRowTop + LoopRowPitch * (row - 1); }

} // namespace kv717app
