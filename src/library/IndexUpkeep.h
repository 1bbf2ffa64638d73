#pragma once

// Keeps the user's site index up to date as configurations pass through the
// program: every journal entry and every file saved adds its row at once. An index
// that cannot be updated is warned of once and never stops the work it describes.

#include <QString>

#include <functional>
#include <optional>

namespace kv717 {

class SiteIndex;

/// Opens the index; one just made, or made in place of a damaged or foreign file,
/// is filled from the user's journal. Returns why it cannot be used (English).
std::optional<QString> OpenFilled(SiteIndex &index);

/// From now on every journal entry this program records goes into the user's
/// index. warn is told once, the first time the index cannot take one (or a saved file);
/// added is told after each entry or saved file the index took.
void KeepSiteIndexUpdated(std::function<void(const QString &)> warn, std::function<void()> added = {});

/// Adds a configuration file just saved at path to the user's index (Save and
/// Save as call it). Returns false when the index could not take it; the warning
/// given to KeepSiteIndexUpdated is told the first time.
bool NoteSavedFile(const QString &path);

} // namespace kv717
