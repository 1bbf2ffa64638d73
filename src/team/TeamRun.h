#pragma once

// A whole check or sync of the user's libraries with connections of its own, so
// a worker thread may run it while the window goes on (the toolkit's database
// connections belong to the thread that made them).

#include "team/TeamConnection.h"
#include "team/TeamSync.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace kv717 {

/// What the server said to a check: who logged in, the team library's version, the role's groups.
struct ServerCheck {
    std::optional<ServerProblem> problem;
    bool wantsPassword = false;  ///< libpq found no password: one is to be asked for
    QString login;
    int version = 0;
    QStringList groups;
};

/// Connects, logs in and reads the team library's version and the role's groups; changes nothing.
ServerCheck CheckServer(const QString &conninfo, const QString &password);

/// How one sync of the user's libraries ended.
struct SyncRun {
    std::optional<SyncOutcome> outcome;   ///< set when it completed
    std::optional<ServerFailure> failure; ///< the server's part in a failure; empty when local
    QString text;                         ///< the failure, English
    bool wantsPassword = false;
    bool needsGroup = false;
    QStringList takenSites;  ///< local site keys of the sites versions were taken for
    int waiting = 0;         ///< versions still waiting to be sent afterwards
    QDateTime synced;        ///< the last completed sync of this server, UTC; null when never
};

/// Syncs the user's site library and team state with the server, group naming where new sites go.
SyncRun SyncOnce(const QString &conninfo, const QString &password, const QString &group);

/// The versions waiting and the last sync of the server, from the user's libraries; reads only.
SyncRun SyncStateNow(const QString &conninfo);

} // namespace kv717
