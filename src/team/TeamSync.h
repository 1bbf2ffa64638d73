#pragma once

// A sync in phases: discover (what the site library made since, what the server
// holds past the cursor), transfer (one batch insert up, one query down), commit
// locally in one transaction with the new cursor, then list what was taken in the
// site library. A cut anywhere leaves both sides as they were or complete: the
// server takes a version once, whatever is sent again.

#include "library/SiteIndex.h"
#include "team/TeamConnection.h"
#include "team/TeamState.h"

#include <QHash>
#include <QStringList>

#include <optional>
#include <variant>

namespace kv717 {

/// What the site library holds that the team state has no id for yet.
struct LocalNews {
    QList<TeamVersion> versions;
    QStringList keys;                 ///< each version's local key
    QHash<QString, TeamSite> sites;   ///< new sites, by local key
    int unreadable = 0;               ///< versions whose bytes are gone: they cannot be sent
    QString mark;                     ///< the site library's mark they were found under
};

/// Phase 1a: gives each new version of the site library a team id and as parents
/// the heads of its site the laptop knew. Reads only; looks through nothing when
/// the site library's mark is the one last recorded.
LocalNews DiscoverLocal(const SiteIndex &index, const TeamState &state);

/// Whether a place is one of the team's own copies of versions taken from the server.
bool IsTeamCopy(const TeamState &state, const QString &place);
/// Where a version taken from the server is kept as a file.
QString TeamCopyPlace(const TeamState &state, const QString &versionId);

/// What the server says of the login role.
struct ServerView {
    QString login;
    QStringList groups;
};

/// Phase 1b: the role and its groups; refuses a database without a team library
/// this program knows, changing nothing.
std::variant<ServerView, ServerProblem> DiscoverServer(TeamConnection &connection);

/// Phase 2 up: the versions and the sites they need, batchSize versions a statement.
std::optional<ServerProblem> Upload(TeamConnection &connection, const QList<TeamVersion> &versions,
                                    const QHash<QString, QString> &siteGroups, int batchSize = 500);

/// What a pull took.
struct Pulled {
    QList<TeamVersion> versions;
    QHash<QString, QString> siteGroups;  ///< the sites of those versions, with their groups
    QString cursor;
};

/// Phase 2 down: versions committed since cursor, but those just sent.
std::variant<Pulled, ServerProblem> Pull(TeamConnection &connection, const QString &cursor, const QStringList &sentNow);

/// Phase 4: versions taken but not listed yet go into the site library as files of their own.
std::optional<QString> ListTaken(TeamState &state, SiteIndex &index);

/// What a whole sync did.
struct SyncOutcome {
    int sent = 0;
    int taken = 0;
    int unreadable = 0;
    QString login;
    QString group;
};

/// A failure of a sync: on the server, or locally (then serverProblem is empty).
struct SyncFailure {
    std::optional<ServerProblem> server;
    QString text;
    bool needsGroup = false;  ///< the role has several groups and new sites need one named
};

/// The whole sync: every phase in order. group: where new sites go; empty when the role has one.
std::variant<SyncOutcome, SyncFailure> Sync(TeamConnection &connection, TeamState &state, SiteIndex &index,
                                           const QString &group);

/// The versions waiting to be sent: those with a team id and those the site library made since.
int WaitingVersions(const SiteIndex &index, const TeamState &state);

} // namespace kv717
