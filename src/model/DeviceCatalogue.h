#pragma once

#include "model/ImageLayout.h"

#include <QString>
#include <QtGlobal>

#include <span>

namespace kv717 {

/// Layout family of a configuration image.
enum class Family { EightLoop, Transmitter };

/// Which form of reply a device of the model sends.
enum class ReplyForm { Long, Short };

/// Which loops a model has in its image.
enum class LoopSet {
    Panel8,  ///< the eight panel loops
    Q2Pair,  ///< the panel loops 7 and 8 of the layout, shown as loops 1 and 2
    None,    ///< transmitters
};

/// Where a loop set's loops lie among the panel loops of the layout, and what comes with
/// them. Every reader that walks a model's own loops (describer, pre-write clean-up,
/// window, zone numbers) takes them from here, so a new loop set is a new case of
/// ArrangementOf with every field filled.
struct LoopArrangement {
    int firstLoop;       ///< the first panel loop of the layout the model has
    int loopCount;       ///< how many follow from it; 0 without loops
    int firstResetLoop;  ///< from this panel loop on a type byte carries the power-reset flag
    bool delayByte;      ///< the image holds the delay byte beside the loops

    constexpr int LastLoop() const { return firstLoop + loopCount - 1; }
    /// True for a panel loop the model has.
    constexpr bool Holds(int n) const { return loopCount > 0 && n >= firstLoop && n <= LastLoop(); }
    /// The zone panel loop n is: the model's own loops are zones 1, 2, ... in layout order; 0 for none.
    constexpr int ZoneOf(int n) const { return Holds(n) ? n - firstLoop + 1 : 0; }
    /// True for a panel loop of the model whose type byte carries the power-reset flag.
    constexpr bool CarriesReset(int n) const { return Holds(n) && n >= firstResetLoop; }
};

constexpr LoopArrangement ArrangementOf(LoopSet loops)
{
    switch (loops) {
    case LoopSet::Panel8:
        return {.firstLoop = 1, .loopCount = layout::PanelLoops, .firstResetLoop = layout::FirstResetPanelLoop,
                .delayByte = true};
    case LoopSet::Q2Pair:
        return {.firstLoop = layout::Q2FirstPanelLoop, .loopCount = layout::PanelLoops - layout::Q2FirstPanelLoop + 1,
                .firstResetLoop = layout::FirstResetPanelLoop, .delayByte = false};
    case LoopSet::None:
        return {.firstLoop = 0, .loopCount = 0, .firstResetLoop = 0, .delayByte = false};
    }
    return {.firstLoop = 0, .loopCount = 0, .firstResetLoop = 0, .delayByte = false};
}

/// What the expander mask byte means for a model.
enum class ExpanderRole {
    Zone,       ///< zone expanders, whose loops fill the zone expander area
    Partition,  ///< partition expanders
    Carried,    ///< the byte is carried unedited
    None,       ///< no such byte
};

/// Names a catalogue row in code, in catalogue order, for switches the compiler checks:
/// a table keyed by it (a test's expected values of each model) cannot miss a new row.
/// A new model goes at the end: the positions are stored settings and file-reader results.
enum class ModelKey { ZC8, ZH8, Q8, Q2, LD, LM };

/// One row of the device catalogue.
struct DeviceModel {
    ModelKey key;         ///< the row's name in code; its position in the catalogue
    const char *id;       ///< names the model everywhere; compared case-sensitively
    const char *caption;  ///< shown in the model list, UTF-8
    int imageSize;        ///< length of the configuration image in bytes
    Family family;        ///< which image layout the model uses
    ReplyForm replyForm;  ///< which reply such a device sends
    int deviceKind;       ///< kind byte such a device reports in its reply; -1 when it means nothing
    LoopSet loops;        ///< which loops the image holds
    ExpanderRole expanders;               ///< what the expander mask byte means
    const char *loopListTitle;            ///< names the model in the loop list's title, UTF-8; "" without loops
    std::span<const quint8> defaultImage; ///< the factory image, imageSize bytes
    int ownLoops;         ///< loops of the device itself (its zones besides an expander's); a transmitter's inputs

    /// The id as text.
    QString Id() const { return QString::fromLatin1(id); }
    /// The caption as text.
    QString Caption() const { return QString::fromUtf8(caption); }
    /// True when the image holds the loops of eight zone expanders (KV717ZC8).
    bool HasZoneExpanderArea() const { return expanders == ExpanderRole::Zone; }
    /// Where its own loops lie in the layout.
    constexpr LoopArrangement Arrangement() const { return ArrangementOf(loops); }
    /// True when the image holds the delay byte.
    constexpr bool HasDelayByte() const { return Arrangement().delayByte; }
};

/// The models in their fixed order; the position is the index of the model list,
/// of the file reader's result and of the device-kind switch.
std::span<const DeviceModel> DeviceCatalogue();

/// The row a key names.
const DeviceModel &ModelOf(ModelKey key);

/// Position of the model with exactly this id (case-sensitive), or -1.
int CatalogueIndexOf(const QString &id);

/// The model with exactly this id, or nullptr.
const DeviceModel *FindModel(const QString &id);

/// The model a person names: its id in any letter case, also spelt with the
/// window's hyphen ("KV-717ZH8"); nullptr when none is named.
const DeviceModel *FindModelByName(const QString &text);

/// Position of the model that a long reply's kind byte names, or -1.
int CatalogueIndexOfKind(int kind);

/// The ids of all models, for usage texts.
QStringList CatalogueIds();

} // namespace kv717
