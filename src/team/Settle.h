#pragma once

// A diverged site is settled by a new version made after seeing its heads: the
// chosen head's settings saved again on this laptop, so its next sync names every
// head as the new version's parent.

#include "team/TeamState.h"

#include <optional>

namespace kv717 {

/// Saves head's settings as a new configuration file of the user's own and lists it in
/// the site library, as a save does. Returns why it could not (English).
std::optional<QString> SettleWith(const TeamState &state, const QString &headId);

} // namespace kv717
