/*
 * Runs a whole check or sync from a connection string and packs the ending into one plain struct.
 * A sync opens the site index, then the team state, then the server, and stops at the first that
 * fails. Once both local libraries are open, the waiting count and last sync time are filled in
 * whether or not the server could be reached.
 */
#include "team/TeamRun.h"

#include "library/IndexUpkeep.h"
#include "team/ServerAddress.h"
#include "team/TeamQueries.h"
#include "team/TeamSchema.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace kv717 {
namespace {

/// The waiting count and the last sync, added to run; a library that cannot be opened adds nothing.
void AddState(SyncRun &run, const QString &conninfo, SiteIndex &index, TeamState &state)
{
    run.waiting = WaitingVersions(index, state);
    // No cursor is stored before the first completed sync with this server, and synced then stays
    // null.
    if (const std::optional<TeamCursor> cursor = state.Cursor(ServerName(conninfo)))
        run.synced = cursor->synced;
}

} // namespace

ServerCheck CheckServer(const QString &conninfo, const QString &password)
{
    ServerCheck check;
    TeamConnection connection(conninfo);
    // The assignment is meant: a set problem ends the check, with version still 0 and no groups.
    if ((check.problem = connection.Open(password))) {
        check.wantsPassword = TeamConnection::WantsPassword(*check.problem);
        return check;
    }
    const std::variant<ServerView, ServerProblem> view = DiscoverServer(connection);
    if (const ServerProblem *problem = std::get_if<ServerProblem>(&view)) {
        check.problem = *problem;
        return check;
    }
    check.login = std::get<ServerView>(view).login;
    check.groups = std::get<ServerView>(view).groups;
    QSqlQuery query(connection.database());
    if (!query.exec(QString::fromLatin1(team_sql::SchemaVersion)) || !query.next()) {
        check.problem = connection.Problem(QStringLiteral("reading the team library's version"), query.lastError());
        return check;
    }
    check.version = query.value(0).toInt();
    return check;
}

SyncRun SyncOnce(const QString &conninfo, const QString &password, const QString &group)
{
    SyncRun run;
    SiteIndex index;
    TeamState state;
    std::optional<QString> failed = OpenFilled(index);
    if (!failed)
        failed = state.Open();
    if (failed) {
        run.text = *failed;
        return run;
    }
    // The ids held before the sync, taken now because afterwards old and new versions can't be
    // told apart in the table.
    const QSet<QString> before = [&state] {
        QSet<QString> ids;
        for (const VersionLink &link : state.Links())
            ids.insert(link.id);
        return ids;
    }();
    TeamConnection connection(conninfo);
    if (std::optional<ServerProblem> problem = connection.Open(password)) {
        run.failure = problem->kind;
        run.text = problem->text;
        run.wantsPassword = TeamConnection::WantsPassword(*problem);
        AddState(run, conninfo, index, state);
        return run;
    }
    const std::variant<SyncOutcome, SyncFailure> result = Sync(connection, state, index, group);
    if (const SyncFailure *failure = std::get_if<SyncFailure>(&result)) {
        // A failure without a server part is a local one, so run.failure stays empty.
        if (failure->server)
            run.failure = failure->server->kind;
        run.text = failure->text;
        run.needsGroup = failure->needsGroup;
    } else {
        run.outcome = std::get<SyncOutcome>(result);
        QSet<QString> sites;
        for (const VersionLink &link : state.Links()) {
            // Commit() writes the login as sender of what this run sent, so those versions are
            // left out. The id test comes first, so Version(), which loads the bytes too, runs
            // just for new ids.
            if (!before.contains(link.id) && state.Version(link.id).value_or(TeamVersion{}).sender != run.outcome->login)
                sites.insert(state.SiteKeyOf(link.siteId));
        }
        run.takenSites = sites.values();
    }
    // Read after the sync, so the count reflects what it stored, also when it failed.
    AddState(run, conninfo, index, state);
    return run;
}

SyncRun SyncStateNow(const QString &conninfo)
{
    SyncRun run;
    SiteIndex index;
    TeamState state;
    // Both opens return an error text, so empty means success; after a failure the run keeps its
    // defaults.
    if (!OpenFilled(index) && !state.Open())
        AddState(run, conninfo, index, state);
    return run;
}

} // namespace kv717
