#pragma once

// The describer's lists as the command line prints them.

#include "model/ImageSettings.h"
#include "model/ProgramState.h"

#include <QString>

namespace kv717::cli {

/// The model id, then one "place: name: value" line per setting; then, when the
/// state has a card, its lines (every field and every zone of the model).
QString SettingsText(const ProgramState &state);

/// The settings as a JSON array of objects with place, name, value, the byte
/// offsets and the raw byte values; the card's lines, when there is a card, have no bytes.
QString SettingsJson(const ProgramState &state);

/// One line per difference, or the line that the models differ; nothing when equal.
QString DifferencesText(const ImageComparison &comparison);

} // namespace kv717::cli
