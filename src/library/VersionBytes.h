#pragma once

// A configuration as the site library sees it: the bytes of a configuration file
// (a saved file or a journal entry), their hashes and the state they load into.

#include "model/ProgramState.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kv717 {

/// The most bytes a configuration file takes: anything longer is no configuration.
qsizetype MaxConfigurationBytes();

/// The bytes of the file at path (no more than MaxConfigurationBytes and one),
/// or nothing when it cannot be read.
std::optional<QByteArray> ReadConfigurationFile(const QString &path);

/// A configuration file's bytes loaded: the model made current, the image and its card.
/// Nothing when the bytes are no configuration file; a damaged card is dropped.
std::optional<ProgramState> LoadConfiguration(const QByteArray &bytes);

/// The hex SHA-256 of a file's bytes: tells a moved, changed or deleted file.
QString ContentHash(const QByteArray &bytes);

/// The hex SHA-256 of what a device holds of a state: its model and image, not its card.
QString ImageHash(const ProgramState &state);

} // namespace kv717
