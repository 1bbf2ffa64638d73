/*
 * Moves versions between a laptop's site library and the team server, with the team state as the
 * ledger between them. Sync runs the phases: versions new in the site library get ids and are
 * stored in the state, unsent ones go up, others come down, and one local commit records both with
 * the new cursor. Only then are the taken versions written as files and listed in the site
 * library. A broken run can be repeated because the state still holds what is unsent, unlisted or
 * not yet passed by the cursor. Failures come back as values, and Sync stops at the first.
 */
#include "team/TeamSync.h"

#include "platform/SaveWhole.h"
#include "library/SiteHistory.h"
#include "library/VersionBytes.h"
#include "team/Heads.h"
#include "team/TeamQueries.h"
#include "team/TeamSchema.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <algorithm>

namespace kv717 {
namespace {

// Ids are random, so a laptop can number its versions and sites without asking the server.
QString NewId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString TeamFolder(const TeamState &state) { return QFileInfo(state.file()).absolutePath() + QStringLiteral("/team"); }

/// The card's words the server searches besides name, address and account.
QString CardWords(const ObjectCard &card)
{
    // Empty entries are dropped before joining, so no doubled spaces arise: phone "555", no notes
    // and a zone "Hall" give "555 Hall".
    QStringList words{card.Field(CardField::Phone), card.Field(CardField::Notes)};
    words += card.zoneNames.values();
    words.removeAll(QString());
    return words.join(QLatin1Char(' '));
}

/// The key the site library lists a configuration's site under, as its index tells sites apart.
QString SiteKeyOfState(const ProgramState &state)
{
    const ObjectCard &card = state.Card;
    // Without a name on the card, CurrentDevice alone tells sites apart, and address and account
    // are ignored. Two nameless configurations with the same CurrentDevice therefore fall into one
    // site.
    if (card.Field(CardField::Name).isEmpty())
        return LocalSiteKey({}, {}, {}, state.CurrentDevice);
    return LocalSiteKey(card.Field(CardField::Name), card.Field(CardField::Address), card.Field(CardField::Account), {});
}

// A whole batch travels as one text value, so the statements need a single placeholder however
// many rows there are.
QString Json(const QJsonArray &array) { return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)); }

} // namespace

bool IsTeamCopy(const TeamState &state, const QString &place)
{
    // The made-up file name "x" makes absolutePath() return the team folder itself, in the same
    // form as the folder of the place. Only files directly in that folder match, not those in
    // subfolders.
    return QFileInfo(place).absolutePath() == QFileInfo(TeamFolder(state) + QStringLiteral("/x")).absolutePath();
}

QString TeamCopyPlace(const TeamState &state, const QString &versionId)
{
    // The path follows from the id alone. Sync puts it into the local key before the file exists,
    // and ListTaken later writes to the same path; the two must agree.
    return TeamFolder(state) + QLatin1Char('/') + versionId + QStringLiteral(".cf8");
}

LocalNews DiscoverLocal(const SiteIndex &index, const TeamState &state)
{
    LocalNews news;
    // Taken before the look: a version added meanwhile changes it, and is found next time.
    news.mark = index.VersionsMark(TeamFolder(state));
    // An empty mark never counts as unchanged, so it leads to a full look. On this early return
    // the unreadable count stays 0, as no version was examined.
    if (!news.mark.isEmpty() && news.mark == state.LocalMark())
        return news;
    const QSet<QString> known = state.KnownVersions();
    // A working copy: sites met for the first time are added to it, so that later versions of the
    // same site in this loop share the new id.
    QHash<QString, TeamSite> sites = state.Sites();
    QHash<QString, QStringList> heads = HeadsBySite(state.Links());
    for (const SiteVersion &version : index.AllVersions()) {
        const QString key = LocalVersionKey(version.place, version.time, version.event, version.contentHash);
        // A file in the team folder came from the server and has its id there. Without this test
        // it could be given a second id and sent back as a new version.
        if (known.contains(key) || IsTeamCopy(state, version.place))
            continue;
        const VersionContent content = ReadVersion(index, version);
        // Bytes that are present but do not load as a configuration count as unreadable too, since
        // the site key and the card come from the loaded state.
        const std::optional<ProgramState> loaded =
            content.state == VersionState::Present ? LoadConfiguration(content.bytes) : std::nullopt;
        if (!loaded) {
            ++news.unreadable;
            continue;
        }
        const QString siteKey = SiteKeyOfState(*loaded);
        auto site = sites.find(siteKey);
        if (site == sites.end()) {
            // The group stays empty here; Sync fills it in once it knows the role's groups.
            site = sites.insert(siteKey, TeamSite{NewId(), {}});
            news.sites.insert(siteKey, *site);
        }
        TeamVersion made;
        made.id = NewId();
        made.siteId = site->id;
        // A site without history gives an empty list, which makes this version a root.
        made.parents = heads.value(site->id);
        made.contentHash = version.contentHash;
        made.model = version.model;
        made.made = version.time.toUTC();
        made.event = version.event;
        made.source = version.source;
        made.who = version.who;
        made.bytes = content.bytes;
        made.name = loaded->Card.Field(CardField::Name);
        made.address = loaded->Card.Field(CardField::Address);
        made.account = loaded->Card.Field(CardField::Account);
        made.words = CardWords(loaded->Card);
        // The new version becomes its site's only head, so the next one in the loop descends from
        // it. With heads A and B, the first new version V1 gets parents A and B, and the second
        // gets V1 alone.
        heads[site->id] = QStringList{made.id};
        news.versions << made;
        // Keys run parallel to the versions: the key at position i belongs to the version at
        // position i, so both must be appended together.
        news.keys << key;
    }
    return news;
}

std::variant<ServerView, ServerProblem> DiscoverServer(TeamConnection &connection)
{
    if (auto problem = CheckSchema(connection))
        return *problem;
    ServerView view;
    QSqlQuery query(connection.database());
    if (!query.exec(QString::fromLatin1(team_sql::Login)) || !query.next())
        return connection.Problem(QStringLiteral("asking for the login"), query.lastError());
    // The login is copied out before the same query object runs the next statement, which discards
    // this result.
    view.login = query.value(0).toString();
    if (!query.exec(QString::fromLatin1(team_sql::OwnGroups)))
        return connection.Problem(QStringLiteral("reading the role's groups"), query.lastError());
    while (query.next())
        view.groups << query.value(0).toString();
    return view;
}

std::optional<ServerProblem> Upload(TeamConnection &connection, const QList<TeamVersion> &versions,
                                    const QHash<QString, QString> &siteGroups, int batchSize)
{
    QSqlDatabase db = connection.database();
    // Each batch is its own transaction: 1200 versions at 500 go as 500, 500 and 200. If the third
    // fails, the first two stay on the server while the laptop still counts all 1200 as unsent and
    // sends them again. batchSize must be at least 1, as the loop advances by it.
    for (qsizetype start = 0; start < versions.size(); start += batchSize) {
        QJsonArray sites;
        QJsonArray rows;
        // Names a site once per batch, however many of its versions are in it. It starts empty for
        // each batch, so a site spread over two batches is named in both.
        QSet<QString> named;
        for (qsizetype i = start; i < qMin(versions.size(), start + batchSize); ++i) {
            const TeamVersion &v = versions[i];
            if (!named.contains(v.siteId)) {
                named.insert(v.siteId);
                sites.append(QJsonObject{{QStringLiteral("id"), v.siteId}, {QStringLiteral("grp"), siteGroups.value(v.siteId)}});
            }
            // JSON text cannot carry raw bytes, hence the Base64; the time goes as UTC with
            // milliseconds.
            rows.append(QJsonObject{{QStringLiteral("id"), v.id},
                                    {QStringLiteral("site"), v.siteId},
                                    {QStringLiteral("parents"), QJsonArray::fromStringList(v.parents)},
                                    {QStringLiteral("hash"), v.contentHash},
                                    {QStringLiteral("model"), v.model},
                                    {QStringLiteral("made"), v.made.toUTC().toString(Qt::ISODateWithMs)},
                                    {QStringLiteral("event"), v.event},
                                    {QStringLiteral("source"), v.source},
                                    {QStringLiteral("who"), v.who},
                                    {QStringLiteral("bytes"), QString::fromLatin1(v.bytes.toBase64())},
                                    {QStringLiteral("name"), v.name},
                                    {QStringLiteral("address"), v.address},
                                    {QStringLiteral("account"), v.account},
                                    {QStringLiteral("words"), v.words}});
        }
        if (!db.transaction())
            return connection.Problem(QStringLiteral("starting to send"), db.lastError());
        QSqlQuery query(db);
        const auto run = [&](const char *sql, const QJsonArray &values) {
            query.prepare(QString::fromLatin1(sql));
            query.addBindValue(Json(values));
            return query.exec();
        };
        // Sites go first because the versions refer to them by id. If the first statement fails
        // the second is not run, so the query's last error belongs to the one that failed.
        if (!run(team_sql::InsertSites, sites) || !run(team_sql::InsertVersions, rows)) {
            const ServerProblem problem = connection.Problem(QStringLiteral("sending versions"), query.lastError());
            db.rollback();
            return problem;
        }
        if (!db.commit())
            return connection.Problem(QStringLiteral("committing the versions sent"), db.lastError());
    }
    return std::nullopt;
}

std::variant<Pulled, ServerProblem> Pull(TeamConnection &connection, const QString &cursor, const QStringList &sentNow)
{
    QSqlDatabase db = connection.database();
    if (!db.transaction())
        return connection.Problem(QStringLiteral("starting to take versions"), db.lastError());
    const auto fail = [&](const QString &doing, const QSqlError &error) -> std::variant<Pulled, ServerProblem> {
        const ServerProblem problem = connection.Problem(doing, error);
        db.rollback();
        return problem;
    };
    // The isolation level has to be set before the transaction's first query, so nothing may be
    // read between transaction() and that statement.
    QSqlQuery query(db);
    // One snapshot for the limit and the rows below it.
    if (!query.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY")))
        return fail(QStringLiteral("starting to take versions"), query.lastError());
    if (!query.exec(QString::fromLatin1(team_sql::PullLimit)) || !query.next())
        return fail(QStringLiteral("reading the server's cursor"), query.lastError());
    Pulled pulled;
    // The upper limit itself becomes the next cursor, not the last row's position, so the cursor
    // can advance even when no row comes back.
    pulled.cursor = query.value(0).toString();
    // Must be set before prepare(). It spares the query from keeping rows already read, which
    // matters as each carries a version's full bytes.
    query.setForwardOnly(true);
    query.prepare(QString::fromLatin1(team_sql::Pull));
    query.addBindValue(cursor);
    query.addBindValue(pulled.cursor);
    query.addBindValue(Json(QJsonArray::fromStringList(sentNow)));
    if (!query.exec())
        return fail(QStringLiteral("taking versions"), query.lastError());
    while (query.next()) {
        TeamVersion v;
        v.id = query.value(0).toString();
        v.siteId = query.value(1).toString();
        pulled.siteGroups.insert(v.siteId, query.value(2).toString());
        // Parents arrive as one text separated by spaces. Skipping empty parts turns a root's
        // empty text into an empty list instead of a list holding one empty id.
        v.parents = query.value(3).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        v.contentHash = query.value(4).toString();
        v.model = query.value(5).toString();
        v.made = query.value(6).toDateTime().toUTC();
        v.event = query.value(7).toString();
        v.source = query.value(8).toString();
        v.who = query.value(9).toString();
        v.sender = query.value(10).toString();
        v.bytes = query.value(11).toByteArray();
        v.sent = true;
        pulled.versions << v;
    }
    // next() returns false at the end of the rows and also on an error. Without this check a
    // broken transfer would pass for a complete one, and the new cursor would skip the rows that
    // never came.
    if (query.lastError().isValid())
        return fail(QStringLiteral("taking versions"), query.lastError());
    query.finish();
    db.commit();
    return pulled;
}

std::optional<QString> ListTaken(TeamState &state, SiteIndex &index)
{
    const QList<TeamVersion> taken = state.Unindexed();
    if (taken.isEmpty())
        return std::nullopt;
    if (!QDir().mkpath(TeamFolder(state)))
        return QStringLiteral("The folder %1 cannot be made.").arg(TeamFolder(state));
    // In short transactions: a Read or a Save meanwhile adds to the site library without waiting long.
    constexpr qsizetype Chunk = 500;
    for (qsizetype start = 0; start < taken.size(); start += Chunk) {
        QList<VersionInput> inputs;
        QStringList ids;
        for (const TeamVersion &version : taken.mid(start, Chunk)) {
            const QString place = TeamCopyPlace(state, version.id);
            // A file that is missing or cannot be read is hashed as empty bytes, so it normally
            // differs and is written. Copies already right from an earlier, interrupted run are
            // left alone.
            if (ContentHash(ReadConfigurationFile(place).value_or(QByteArray())) != version.contentHash) {
                if (const std::optional<FileFailure> failed = SaveWhole(place, version.bytes))
                    return QStringLiteral("%1 cannot be written: %2").arg(place, failed->Reason());
            }
            // A version whose bytes are no configuration stays in the team state only.
            if (LoadConfiguration(version.bytes))
                inputs << VersionInput{version.bytes, version.made, version.event, place, false, version.source,
                                       version.sender};
            // Marked even when the bytes were no configuration; otherwise such a version would
            // come up again at each sync.
            ids << version.id;
        }
        // Listing comes before marking. If the run stops between the two, the chunk is still
        // unindexed and is taken up again; in the reverse order its versions would never reach the
        // site library.
        if (auto failed = index.AddAll(inputs))
            return failed;
        if (auto failed = state.MarkIndexed(ids))
            return failed;
    }
    return std::nullopt;
}

std::variant<SyncOutcome, SyncFailure> Sync(TeamConnection &connection, TeamState &state, SiteIndex &index,
                                           const QString &group)
{
    SyncOutcome outcome;
    // What was taken before a cut is listed first: it was committed already.
    if (auto failed = ListTaken(state, index))
        return SyncFailure{std::nullopt, *failed};
    const LocalNews news = DiscoverLocal(index, state);
    outcome.unreadable = news.unreadable;
    // Stored before the server is contacted, so versions keep their ids when the connection fails
    // and a later sync sends them under the same ones.
    if (auto failed = state.AddLocal(news.sites, news.versions, news.keys, news.mark))
        return SyncFailure{std::nullopt, *failed};

    const std::variant<ServerView, ServerProblem> view = DiscoverServer(connection);
    if (const ServerProblem *problem = std::get_if<ServerProblem>(&view))
        return SyncFailure{*problem, problem->text};
    const ServerView &server = std::get<ServerView>(view);
    outcome.login = server.login;
    if (server.groups.isEmpty()) {
        const QString text = QStringLiteral("The role %1 is in no group on %2: the office allows it into one with "
                                            "progkv717-cli team allow %1 --group GROUP.")
                                 .arg(server.login, connection.name());
        return SyncFailure{ServerProblem{ServerFailure::NoRights, text}, text};
    }
    if (!group.isEmpty() && !server.groups.contains(group)) {
        const QString text = QStringLiteral("The role %1 is not in the group %2 on %3; its groups: %4.")
                                 .arg(server.login, group, connection.name(), server.groups.join(QStringLiteral(", ")));
        return SyncFailure{ServerProblem{ServerFailure::NoRights, text}, text};
    }
    // With groups A and B and none named, this stays empty, which is an error only if a version
    // going up belongs to a site without a group.
    outcome.group = !group.isEmpty() ? group : server.groups.size() == 1 ? server.groups.first() : QString();

    // Sites not sent yet go to the group chosen.
    const QList<TeamVersion> unsent = state.Unsent();
    QHash<QString, QString> siteGroups;
    QStringList ungrouped;
    // Read only when something goes up: a laptop holding many sites syncs nothing new fast.
    for (const TeamSite &site : unsent.isEmpty() ? QList<TeamSite>() : state.Sites().values()) {
        siteGroups.insert(site.id, site.group);
        if (site.group.isEmpty())
            ungrouped << site.id;
    }
    // Looks only at sites with versions to send. A site missing from the map counts as having no
    // group.
    const bool needsGroup = std::any_of(unsent.cbegin(), unsent.cend(), [&](const TeamVersion &v) {
        return siteGroups.value(v.siteId).isEmpty();
    });
    if (needsGroup && outcome.group.isEmpty())
        return SyncFailure{std::nullopt,
                           QStringLiteral("The role %1 is in several groups (%2): name the one new sites go to with --group.")
                               .arg(server.login, server.groups.join(QStringLiteral(", "))),
                           true};
    if (needsGroup) {
        // Saved before the upload, so a repeat after a cut sends the sites with the same group.
        // This covers every site still without one, not just those going up now.
        if (auto failed = state.SetGroup(ungrouped, outcome.group))
            return SyncFailure{std::nullopt, *failed};
        // The map was filled before SetGroup, so it is brought up to date by hand; Upload would
        // otherwise send empty groups.
        for (const QString &id : std::as_const(ungrouped))
            siteGroups[id] = outcome.group;
    }

    if (auto problem = Upload(connection, unsent, siteGroups))
        return SyncFailure{*problem, problem->text};
    QStringList sent;
    for (const TeamVersion &version : unsent)
        sent << version.id;

    // The role's groups changed since the last sync: everything it may see now is taken again.
    const QString groups = server.groups.join(QLatin1Char('\n'));
    const std::optional<TeamCursor> last = state.Cursor(connection.name());
    // The cursor is kept per server name, and a server not synced before starts at "0". If the
    // groups were "A" and are now "A" and "B", the stored cursor is passed over, since it may lie
    // beyond older versions of B.
    const QString from = last && last->groups == groups ? last->cursor : QStringLiteral("0");
    const std::variant<Pulled, ServerProblem> pulled = Pull(connection, from, sent);
    if (const ServerProblem *problem = std::get_if<ServerProblem>(&pulled))
        return SyncFailure{*problem, problem->text};
    const Pulled &down = std::get<Pulled>(pulled);

    // A pull from "0" brings back versions the laptop already has, including its own from earlier
    // syncs. They are recognised by id and left out of both the commit and the count.
    QSet<QString> held;
    if (!down.versions.isEmpty()) {
        for (const VersionLink &link : state.Links())
            held.insert(link.id);
    }
    QList<TeamVersion> taken;
    QHash<QString, QString> takenSites;
    QHash<QString, QString> keys;
    for (const TeamVersion &version : down.versions) {
        if (held.contains(version.id))
            continue;
        taken << version;
        const std::optional<ProgramState> loaded = LoadConfiguration(version.bytes);
        takenSites.insert(version.siteId, down.siteGroups.value(version.siteId));
        // The first version taken of a site decides the site's key. If it does not load, a key
        // built from the team id stands in, so the site still has one.
        if (!keys.contains(version.siteId))
            keys.insert(version.siteId, loaded ? SiteKeyOfState(*loaded) : QStringLiteral("team site ") + version.siteId);
        // Built from the same place, time, event and hash that ListTaken hands to the site
        // library, so that DiscoverLocal can recognise the listed copy as known.
        keys.insert(version.id, LocalVersionKey(TeamCopyPlace(state, version.id), version.made, version.event,
                                                version.contentHash));
    }
    // The cursor moves only together with the versions it covers. If this fails, the next sync
    // pulls from the old cursor and sends the same versions again.
    if (auto failed = state.Commit(sent, server.login, taken, takenSites, keys, connection.name(),
                                   TeamCursor{groups, down.cursor, QDateTime::currentDateTimeUtc()}))
        return SyncFailure{std::nullopt, *failed};
    outcome.sent = int(sent.size());
    outcome.taken = int(taken.size());
    if (auto failed = ListTaken(state, index))
        return SyncFailure{std::nullopt, *failed};
    return outcome;
}

int WaitingVersions(const SiteIndex &index, const TeamState &state)
{
    // The two counts do not overlap: versions stored as unsent have known keys, which
    // DiscoverLocal skips. The ids it makes here are thrown away, as nothing is stored.
    return int(state.Unsent().size() + DiscoverLocal(index, state).versions.size());
}

} // namespace kv717
