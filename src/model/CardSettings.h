#pragma once

// The object card in settings text: its fields under the place "Объект" and a
// zone's name under the zone's own place, beside the image's settings, with
// values escaped as the card block escapes them. show, diff and apply use it.

#include "model/ImageSettings.h"
#include "model/ObjectCard.h"
#include "model/ProgramState.h"

#include <QList>
#include <QString>

#include <optional>

namespace kv717 {

struct DeviceModel;

/// The card as settings without bytes: all six fields, then a name for every zone
/// of the model, empty ones too, so that the lines set the whole card.
QList<Setting> DescribeCard(const DeviceModel &model, const ObjectCard &card);

/// How many of the card's zone names are for zones the model does not have: kept, never shown.
int ZoneNamesBeyond(const DeviceModel &model, const ObjectCard &card);

/// True for a setting of the card rather than of the image: the place "Объект",
/// or a zone's "название".
bool IsCardSetting(const QString &place, const QString &name);

/// Writes card settings (escaped values, no bytes) into a card of this model's
/// file, in order. When any is refused the card stays untouched and the first
/// refusal is returned.
std::optional<SettingRefusal> WriteCardSettings(const DeviceModel &model, ObjectCard &card,
                                                const QList<SettingInput> &inputs);

/// The card settings that differ between two cards of one model, as the lines show prints.
QList<SettingDifference> CompareCards(const DeviceModel &model, const ObjectCard &first, const ObjectCard &second);

/// Compares the images of two states, each under its own model, and of one model their
/// cards too: what diff prints and the window's comparisons list.
ImageComparison CompareStates(const ProgramState &first, const ProgramState &second);

} // namespace kv717
