#pragma once

// Settings as text: the lines `show` prints ("place: name: value", any subset,
// in any order, with comments) or the JSON array of `show --json`, read back into
// an image through the describer's writer and into the object card.

#include "model/ObjectCard.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace kv717 {

struct DeviceModel;

/// The most settings text taken at once; a show of the largest model is under 100 KB.
inline constexpr qsizetype MaxSettingsTextSize = 1024 * 1024;

/// Why settings text was refused.
struct SettingsTextError {
    QString where;    ///< "line N" of the text, or "entry N" of the JSON array; empty for the whole input
    QString text;     ///< that line or entry as given
    QString problem;  ///< what is wrong with it
    bool unknown = false;  ///< it names a setting the model does not have
};

/// Writes the settings that text (UTF-8) names into image, an image of model, and
/// the card's lines into card. A first line naming a model must name this one;
/// blank lines and lines starting with '#' are comments. A card value is all that
/// follows "place: name: ", blanks included. Text that starts with '[' is read as
/// `show --json`'s array, where an entry's raw bytes take precedence over its
/// value. On any refusal the image and the card stay as they were.
std::optional<SettingsTextError> ApplySettingsText(const DeviceModel &model, quint8 *image, ObjectCard &card,
                                                   const QByteArray &text);

} // namespace kv717
