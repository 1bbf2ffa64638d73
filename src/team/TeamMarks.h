#pragma once

// What the site list shows of the team library: each site's group, the sites
// that have diverged with their heads, and who sent each version as the server
// recorded it; all by the site library's own keys.

#include "library/SiteIndex.h"
#include "team/TeamState.h"

#include <QHash>
#include <QList>

namespace kv717 {

struct TeamMarks {
    QHash<QString, QString> groups;               ///< by local site key
    QHash<QString, QList<TeamVersion>> diverged;  ///< each diverged site's heads (without bytes), by local site key
    QHash<QString, QString> senders;              ///< by local version key
    QHash<QString, QString> versionIds;           ///< team ids by local version key

    /// From the team state; none when there is no team state.
    static TeamMarks Read(const TeamState &state);

    /// The local key of the site the list shows.
    static QString SiteKey(const SiteSummary &site);
    /// The local key of a version the history shows.
    static QString VersionKey(const SiteVersion &version);
};

} // namespace kv717
