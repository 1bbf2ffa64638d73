/*
 * Runs the team command: manages the shared library on a PostgreSQL server, syncs the laptop with
 * it, searches it and reports the sync state. RunTeam checks the action and its arguments, settles
 * which server is meant, connects once and then runs the one action. Status is the exception: it
 * reads only local data and returns before a connection is made. Connect and the actions pass
 * server problems to ServerFailed, which chooses the exit code, while Sync picks its own because
 * its failures may also be local.
 */
#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/PasswordPrompt.h"

#include "library/IndexUpkeep.h"
#include "library/SiteHistory.h"
#include "model/Settings.h"
#include "team/Heads.h"
#include "team/ServerAddress.h"
#include "team/TeamRights.h"
#include "team/TeamSchema.h"
#include "team/TeamSearch.h"
#include "team/TeamSync.h"

namespace kv717::cli {
namespace {

QString TimeText(const QDateTime &time) { return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Prints the problem and chooses the exit code: the kind Other is an ordinary failure, while the
// other kinds give the code that tells scripts the trouble lies with the server.
int ServerFailed(const ServerProblem &problem)
{
    Err(problem.text + QLatin1Char('\n'));
    return problem.kind == ServerFailure::Other ? ExitFailure : ExitServer;
}

/// Connects, asking for a password on the terminal when libpq found none.
std::optional<int> Connect(TeamConnection &connection)
{
    std::optional<ServerProblem> problem = connection.Open();
    // The first attempt goes without a prompt, so a password libpq finds by itself is used
    // unasked. Only a failure that calls for a password leads to a second attempt, and there is no
    // third.
    if (problem && TeamConnection::WantsPassword(*problem)) {
        // If no password is given, the first problem stays in place and is reported; otherwise the
        // second attempt's result replaces it, and success clears it.
        if (const std::optional<QString> password = AskPassword(QStringLiteral("Password for %1: ").arg(connection.name())))
            problem = connection.Open(*password);
    }
    if (problem)
        return ServerFailed(*problem);
    return std::nullopt;
}

/// The site a local key names, as the list titles it.
QString SiteTitle(const QString &key)
{
    // The key's parts are divided by the character 0x1f. The first is the title; if it is empty,
    // the fourth goes in brackets after the name for sites without one. value() gives an empty
    // string for a part that is not there, so a short or empty key does not fail.
    const QStringList parts = key.split(QChar(0x1f));
    return parts.value(0).isEmpty() ? QStringLiteral("%1 (%2)").arg(NoSiteName(), parts.value(3)) : parts.value(0);
}

/// Opens the laptop's site library and team state, saying why not.
bool OpenLocal(SiteIndex &index, TeamState &state)
{
    // The team state is opened only if the index was, so at most one error is printed, the first.
    std::optional<QString> failed = OpenFilled(index);
    if (!failed)
        failed = state.Open();
    if (failed)
        Err(*failed + QLatin1Char('\n'));
    return !failed;
}

// Needs no server and no network: the text comes from the local index and team state, and is as
// recent as the last sync. An empty server name is allowed and shown as "none".
int Status(const QString &server)
{
    SiteIndex index;
    TeamState state;
    if (!OpenLocal(index, state))
        return ExitFailure;
    QString text = QStringLiteral("server\t%1\n").arg(server.isEmpty() ? QStringLiteral("none") : ServerName(server));
    // The sync time is kept by server name, so a server that was never synced with shows "never"
    // even if another one was.
    const std::optional<TeamCursor> cursor = server.isEmpty() ? std::nullopt : state.Cursor(ServerName(server));
    text += QStringLiteral("last sync\t%1\n").arg(cursor ? TimeText(cursor->synced) : QStringLiteral("never"));
    text += QStringLiteral("waiting\t%1\n").arg(WaitingVersions(index, state));
    const QHash<QString, QStringList> heads = HeadsBySite(state.Links());
    QStringList lines;
    for (auto site = heads.cbegin(); site != heads.cend(); ++site) {
        // Fewer than two heads means that the site has not diverged and is not listed.
        if (site->size() < 2)
            continue;
        QStringList fields{QStringLiteral("diverged"), SiteTitle(state.SiteKeyOf(site.key()))};
        QList<TeamVersion> versions;
        for (const QString &id : *site) {
            const std::optional<TeamVersion> version = state.Version(id);
            if (!version)
                continue;
            // A head whose version cannot be found is left out of both lists, so the fields shown
            // and the versions compared match.
            versions << *version;
            fields << QStringLiteral("%1 %2 %3")
                          .arg(version->sender.isEmpty() ? version->who : version->sender, TimeText(version->made), id);
        }
        QString line = fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
        // The later heads are compared with the first, not with one another: heads A, B and C give
        // the changes from A to B, then from A to C. Where no comparison can be made, no lines are
        // added.
        for (qsizetype i = 1; i < versions.size(); ++i) {
            for (const QString &change : BytesChanges(versions.first().bytes, versions[i].bytes).value_or(QStringList()))
                line += QStringLiteral("    %1\n").arg(change);
        }
        // A site's heading and its change lines stay together in one string, so the sort below
        // moves them as a block.
        lines << line;
    }
    // QHash has no fixed order; sorting gives the same output for the same state on every run.
    lines.sort();
    Out(text + lines.join(QString()));
    return ExitSuccess;
}

int Sync(TeamConnection &connection, const QString &group)
{
    SiteIndex index;
    TeamState state;
    if (!OpenLocal(index, state))
        return ExitFailure;
    // Qualified to name the library's function with its four arguments, not this one of the same
    // name.
    const std::variant<SyncOutcome, SyncFailure> result = kv717::Sync(connection, state, index, group);
    if (const SyncFailure *failure = std::get_if<SyncFailure>(&result)) {
        Err(failure->text + QStringLiteral("\nNothing made on this computer was lost; the next sync sends it.\n"));
        // A missing group is put right on the command line with --group, so it counts as a usage
        // error.
        if (failure->needsGroup)
            return ExitUsage;
        // Local failures carry no server problem and give the plain failure code; those that do
        // follow the same rule as ServerFailed.
        return failure->server && failure->server->kind != ServerFailure::Other ? ExitServer : ExitFailure;
    }
    const SyncOutcome &outcome = std::get<SyncOutcome>(result);
    Out(QStringLiteral("%1 versions sent, %2 taken from %3 as %4.\n")
            .arg(outcome.sent)
            .arg(outcome.taken)
            .arg(connection.name(), outcome.login));
    // Versions whose files cannot be read are told on stderr, but the sync itself still counts as
    // a success.
    if (outcome.unreadable > 0)
        Err(QStringLiteral("%1 versions cannot be sent: their files are missing or changed.\n").arg(outcome.unreadable));
    return ExitSuccess;
}

} // namespace

int RunTeam(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The team library: the company's sites on a PostgreSQL server, shared by\n"
        "its installers, each working offline in the local library between syncs.\n"
        "  init               make or upgrade the team library (the office, as\n"
        "                     the database's owner)\n"
        "  allow ROLE --group GROUP\n"
        "                     let an existing role (createuser) see and add the\n"
        "                     group's sites\n"
        "  deny ROLE --group GROUP\n"
        "                     take the group from the role\n"
        "  groups             the groups and their members\n"
        "  sync [--group G]   send what the server lacks, take what this\n"
        "                     computer lacks\n"
        "  status             the server, the last sync, versions waiting and\n"
        "                     diverged sites\n"
        "  search WORDS       sites on the server by words of their cards\n"
        "SERVER is a libpq connection string (\"host=H dbname=D user=U\n"
        "sslmode=verify-full\") or \"service=NAME\"; passwords come from ~/.pgpass\n"
        "or PGPASSFILE, or are asked for, and are never kept. The first server\n"
        "given to sync is remembered. Exit code 6: the server cannot be reached,\n"
        "refused the login or the rights, or holds no team library this program\n"
        "knows."));
    const QCommandLineOption serverOption(QStringLiteral("server"), QStringLiteral("The server's connection string."),
                                          QStringLiteral("SERVER"));
    const QCommandLineOption groupOption(QStringLiteral("group"), QStringLiteral("The group of sites."), QStringLiteral("GROUP"));
    const QCommandLineOption limitOption(QStringLiteral("n"), QStringLiteral("Search: no more than N sites (50)."),
                                         QStringLiteral("N"), QStringLiteral("50"));
    parser.addOptions({serverOption, groupOption, limitOption});
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("team"), QStringLiteral("This command."), QStringLiteral("team"));
    parser.addPositionalArgument(QStringLiteral("ACTION"), QStringLiteral("init, allow, deny, groups, sync, status or search."),
                                 QStringLiteral("ACTION [ROLE|WORDS...]"));
    if (!parser.parse(arguments))
        return UsageError(parser, parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        Out(parser.helpText());
        return ExitSuccess;
    }
    // The positional arguments are the command's name, the action, then the action's own: "team
    // search north depot" leaves "search" as the action and two words as values.
    const QStringList rest = parser.positionalArguments().mid(1);
    const QString action = rest.value(0);
    const QStringList values = rest.mid(1);
    const bool takesRole = action == QLatin1String("allow") || action == QLatin1String("deny");
    static const QStringList actions{QStringLiteral("init"), QStringLiteral("allow"), QStringLiteral("deny"),
                                     QStringLiteral("groups"), QStringLiteral("sync"), QStringLiteral("status"),
                                     QStringLiteral("search")};
    // Without an action the text is empty, which is not in the list either, so both mistakes end
    // here with a message of their own.
    if (!actions.contains(action))
        return UsageError(parser, action.isEmpty() ? QStringLiteral("no action given.")
                                                   : QStringLiteral("unknown action: %1").arg(action));
    if (takesRole && (values.size() != 1 || values.first().isEmpty() || parser.value(groupOption).isEmpty()))
        return UsageError(parser, QStringLiteral("%1 takes one ROLE and --group GROUP.").arg(action));
    if (!takesRole && action != QLatin1String("search") && !values.isEmpty())
        return UsageError(parser, QStringLiteral("%1 takes no arguments.").arg(action));
    if (action == QLatin1String("search") && values.isEmpty())
        return UsageError(parser, QStringLiteral("search takes WORDS."));
    if (parser.isSet(groupOption) && !takesRole && action != QLatin1String("sync"))
        return UsageError(parser, QStringLiteral("--group is for allow, deny and sync."));
    bool limitNumber = false;
    // The default of 50 passes through the same check as a typed number. The check runs for every
    // action, so a bad -n is refused even where no search is made.
    const int limit = parser.value(limitOption).toInt(&limitNumber);
    if (!limitNumber || limit < 1)
        return UsageError(parser, QStringLiteral("-n takes a number of sites, 1 or more."));

    const QString remembered = ReadSetting(QString::fromLatin1(SettingTeamServer), {});
    // A server given on the command line goes before the remembered one for this call, but does
    // not replace it.
    const QString server = parser.isSet(serverOption) ? parser.value(serverOption) : remembered;
    // Must stay ahead of the test for an empty server, since status also answers when no server is
    // known.
    if (action == QLatin1String("status"))
        return Status(server);
    if (server.trimmed().isEmpty())
        return UsageError(parser, QStringLiteral("no server: give --server SERVER (sync remembers the first one)."));

    TeamConnection connection(server);
    if (const std::optional<int> failed = Connect(connection))
        return *failed;
    // Saved only after the connection has succeeded, so a mistyped server is not remembered, and
    // only while none is remembered yet. The password is taken out of the string first. A sync
    // that fails afterwards leaves the server remembered.
    if (action == QLatin1String("sync") && remembered.isEmpty())
        WriteSetting(QString::fromLatin1(SettingTeamServer), WithoutPassword(server));

    if (action == QLatin1String("init")) {
        const std::variant<int, ServerProblem> version = InitSchema(connection);
        if (const ServerProblem *problem = std::get_if<ServerProblem>(&version))
            return ServerFailed(*problem);
        Out(QStringLiteral("The team library on %1 is of version %2.\n").arg(connection.name()).arg(std::get<int>(version)));
        return ExitSuccess;
    }
    if (action == QLatin1String("allow")) {
        if (const std::optional<ServerProblem> problem = AllowRole(connection, values.first(), parser.value(groupOption)))
            return ServerFailed(*problem);
        Out(QStringLiteral("%1 sees and adds the sites of %2.\n").arg(values.first(), parser.value(groupOption)));
        return ExitSuccess;
    }
    if (action == QLatin1String("deny")) {
        // The bool tells whether the role was in the group. False is no error: the wished state
        // holds already, so the command succeeds with another message.
        const std::variant<bool, ServerProblem> denied = DenyRole(connection, values.first(), parser.value(groupOption));
        if (const ServerProblem *problem = std::get_if<ServerProblem>(&denied))
            return ServerFailed(*problem);
        Out(std::get<bool>(denied) ? QStringLiteral("%1 no longer sees the sites of %2.\n").arg(values.first(), parser.value(groupOption))
                                   : QStringLiteral("%1 was not in %2.\n").arg(values.first(), parser.value(groupOption)));
        return ExitSuccess;
    }
    if (action == QLatin1String("groups")) {
        const std::variant<QList<TeamGroup>, ServerProblem> groups = Groups(connection);
        if (const ServerProblem *problem = std::get_if<ServerProblem>(&groups))
            return ServerFailed(*problem);
        QString text;
        for (const TeamGroup &group : std::get<QList<TeamGroup>>(groups))
            text += QStringLiteral("%1\t%2\n").arg(group.name, group.members.join(QLatin1Char(' ')));
        Out(text);
        return ExitSuccess;
    }
    if (action == QLatin1String("search")) {
        const std::variant<QList<TeamSiteFound>, ServerProblem> found = SearchServer(connection, values.join(QLatin1Char(' ')), limit);
        if (const ServerProblem *problem = std::get_if<ServerProblem>(&found))
            return ServerFailed(*problem);
        QString text;
        for (const TeamSiteFound &site : std::get<QList<TeamSiteFound>>(found))
            text += QStringList{site.id, site.group, site.name, site.address, site.account, TimeText(site.cardTime)}
                        .join(QLatin1Char('\t')) + QLatin1Char('\n');
        Out(text);
        return ExitSuccess;
    }
    // Only sync gets this far: the list of actions let seven through and the other six have
    // returned. An action added to that list without a branch above would run a sync. The group is
    // empty when --group was not given, and the sync says so if it needs one.
    return Sync(connection, parser.value(groupOption));
}

} // namespace kv717::cli
