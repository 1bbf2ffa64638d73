#pragma once

// The describer's lists as the command line prints them.

#include "model/ImageSettings.h"
#include "model/ProgramState.h"

#include <QString>

namespace kv717::cli {

/// The model id, then one "place: name: value" line per setting.
QString SettingsText(const ProgramState &state);

/// The settings as a JSON array of objects with place, name, value, the byte
/// offsets and the raw byte values.
QString SettingsJson(const ProgramState &state);

/// One line per difference, or the line that the models differ; nothing when equal.
QString DifferencesText(const ImageComparison &comparison);

/// Compares the images of two states, each under its own model.
ImageComparison CompareStates(const ProgramState &first, const ProgramState &second);

} // namespace kv717::cli
