/*
 * Keeps the team's versions, sites and server cursors in a local SQLite file, with flags for what
 * is still to be sent or put into the site index. Local versions enter as unsent and already
 * indexed; versions taken from the server enter as sent and not yet indexed. Open() must succeed
 * before other calls, which find the connection by its name. Writes go through one transaction
 * each and return an error text, or nothing on success. Reads report no error: a failed query
 * looks like an empty result.
 */
#include "team/TeamState.h"

#include "library/SiteIndex.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace kv717 {
namespace {

// Joins the parts of a local key. A control character is not expected in typed text, so "a b" with
// "c" and "a" with "b c" give different keys.
constexpr QChar Separator(0x1f);
// Marks the file as this program's team state ("KV72").
constexpr int ApplicationId = 0x4B563732;
// Stored as user_version, and Open() accepts just this value. Raising it makes existing files be
// refused unless Open() also learns to upgrade them.
constexpr int SchemaVersion = 1;

// Run in order, once, on an empty file. The two partial indexes hold only rows with work left, so
// finding them stays quick however many versions pile up. In known and sites, key is the local
// name of a thing and id its team id.
const char *const Schema[] = {
    "CREATE TABLE versions(id TEXT PRIMARY KEY, site_id TEXT NOT NULL, parents TEXT NOT NULL, content_hash TEXT NOT NULL,"
    " model TEXT NOT NULL, made INTEGER NOT NULL, event TEXT NOT NULL, source TEXT NOT NULL, who TEXT NOT NULL,"
    " sender TEXT NOT NULL, bytes BLOB NOT NULL, name TEXT NOT NULL, address TEXT NOT NULL, account TEXT NOT NULL,"
    " words TEXT NOT NULL, sent INTEGER NOT NULL, indexed INTEGER NOT NULL)",
    "CREATE INDEX versions_of_site ON versions(site_id)",
    "CREATE INDEX versions_unsent ON versions(sent) WHERE sent = 0",
    "CREATE INDEX versions_unindexed ON versions(indexed) WHERE indexed = 0",
    // The site library's versions that have a team id: the rest are new.
    "CREATE TABLE known(key TEXT PRIMARY KEY, id TEXT NOT NULL)",
    "CREATE TABLE sites(key TEXT PRIMARY KEY, id TEXT NOT NULL UNIQUE, grp TEXT NOT NULL)",
    "CREATE TABLE cursors(server TEXT PRIMARY KEY, groups TEXT NOT NULL, cursor TEXT NOT NULL, synced INTEGER NOT NULL)",
    // The site library's mark when last looked through: unchanged, it holds nothing new.
    "CREATE TABLE local_mark(id INTEGER PRIMARY KEY CHECK (id = 1), mark TEXT NOT NULL)",
};

// Read() takes these by position, 0 to 14, so a change here needs the same change there.
constexpr char Columns[] = "id, site_id, parents, content_hash, model, made, event, source, who, sender, name, address,"
                           " account, words, sent";

// A null QString would be bound as SQL NULL and refused by the NOT NULL columns, so it is stored
// as ''.
QVariant Text(const QString &text) { return text.isNull() ? QVariant(QLatin1String("")) : QVariant(text); }

} // namespace

// The time goes in as milliseconds since the epoch, so the same moment gives the same key in any
// time zone. One second after the epoch contributes "1000". Changing the parts or their order
// would make stored keys in known stop matching.
QString LocalVersionKey(const QString &place, const QDateTime &time, const QString &event, const QString &contentHash)
{
    return QStringList{place, QString::number(time.toMSecsSinceEpoch()), event, contentHash}.join(Separator);
}

// The group is part of the key, so the same name, address and account in two groups make two
// sites.
QString LocalSiteKey(const QString &name, const QString &address, const QString &account, const QString &group)
{
    return QStringList{name, address, account, group}.join(Separator);
}

QString TeamState::DefaultFile()
{
    return QFileInfo(SiteIndex::DefaultFile()).absolutePath() + QStringLiteral("/team.sqlite");
}

// Qt keeps connections in one table by name, so each object takes a fresh number and two states on
// the same file never share a connection. Nothing is opened here.
TeamState::TeamState(const QString &file) : m_file(file)
{
    static QAtomicInteger<quint64> opened;
    m_connection = QStringLiteral("kv717-team-state-%1").arg(opened.fetchAndAddRelaxed(1));
}

TeamState::~TeamState()
{
    // A state that was never opened has no connection to remove.
    if (QSqlDatabase::contains(m_connection)) {
        // The handle is a temporary that is gone before the next line, as removeDatabase() needs:
        // a handle still alive would leave the connection in use. The false keeps database() from
        // opening it again.
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

// The result is always set, so a caller can return it directly as its own failure.
std::optional<QString> TeamState::Fail(const QString &what, const QString &why)
{
    return QStringLiteral("The team state %1: %2: %3").arg(m_file, what, why);
}

// Values are bound to the question marks in order. An error names the statement by its first three
// words, such as "UPDATE versions SET", and leaves the values out.
std::optional<QString> TeamState::Exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.prepare(sql))
        return Fail(sql.section(QLatin1Char(' '), 0, 2), query.lastError().text());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        return Fail(sql.section(QLatin1Char(' '), 0, 2), query.lastError().text());
    return std::nullopt;
}

// Commits only when work returns nothing; its error, or a failed commit, rolls everything back.
// SQLite has no nested BEGIN, so work must call Exec() and not another method that comes through
// here.
std::optional<QString> TeamState::InTransaction(const std::function<std::optional<QString>()> &work)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction())
        return Fail(QStringLiteral("begin"), db.lastError().text());
    std::optional<QString> failed = work();
    if (!failed && !db.commit())
        failed = Fail(QStringLiteral("commit"), db.lastError().text());
    if (failed)
        db.rollback();
    return failed;
}

// Has three endings: a file with the right marks is used as it is, an empty one gets the tables,
// and anything else is refused untouched.
std::optional<QString> TeamState::Open()
{
    if (!QDir().mkpath(QFileInfo(m_file).absolutePath()))
        return QStringLiteral("The folder of %1 cannot be made.").arg(m_file);
    // A second Open() reuses the connection, since adding the same name again would replace the
    // one in use.
    QSqlDatabase db = QSqlDatabase::contains(m_connection) ? QSqlDatabase::database(m_connection, false)
                                                           : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_file);
    // Connect options count only when the connection opens, so the wait for another writer's lock
    // is set before open().
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(SiteIndex::DefaultBusyWaitMs));
    if (!db.open())
        return Fail(QStringLiteral("open"), db.lastError().text());
    QSqlQuery query(db);
    const auto pragma = [&query](const char *name) -> std::optional<qint64> {
        const bool read = query.exec(QStringLiteral("PRAGMA %1").arg(QLatin1String(name))) && query.next();
        const qint64 value = read ? query.value(0).toLongLong() : -1;
        // Ends the read, so no unfinished statement holds the file when the journal mode is
        // changed below.
        query.finish();
        return read ? std::optional<qint64>(value) : std::nullopt;
    };
    const std::optional<qint64> application = pragma("application_id");
    const std::optional<qint64> version = pragma("user_version");
    // SQLite's own counter of table changes, 0 in a file that never had a table. It tells an empty
    // file from another program's database that has no application id.
    const std::optional<qint64> tables = pragma("schema_version");
    if (!application || !version || !tables)
        return Fail(QStringLiteral("read"), query.lastError().text());
    if (*application == ApplicationId && *version == SchemaVersion)
        return Exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    // Unlike the site library, this file holds work that is nowhere else: never moved aside by itself.
    if (*application != 0 || *tables != 0)
        return QStringLiteral("%1 is damaged or not this program's team state; nothing was changed. Move it away to "
                              "start the team library afresh on this computer.")
            .arg(m_file);
    // Done before the transaction because SQLite cannot switch to WAL inside one.
    if (auto failed = Exec(QStringLiteral("PRAGMA journal_mode = WAL")))
        return failed;
    // The tables and both marks are committed together. If a step fails, the file is still empty
    // and unmarked, and the next Open() can start over.
    return InTransaction([this]() -> std::optional<QString> {
        for (const char *statement : Schema) {
            if (auto failed = Exec(QString::fromLatin1(statement)))
                return failed;
        }
        if (auto failed = Exec(QStringLiteral("PRAGMA application_id = %1").arg(ApplicationId)))
            return failed;
        return Exec(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion));
    });
}

// Sites by local key, each with its team id and group; the group is empty until one is given.
QHash<QString, TeamSite> TeamState::Sites() const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    QHash<QString, TeamSite> sites;
    if (query.exec(QStringLiteral("SELECT key, id, grp FROM sites"))) {
        while (query.next())
            sites.insert(query.value(0).toString(), TeamSite{query.value(1).toString(), query.value(2).toString()});
    }
    return sites;
}

// The way back from team id to local key; empty when no site has that id.
QString TeamState::SiteKeyOf(const QString &siteId) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT key FROM sites WHERE id = ?"));
    query.addBindValue(siteId);
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

// Holds keys of local and taken versions alike, since AddLocal() and Commit() both write to known.
QSet<QString> TeamState::KnownVersions() const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    QSet<QString> keys;
    if (query.exec(QStringLiteral("SELECT key FROM known"))) {
        while (query.next())
            keys.insert(query.value(0).toString());
    }
    return keys;
}

QHash<QString, QString> TeamState::VersionIds() const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    QHash<QString, QString> ids;
    if (query.exec(QStringLiteral("SELECT key, id FROM known"))) {
        while (query.next())
            ids.insert(query.value(0).toString(), query.value(1).toString());
    }
    return ids;
}

// Just ids and parents, without the bytes, so the whole history can be walked cheaply. The order
// is not fixed.
QList<VersionLink> TeamState::Links() const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    QList<VersionLink> links;
    if (query.exec(QStringLiteral("SELECT id, site_id, parents FROM versions"))) {
        while (query.next())
            links << VersionLink{query.value(0).toString(), query.value(1).toString(),
                                 query.value(2).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts)};
    }
    return links;
}

// The one reader of full version rows. The condition goes into the SQL as text, so callers pass
// fixed wording with question marks and give the values apart. Rows come oldest first, and the id
// settles versions made in the same millisecond, so the order is repeatable.
QList<TeamVersion> TeamState::Read(const QString &where, const QVariantList &values, bool withBytes) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1%2 FROM versions %3 ORDER BY made, id")
                      .arg(QLatin1String(Columns), withBytes ? QStringLiteral(", bytes") : QString(), where));
    for (const QVariant &value : values)
        query.addBindValue(value);
    QList<TeamVersion> versions;
    if (!query.exec())
        return versions;
    while (query.next()) {
        TeamVersion version;
        version.id = query.value(0).toString();
        version.siteId = query.value(1).toString();
        version.parents = query.value(2).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        version.contentHash = query.value(3).toString();
        version.model = query.value(4).toString();
        version.made = QDateTime::fromMSecsSinceEpoch(query.value(5).toLongLong(), Qt::UTC);
        version.event = query.value(6).toString();
        version.source = query.value(7).toString();
        version.who = query.value(8).toString();
        version.sender = query.value(9).toString();
        version.name = query.value(10).toString();
        version.address = query.value(11).toString();
        version.account = query.value(12).toString();
        version.words = query.value(13).toString();
        version.sent = query.value(14).toBool();
        // The bytes are added after the 15 fixed columns, hence position 15. Without them the
        // field stays empty, which does not mean the version has no content.
        if (withBytes)
            version.bytes = query.value(15).toByteArray();
        versions << version;
    }
    return versions;
}

QList<TeamVersion> TeamState::Unsent() const { return Read(QStringLiteral("WHERE sent = 0"), {}, true); }
// In practice versions taken from the server, since AddLocal() stores its own as indexed.
QList<TeamVersion> TeamState::Unindexed() const { return Read(QStringLiteral("WHERE indexed = 0"), {}, true); }
// Takes the team id, not the local key, and leaves out the bytes.
QList<TeamVersion> TeamState::OfSite(const QString &siteId) const
{
    return Read(QStringLiteral("WHERE site_id = ?"), {siteId}, false);
}

std::optional<TeamVersion> TeamState::Version(const QString &id) const
{
    const QList<TeamVersion> found = Read(QStringLiteral("WHERE id = ?"), {id}, true);
    return found.isEmpty() ? std::nullopt : std::optional<TeamVersion>(found.first());
}

// Goes from the local key through known to the version; empty when the key has no team id yet.
QString TeamState::SenderOf(const QString &localKey) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT v.sender FROM known k JOIN versions v ON v.id = k.id WHERE k.key = ?"));
    query.addBindValue(localKey);
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

// Each server has its own row, so syncing with a second one does not move the first one's cursor.
// Nothing is returned before the first sync.
std::optional<TeamCursor> TeamState::Cursor(const QString &server) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT groups, cursor, synced FROM cursors WHERE server = ?"));
    query.addBindValue(server);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return TeamCursor{query.value(0).toString(), query.value(1).toString(),
                      QDateTime::fromMSecsSinceEpoch(query.value(2).toLongLong(), Qt::UTC)};
}

namespace {

// The 17 values must stand in the order of InsertVersion. That differs from Columns: here the
// bytes come right after the sender.
QVariantList Row(const TeamVersion &v, bool sent, bool indexed)
{
    return {v.id, v.siteId, Text(v.parents.join(QLatin1Char(' '))), v.contentHash, Text(v.model), v.made.toMSecsSinceEpoch(),
            Text(v.event), Text(v.source), Text(v.who), Text(v.sender), v.bytes, Text(v.name), Text(v.address),
            Text(v.account), Text(v.words), int(sent), int(indexed)};
}

// A version already held is left whole, with its sent and indexed flags, so taking it twice
// neither doubles it nor queues it again.
constexpr char InsertVersion[] =
    "INSERT INTO versions(id, site_id, parents, content_hash, model, made, event, source, who, sender, bytes, name,"
    " address, account, words, sent, indexed) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
    " ON CONFLICT(id) DO NOTHING";

} // namespace

// Empty both when no mark was stored and when it cannot be read.
QString TeamState::LocalMark() const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    return query.exec(QStringLiteral("SELECT mark FROM local_mark")) && query.next() ? query.value(0).toString() : QString();
}

// Stores what a look through the site library found. keys[i] is the local key of versions[i], so
// both lists must be equally long. The mark is saved in the same transaction: if a version fails
// to store, the old mark stays and the library does not pass for looked through.
std::optional<QString> TeamState::AddLocal(const QHash<QString, TeamSite> &sites, const QList<TeamVersion> &versions,
                                           const QStringList &keys, const QString &mark)
{
    return InTransaction([&]() -> std::optional<QString> {
        if (auto failed = Exec(QStringLiteral("INSERT INTO local_mark(id, mark) VALUES(1, ?)"
                                              " ON CONFLICT(id) DO UPDATE SET mark = excluded.mark"),
                               {Text(mark)}))
            return failed;
        for (auto site = sites.cbegin(); site != sites.cend(); ++site) {
            // A key already present keeps its first id and group, because versions may refer to
            // that id.
            if (auto failed = Exec(QStringLiteral("INSERT OR IGNORE INTO sites(key, id, grp) VALUES(?, ?, ?)"),
                                   {site.key(), site->id, Text(site->group)}))
                return failed;
        }
        for (qsizetype i = 0; i < versions.size(); ++i) {
            // Not sent, already indexed: the version came from the site library itself.
            if (auto failed = Exec(QString::fromLatin1(InsertVersion), Row(versions[i], false, true)))
                return failed;
            if (auto failed = Exec(QStringLiteral("INSERT OR IGNORE INTO known(key, id) VALUES(?, ?)"), {keys[i], versions[i].id}))
                return failed;
        }
        return std::nullopt;
    });
}

// Fills in only an empty group; a site that already has one is left alone, and that is not an
// error.
std::optional<QString> TeamState::SetGroup(const QStringList &siteIds, const QString &group)
{
    return InTransaction([&]() -> std::optional<QString> {
        for (const QString &id : siteIds) {
            if (auto failed = Exec(QStringLiteral("UPDATE sites SET grp = ? WHERE id = ? AND grp = ''"), {group, id}))
                return failed;
        }
        return std::nullopt;
    });
}

// Stores the result of one sync as a whole. takenSites maps a site's id to its group; takenKeys
// holds local keys for both site ids and version ids, and needs an entry for each one taken. As
// the cursor is written in the same transaction, it can't move past versions that were not stored.
std::optional<QString> TeamState::Commit(const QStringList &sent, const QString &login, const QList<TeamVersion> &taken,
                                         const QHash<QString, QString> &takenSites, const QHash<QString, QString> &takenKeys,
                                         const QString &server, const TeamCursor &cursor)
{
    return InTransaction([&]() -> std::optional<QString> {
        for (const QString &id : sent) {
            // The login becomes the sender, so these versions can later be told from those of
            // others.
            if (auto failed = Exec(QStringLiteral("UPDATE versions SET sent = 1, sender = ? WHERE id = ?"), {login, id}))
                return failed;
        }
        for (auto site = takenSites.cbegin(); site != takenSites.cend(); ++site) {
            // A site this laptop made under the same key keeps its id; the other's versions join it by their own.
            if (auto failed = Exec(QStringLiteral("INSERT OR IGNORE INTO sites(key, id, grp) VALUES(?, ?, ?)"),
                                   {takenKeys.value(site.key()), site.key(), site.value()}))
                return failed;
        }
        for (const TeamVersion &version : taken) {
            // Sent, since the server has it, but not indexed: Unindexed() returns it until
            // MarkIndexed() is called.
            if (auto failed = Exec(QString::fromLatin1(InsertVersion), Row(version, true, false)))
                return failed;
            // Ties the local key to the team id, so the same version met in the site library
            // counts as known, not new.
            if (auto failed = Exec(QStringLiteral("INSERT OR IGNORE INTO known(key, id) VALUES(?, ?)"),
                                   {takenKeys.value(version.id), version.id}))
                return failed;
        }
        // One row a server: the first sync inserts it, later ones overwrite its groups, cursor and
        // time.
        return Exec(QStringLiteral("INSERT INTO cursors(server, groups, cursor, synced) VALUES(?, ?, ?, ?)"
                                   " ON CONFLICT(server) DO UPDATE SET groups = excluded.groups, cursor = excluded.cursor,"
                                   " synced = excluded.synced"),
                    {server, cursor.groups, cursor.cursor, cursor.synced.toMSecsSinceEpoch()});
    });
}

// Call it only after the versions are in the site index: once marked, Unindexed() no longer
// returns them. Ids not in the table change nothing.
std::optional<QString> TeamState::MarkIndexed(const QStringList &ids)
{
    return InTransaction([&]() -> std::optional<QString> {
        for (const QString &id : ids) {
            if (auto failed = Exec(QStringLiteral("UPDATE versions SET indexed = 1 WHERE id = ?"), {id}))
                return failed;
        }
        return std::nullopt;
    });
}

} // namespace kv717
