#pragma once

// The team library's tables on the server: made and upgraded by numbered
// migrations compiled into the program, never downgraded.

#include "team/TeamConnection.h"

#include <optional>
#include <variant>

namespace kv717 {

/// The newest schema this program knows.
int KnownSchemaVersion();

/// Makes or upgrades the team library in the connected database, one migration
/// after another in one transaction under a lock. Returns the schema version.
std::variant<int, ServerProblem> InitSchema(TeamConnection &connection);

/// Whether the database holds a team library this program can work with; reads only.
std::optional<ServerProblem> CheckSchema(TeamConnection &connection);

} // namespace kv717
