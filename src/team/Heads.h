#pragma once

// A site's current version is derived, never stored: its heads are the versions
// no other names as a parent. Two or more heads: the site has diverged.

#include "team/TeamState.h"

#include <QHash>
#include <QStringList>

namespace kv717 {

/// The heads of every site, by site id, each list sorted.
QHash<QString, QStringList> HeadsBySite(const QList<VersionLink> &links);

} // namespace kv717
