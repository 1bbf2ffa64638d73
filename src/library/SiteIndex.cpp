/*
 * Keeps an SQLite index of configuration versions grouped by site and searchable by the words of
 * their cards. Open() has to succeed first, as queries run on the connection it adds. Versions
 * come in through Add, AddAll or Rebuild, which run AddOne inside one transaction; AddOne also
 * keeps the summary columns and the search words in step with the versions. Reading methods give
 * an empty result or false when a query fails, while writing ones return the reason. Configuration
 * files are only read: the index holds their hashes and places, not their bytes.
 */
#include "library/SiteIndex.h"

#include "journal/Journal.h"
#include "library/SiteHistory.h"
#include "library/VersionBytes.h"
#include "platform/SystemUser.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QVariant>

#include <algorithm>
#include <map>


namespace kv717 {
namespace {

// Marks the file as this program's index ("KV71"), so a foreign database is told from ours.
constexpr int ApplicationId = 0x4B563731;
// Raised whenever the tables change; an index of another version is made again.
constexpr int SchemaVersion = 1;

// SQLite's result codes as the driver reports them.
constexpr char Busy[] = "5";
constexpr char Locked[] = "6";
constexpr char Corrupt[] = "11";
// SQLite's primary result codes for a full disk, and for an input/output error,
// which is what some systems (Windows among them) give when the disk is full.
constexpr int Full = 13;
constexpr int InputOutput = 10;
// Less room than this where the library is, with an input/output error: a full disk.
constexpr qint64 FullDiskBytes = 1024 * 1024;

/// True when an error of the library in file comes from a full disk.
bool DiskIsFull(const QString &file, const QString &code)
{
    // The low byte of an extended result code is the primary one: 778, a failed write, gives 778 &
    // 0xff = 10, InputOutput.
    const int primary = code.toInt() & 0xff;
    if (primary == Full)
        return true;
    // An input/output error alone proves nothing about room, so the free space of the volume
    // holding the library decides.
    const QStorageInfo disk(QFileInfo(file).absolutePath());
    return primary == InputOutput && disk.isValid() && disk.bytesAvailable() < FullDiskBytes;
}
constexpr char NotADatabase[] = "26";

// Prepare() runs these in order, one statement an entry. The UNIQUE keys carry the rules AddOne
// leans on with INSERT OR IGNORE: one row a site, one row for a version of the same place, time,
// event and bytes. A change here needs a higher SchemaVersion, or Open() takes old tables for
// current ones.
const char *const Schema[] = {
    "CREATE TABLE sites(id INTEGER PRIMARY KEY, name TEXT NOT NULL, address TEXT NOT NULL, account TEXT NOT NULL,"
    " grp TEXT NOT NULL, phone TEXT NOT NULL DEFAULT '', installer TEXT NOT NULL DEFAULT '',"
    " notes TEXT NOT NULL DEFAULT '', zones TEXT NOT NULL DEFAULT '', card_time INTEGER NOT NULL DEFAULT -1,"
    // What the list shows, kept here as versions come so that a search reads one row a site.
    " models TEXT NOT NULL DEFAULT '', last_time INTEGER NOT NULL DEFAULT -1, not_written INTEGER NOT NULL DEFAULT 0,"
    " UNIQUE(name, address, account, grp))",
    // Per site and model: when last seen, the newest saved or edited image and the
    // device's newest known image, so the list needs no pass over the versions.
    "CREATE TABLE site_models(site_id INTEGER NOT NULL, model TEXT NOT NULL, last_time INTEGER NOT NULL,"
    " edit_time INTEGER NOT NULL DEFAULT -1, edit_hash TEXT NOT NULL DEFAULT '',"
    " device_time INTEGER NOT NULL DEFAULT -1, device_hash TEXT NOT NULL DEFAULT '', PRIMARY KEY(site_id, model))",
    "CREATE TABLE devices(site_id INTEGER NOT NULL, model TEXT NOT NULL, port TEXT NOT NULL, version TEXT NOT NULL,"
    " UNIQUE(site_id, model, port, version))",
    "CREATE TABLE versions(id INTEGER PRIMARY KEY, site_id INTEGER NOT NULL, model TEXT NOT NULL,"
    " time INTEGER NOT NULL, event TEXT NOT NULL, place TEXT NOT NULL, in_journal INTEGER NOT NULL,"
    " content_hash TEXT NOT NULL, image_hash TEXT NOT NULL, who TEXT NOT NULL, source TEXT NOT NULL,"
    " UNIQUE(place, time, event, content_hash))",
    "CREATE INDEX versions_of_site ON versions(site_id, time)",
    "CREATE INDEX versions_by_hash ON versions(content_hash)",
    "CREATE VIRTUAL TABLE site_words USING fts5(name, address, account, phone, notes, zones,"
    " tokenize = 'unicode61')",
};

// Events that set edit_hash, the side of the "not written" comparison that stands for what was
// prepared on the computer.
bool IsEditEvent(const QString &event)
{
    return event == SavedEvent() || event == JournalEventName(JournalEvent::Unsaved) ||
           event == JournalEventName(JournalEvent::Carried);
}

// Events after which the device is known to hold the version's image; they set device_hash.
bool IsDeviceEvent(const QString &event)
{
    return event == JournalEventName(JournalEvent::Read) || event == JournalEventName(JournalEvent::Written);
}

// Wider than IsDeviceEvent by Replaced, which counts as a visit and names a device but must not
// move device_hash: it is what the device held before a write.
bool IsFromDevice(const QString &event)
{
    return IsDeviceEvent(event) || event == JournalEventName(JournalEvent::Replaced);
}

/// The port and the device's version of a source DeviceSource made.
SiteDevice DeviceOf(const QString &model, const QString &source)
{
    // "COM3, версия прибора 12" gives port "COM3" and version "12"; a source without that ending
    // becomes the port whole, with an empty version.
    static const QRegularExpression withVersion(QStringLiteral("^(.*), версия прибора (\\d+)$"));
    const QRegularExpressionMatch match = withVersion.match(source);
    return match.hasMatch() ? SiteDevice{model, match.captured(1), match.captured(2)} : SiteDevice{model, source, {}};
}

// One line a zone, number and name parted by a tab, as ReadZones takes it apart. AddOne also
// compares this text with the stored one to see whether the zones changed.
QString ZonesText(const ObjectCard &card)
{
    QStringList lines;
    for (auto zone = card.zoneNames.cbegin(); zone != card.zoneNames.cend(); ++zone)
        lines << QStringLiteral("%1\t%2").arg(zone.key()).arg(zone.value());
    return lines.join(QLatin1Char('\n'));
}

void ReadZones(const QString &text, ObjectCard &card)
{
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Cut at the first tab only, so a tab inside a name stays part of it.
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        card.SetZoneName(line.left(tab).toInt(), line.mid(tab + 1));
    }
}

/// The words of a search as a full-text query: each a prefix, all required.
QString MatchQuery(const QString &words)
{
    // Splitting at whatever is no letter, digit or underscore keeps quotes and query operators out
    // of the full-text syntax, and the Unicode option makes \w take in Cyrillic. "Ленина 5-а"
    // becomes "Ленина"* "5"* "а"*, and terms side by side must all match.
    static const QRegularExpression separators(QStringLiteral("[^\\w]+"), QRegularExpression::UseUnicodePropertiesOption);
    QStringList terms;
    // As the words were indexed: an archive from macOS spells "й" in two characters.
    for (const QString &word : words.normalized(QString::NormalizationForm_C).split(separators, Qt::SkipEmptyParts))
        terms << QStringLiteral("\"%1\"*").arg(word);
    return terms.join(QLatin1Char(' '));
}

/// Text as the search takes it: one spelling for letters that have two (NFC).
QString Composed(const QString &text) { return text.normalized(QString::NormalizationForm_C); }

// Milliseconds since the epoch, free of any time zone, so that SQL orders and compares times as
// plain integers.
qint64 Stamp(const QDateTime &time) { return time.toMSecsSinceEpoch(); }
// In UTC: turning every listed time into local time costs more than the search.
QDateTime TimeOf(const QVariant &stamp) { return QDateTime::fromMSecsSinceEpoch(stamp.toLongLong(), Qt::UTC); }

} // namespace

QString NoSiteName() { return QStringLiteral("Без объекта"); }
QString NotWrittenMark() { return QStringLiteral("не записано в прибор"); }
// Stored as it stands in versions.event and compared by IsEditEvent: another wording would leave
// the rows already stored unrecognised as edits.
QString SavedEvent() { return QStringLiteral("saved"); }

// A group is set only for versions whose card has no name; there it is the device model, so model
// X shows as "Без объекта (X)".
QString SiteSummary::Title() const
{
    return group.isEmpty() ? card.Field(CardField::Name) : QStringLiteral("%1 (%2)").arg(NoSiteName(), group);
}

// absolutePath() of the journal's folder is its parent, so the index lies beside the journal and
// not in it. This holds while DefaultFolder() ends without a slash.
QString SiteIndex::DefaultFile()
{
    return QFileInfo(Journal::DefaultFolder()).absolutePath() + QStringLiteral("/sites.sqlite");
}

// Opens nothing yet. Qt keeps connections in one table by name for the whole process, so each
// object takes a number of its own; two indexes of the same file then never share a connection.
SiteIndex::SiteIndex(const QString &file, int busyWaitMs) : m_file(file), m_busyWaitMs(busyWaitMs)
{
    static QAtomicInteger<quint64> opened;
    m_connection = QStringLiteral("kv717-sites-%1").arg(opened.fetchAndAddRelaxed(1));
}

// Statements prepared once for the connection: indexing a whole journal runs each many times.
struct SiteIndex::Statements {
    // Keyed by the SQL text. A std::map leaves its nodes in place when others are added, so a
    // reference from Statement() stays good until m_statements is reset.
    std::map<QString, QSqlQuery> prepared;
};

SiteIndex::~SiteIndex()
{
    // The prepared queries go first: Qt wants no query left on a connection when it is removed.
    // The database handle below is a temporary for the same reason, gone before removeDatabase().
    m_statements.reset();
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

// Turns a database error into the message kept in m_lastError and returns it, so that a caller can
// write "return Fail(...)". The text tells apart what the user can do: wait, make room, or read
// the system's own words.
std::optional<QString> SiteIndex::Fail(const QString &what, const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    // Set afresh at each call, so a failure of another kind clears what an earlier busy one left.
    m_inUse = code == QLatin1String(Busy) || code == QLatin1String(Locked);
    if (m_inUse)
        m_lastError = QStringLiteral("The site library %1 is in use by another program (waited %2 s); try again "
                                     "when it is done.")
                          .arg(m_file)
                          .arg(m_busyWaitMs / 1000.0);
    else if (DiskIsFull(m_file, code))
        m_lastError = QStringLiteral("The site library %1: %2: the disk is full; make room on it and try again.")
                          .arg(QDir::toNativeSeparators(m_file), what);
    else
        m_lastError = QStringLiteral("The site library %1: %2: %3").arg(m_file, what, error.text());
    return m_lastError;
}

// Gives the one query kept for this SQL text, prepared at its first use. A second call with the
// same text returns the same object, so its rows must be read before it is run again. A failed
// prepare shows when the caller executes the query.
QSqlQuery &SiteIndex::Statement(const QString &sql)
{
    if (!m_statements)
        m_statements = std::make_unique<Statements>();
    auto found = m_statements->prepared.find(sql);
    if (found == m_statements->prepared.end()) {
        found = m_statements->prepared.emplace(sql, QSqlQuery(QSqlDatabase::database(m_connection, false))).first;
        found->second.prepare(sql);
    }
    return found->second;
}

// For statements with no values to bind. The first three words name the statement in a message:
// "DELETE FROM sites WHERE id = 4" is reported as "DELETE FROM sites".
std::optional<QString> SiteIndex::Exec(const QString &sql)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(sql))
        return Fail(sql.section(QLatin1Char(' '), 0, 2), query.lastError());
    return std::nullopt;
}

// Opens the index, or makes it when the file is new or empty. An index that cannot be used is
// moved aside in the first round, and the second makes a new one in its place; any other failure
// returns at once and leaves the file where it is.
std::optional<QString> SiteIndex::Open()
{
    if (!QDir().mkpath(QFileInfo(m_file).absolutePath())) {
        m_lastError = QStringLiteral("The site library's folder %1 cannot be made.").arg(QFileInfo(m_file).absolutePath());
        return m_lastError;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        m_lastError = QStringLiteral("The toolkit's SQLite driver is not installed (Debian: libqt6sql6-sqlite).");
        return m_lastError;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Cards' notes may hold door codes: the index is the user's alone, as the journal
        // is. Made so before the driver makes it; its WAL files take its permissions.
        const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QFile made(m_file);
        // NewOnly fails when another program made the file in the meantime, so its content is
        // never cut off. The empty file made here is a valid empty database to SQLite.
        if (!QFileInfo::exists(m_file) && made.open(QIODevice::WriteOnly | QIODevice::NewOnly, owner))
            made.close();
        for (const char *companion : {"", "-wal", "-shm"}) {
            const QString name = m_file + QLatin1String(companion);
            // Links are passed over, since setPermissions() would change the file they lead to.
            if (QFileInfo(name).isFile() && !QFileInfo(name).isSymLink())
                QFile::setPermissions(name, owner);
        }
        {
            // The second round finds the connection there already and only opens it again.
            QSqlDatabase db = QSqlDatabase::contains(m_connection) ? QSqlDatabase::database(m_connection, false)
                                                                   : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
            db.setDatabaseName(m_file);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyWaitMs));
            if (!db.open())
                return Fail(QStringLiteral("open"), db.lastError());
        }
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        QSqlQuery query(db);
        // Each statement let go at once: one left open would hold a transaction.
        const auto pragma = [&query](const char *name) {
            const std::optional<qint64> value =
                query.exec(QString::fromLatin1("PRAGMA %1").arg(QLatin1String(name))) && query.next()
                    ? std::optional<qint64>(query.value(0).toLongLong())
                    : std::nullopt;
            query.finish();
            return value;
        };
        // Each question is asked only when the one before was answered, so query.lastError()
        // further down still belongs to the one that failed.
        const std::optional<qint64> application = pragma("application_id");
        const std::optional<qint64> version = application ? pragma("user_version") : std::nullopt;
        // This is SQLite's own counter, raised as tables are made and 0 in an empty database; the
        // program's SchemaVersion is kept in user_version.
        const std::optional<qint64> tables = version ? pragma("schema_version") : std::nullopt;
        // The first page holds the tables' list: a file damaged there fails here.
        const bool listed = tables && query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && query.next();
        query.finish();
        if (!tables || !listed) {
            const QString code = query.lastError().nativeErrorCode();
            // Only damage and a file that is no database lead on to the move aside. A busy or
            // unreadable index returns here: moving it would take it from a program that is using
            // it.
            if (code != QLatin1String(Corrupt) && code != QLatin1String(NotADatabase))
                return Fail(QStringLiteral("read"), query.lastError());
        } else if (*application == ApplicationId && *version == SchemaVersion) {
            // Damage past the first pages shows only in a check, cheap at this size.
            const bool checked = query.exec(QStringLiteral("PRAGMA quick_check")) && query.next();
            // quick_check answers a single row "ok" for a sound file, and otherwise rows naming
            // the damage.
            const bool sound = checked && query.value(0).toString() == QLatin1String("ok");
            const QString code = query.lastError().nativeErrorCode();
            query.finish();
            if (sound)
                return Exec(QStringLiteral("PRAGMA journal_mode = WAL"));
            // A check that ran and found damage goes on to the move aside, as do the two codes for
            // a broken file; a check that could not run for another reason does not.
            if (!checked && code != QLatin1String(Corrupt) && code != QLatin1String(NotADatabase))
                return Fail(QStringLiteral("check"), query.lastError());
        } else if (*application == 0 && *tables == 0) {
            // No application id and no tables: a file just made, or an empty one. A foreign
            // database that has tables does not get here, so its content is never added to.
            m_made = true;
            return Prepare();
        }
        // Damaged, another program's, or an index of another version: kept aside, never lost.
        query = QSqlQuery();
        // Closed before the rename, since Windows refuses to rename a file that is open.
        db.close();
        // The time down to the millisecond gives each file set aside its own name; QFile::rename()
        // does not overwrite one that exists.
        const QString aside = m_file + QStringLiteral(".aside-%1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
        if (!QFile::rename(m_file, aside)) {
            m_lastError = QStringLiteral("The site library %1 is damaged or not this program's, and cannot be moved "
                                         "aside; move it away by hand.").arg(m_file);
            return m_lastError;
        }
        // SQLite finds these companions by the database's name. The -wal file may hold committed
        // changes not yet in the main file, so it has to follow it, and one left behind would lie
        // beside the new index.
        for (const char *companion : {"-wal", "-shm"})
            QFile::rename(m_file + QLatin1String(companion), aside + QLatin1String(companion));
        // Remembers where the old index went; the loop then starts over with no file at the place.
        m_movedAside = aside;
    }
    // Reached when the second round, too, ended in a move aside.
    m_lastError = QStringLiteral("The site library %1 cannot be made.").arg(m_file);
    return m_lastError;
}

// Sets up an empty database. The journal mode comes before the transaction because SQLite cannot
// switch to WAL inside one.
std::optional<QString> SiteIndex::Prepare()
{
    if (auto failed = Exec(QStringLiteral("PRAGMA journal_mode = WAL")))
        return failed;
    return InTransaction([this]() -> std::optional<QString> {
        QStringList statements;
        for (const char *statement : Schema)
            statements << QString::fromLatin1(statement);
        statements << QStringLiteral("PRAGMA application_id = %1").arg(ApplicationId)
                   << QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion);
        for (const QString &statement : std::as_const(statements)) {
            if (auto failed = Exec(statement))
                return failed;
        }
        return std::nullopt;
    });
}

// One version still needs the transaction of AddAll, as AddOne writes to several tables that must
// agree.
std::optional<QString> SiteIndex::Add(const VersionInput &input) { return AddAll({input}); }

// Commits when work returns nothing and rolls back when it returns a reason or the commit itself
// fails. Transactions do not nest in SQLite, so work must not call Add, AddAll or Rebuild; that is
// why JoinUnnamed and Rebuild use AddOne.
std::optional<QString> SiteIndex::InTransaction(const std::function<std::optional<QString>()> &work, TransactionStart start)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (start == TransactionStart::Immediate) {
        // Takes the write lock before the first read, so what is read stays true until the commit.
        if (auto failed = Exec(QStringLiteral("BEGIN IMMEDIATE")))
            return failed;
    } else if (!db.transaction()) {
        return Fail(QStringLiteral("begin"), db.lastError());
    }
    std::optional<QString> failed = work();
    if (!failed && !db.commit())
        failed = Fail(QStringLiteral("commit"), db.lastError());
    if (failed)
        db.rollback();
    return failed;
}

// All or nothing: one input that holds no configuration undoes the whole batch. Rebuild filters
// its inputs itself for this reason.
std::optional<QString> SiteIndex::AddAll(const QList<VersionInput> &inputs)
{
    return InTransaction([&]() -> std::optional<QString> {
        for (const VersionInput &input : inputs) {
            if (auto failed = AddOne(input))
                return failed;
        }
        return std::nullopt;
    });
}

// Must run inside a transaction. Finds or makes the site, inserts the version, and only if it was
// new goes on to the card, the search words, the row of its model, the list's columns and the
// device. With into set the version goes to that site whatever its own card says, and the site's
// card is left alone.
std::optional<QString> SiteIndex::AddOne(const VersionInput &input, std::optional<qint64> into)
{
    const std::optional<ProgramState> state = LoadConfiguration(input.bytes);
    if (!state) {
        m_lastError = QStringLiteral("%1 holds no configuration; not indexed.").arg(input.place);
        return m_lastError;
    }
    const ObjectCard &card = state->Card;
    // The name alone decides. A card with an address but no name counts as unnamed: its address
    // and account are left out of the key, and the version is grouped under its device model.
    const bool named = !card.Field(CardField::Name).isEmpty();
    const QString none;
    const QString name = named ? card.Field(CardField::Name) : none;
    const QString address = named ? card.Field(CardField::Address) : none;
    const QString account = named ? card.Field(CardField::Account) : none;
    const QString group = named ? none : state->CurrentDevice;
    const qint64 time = Stamp(input.time);
    const QString contentHash = ContentHash(input.bytes);
    const QString imageHash = ImageHash(*state);
    // The first of three that is not empty: who the caller names, the installer on the card, the
    // login name.
    const QString who = !input.who.isEmpty() ? input.who
                        : !card.Field(CardField::Installer).isEmpty() ? card.Field(CardField::Installer)
                                                                       : LoginName();

    QSqlQuery *query = nullptr;
    // Leaves query on the statement just run. Row counts and columns have to be taken before the
    // next run, which points it elsewhere.
    const auto run = [&](const QString &sql, const QVariantList &values) -> std::optional<QString> {
        query = &Statement(sql);
        // A null text would go in as NULL: every text column holds "" for nothing.
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &value = values[i];
            query->bindValue(i, value.typeId() == QMetaType::QString && value.toString().isNull()
                                    ? QVariant(QLatin1String(""))
                                    : value);
        }
        if (!query->exec())
            return Fail(sql.section(QLatin1Char(' '), 0, 2), query->lastError());
        return std::nullopt;
    };
    // Stays false when into is given, so a version JoinUnnamed adds again cannot start another
    // join.
    bool siteMade = false;
    if (into) {
        if (auto failed = run(QStringLiteral("SELECT id, card_time, phone, notes, zones FROM sites WHERE id = ?"), {*into}))
            return failed;
    } else {
        if (auto failed = run(QStringLiteral("INSERT OR IGNORE INTO sites(name, address, account, grp) VALUES(?, ?, ?, ?)"),
                              {name, address, account, group}))
            return failed;
        // 1 for a site just made, 0 when the UNIQUE key found it there. Read now, because the
        // SELECT below moves query on.
        siteMade = query->numRowsAffected() > 0;
        if (auto failed = run(QStringLiteral("SELECT id, card_time, phone, notes, zones FROM sites WHERE name = ? AND "
                                             "address = ? AND account = ? AND grp = ?"),
                              {name, address, account, group}))
            return failed;
    }
    if (!query->next())
        return Fail(QStringLiteral("site"), query->lastError());
    const qint64 site = query->value(0).toLongLong();
    const qint64 cardTime = query->value(1).toLongLong();
    const QString zones = ZonesText(card);
    // The words are written again only when they change: most versions keep their card.
    const bool newWords = cardTime < 0 || query->value(2).toString() != card.Field(CardField::Phone) ||
                          query->value(3).toString() != card.Field(CardField::Notes) || query->value(4).toString() != zones;
    // Everything needed is copied out, so the read ends here and holds no cursor on sites while
    // its rows are changed below.
    query->finish();

    if (auto failed = run(QStringLiteral("INSERT OR IGNORE INTO versions(site_id, model, time, event, place, in_journal, "
                                         "content_hash, image_hash, who, source) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          {site, state->CurrentDevice, time, input.event, input.place, int(input.inJournal), contentHash,
                           imageHash, who, input.source}))
        return failed;
    // The same place, time, event and bytes are held already. Nothing further is touched, so
    // adding a version twice changes neither the card nor the summary.
    if (query->numRowsAffected() == 0)
        return std::nullopt;

    // The site's card is its newest version's; a version joined to it has none of its own.
    if (!into && time >= cardTime) {
        // An equal time gets here too, so of two versions at one moment the later added gives the
        // card. With card_time 2000, a version from 1500 joins the history and leaves the card as
        // it is.
        const QStringList names = card.zoneNames.values();
        const QVariantList fields = {card.Field(CardField::Phone), card.Field(CardField::Installer),
                                     card.Field(CardField::Notes), zones, time, site};
        if (auto failed = run(QStringLiteral("UPDATE sites SET phone = ?, installer = ?, notes = ?, zones = ?, card_time = ? "
                                             "WHERE id = ?"),
                              fields))
            return failed;
        if (newWords) {
            // The row's id is the site's id, by which Search finds the site again. Name, address
            // and account are the site's key and cannot change, so newWords compares only the
            // phone, the notes and the zones; at a first card the DELETE matches nothing.
            if (auto failed = run(QStringLiteral("DELETE FROM site_words WHERE rowid = ?"), {site}))
                return failed;
            if (auto failed = run(QStringLiteral("INSERT INTO site_words(rowid, name, address, account, phone, notes, zones) "
                                                 "VALUES(?, ?, ?, ?, ?, ?, ?)"),
                                  {site, Composed(name), Composed(address), Composed(account),
                                   Composed(card.Field(CardField::Phone)), Composed(card.Field(CardField::Notes)),
                                   Composed(names.join(QLatin1Char(' ')))}))
                return failed;
        }
    }
    // Only a read or a write at the device is a visit; -1 stands for none yet.
    const qint64 visit = IsFromDevice(input.event) ? time : -1;
    // The row is made for an edit as well, since newest() below only updates. An edit passes -1,
    // so with last_time 5000 max(5000, -1) keeps the last visit.
    if (auto failed = run(QStringLiteral("INSERT INTO site_models(site_id, model, last_time) VALUES(?, ?, ?) "
                                         "ON CONFLICT DO UPDATE SET last_time = max(last_time, excluded.last_time)"),
                          {site, state->CurrentDevice, visit}))
        return failed;
    // Column names cannot be bound, so "edit" or "device" is put into the text, and each gets its
    // own prepared statement. The time is bound twice, as the new value and as the bound: an older
    // version added late replaces nothing.
    const auto newest = [&](const char *column) {
        return run(QStringLiteral("UPDATE site_models SET %1_time = ?, %1_hash = ? WHERE site_id = ? AND model = ? "
                                  "AND %1_time <= ?")
                       .arg(QLatin1String(column)),
                   {time, imageHash, site, state->CurrentDevice, time});
    };
    if (IsEditEvent(input.event)) {
        if (auto failed = newest("edit"))
            return failed;
    }
    if (IsDeviceEvent(input.event)) {
        if (auto failed = newest("device"))
            return failed;
    }
    // Worked out anew from site_models. A model counts as not written when it has an edit whose
    // image is not the device's newest known one; a device never read has the hash '' and so
    // differs. max() makes one such model enough: images A/A give 0, B/A give 1, the site gets 1.
    // Models are joined with spaces and split at them in Summaries, so a model's name must hold
    // none.
    if (auto failed = run(QStringLiteral("UPDATE sites SET"
                                         " models = (SELECT group_concat(model, ' ') FROM site_models WHERE site_id = ?),"
                                         " last_time = (SELECT max(last_time) FROM site_models WHERE site_id = ?),"
                                         " not_written = (SELECT max(edit_hash <> '' AND edit_hash <> device_hash)"
                                         " FROM site_models WHERE site_id = ?) WHERE id = ?"),
                          {site, site, site, site}))
        return failed;
    // Without a source there is no port to name. The table's UNIQUE key keeps one row for the same
    // model, port and version, however often the device is visited.
    if (IsFromDevice(input.event) && !input.source.isEmpty()) {
        const SiteDevice device = DeviceOf(state->CurrentDevice, input.source);
        if (auto failed = run(QStringLiteral("INSERT OR IGNORE INTO devices(site_id, model, port, version) VALUES(?, ?, ?, ?)"),
                              {site, device.model, device.port, device.version}))
            return failed;
    }
    // The card first filled in after a read and a write: those versions are this site's.
    if (named && siteMade)
        return JoinUnnamed(site, state->CurrentDevice, imageHash, time);
    return std::nullopt;
}

// Moves versions from the unnamed site of the same model to a site just made, by deleting each and
// adding it again with AddOne. It runs in the caller's transaction, so a failure midway undoes the
// moves and the new site together.
std::optional<QString> SiteIndex::JoinUnnamed(qint64 site, const QString &model, const QString &imageHash, qint64 time)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT id FROM sites WHERE name = '' AND address = '' AND account = '' AND grp = ?"));
    query.addBindValue(model);
    if (!query.exec())
        return Fail(QStringLiteral("unnamed"), query.lastError());
    // No version of this model was ever stored without a name, so there is nothing to join.
    if (!query.next())
        return std::nullopt;
    const qint64 unnamed = query.value(0).toLongLong();
    query.finish();
    // The versions with the image the site was named with; for each write among them, the
    // device's versions since its write before (its read, and what it held).
    query.prepare(QStringLiteral(
        "SELECT v.id FROM versions v WHERE v.site_id = ? AND v.time <= ? AND (v.image_hash = ? OR EXISTS ("
        " SELECT 1 FROM versions w WHERE w.site_id = ? AND w.image_hash = ? AND w.time <= ? AND w.event = ?"
        " AND w.source <> '' AND w.source = v.source AND v.time <= w.time AND v.time > COALESCE(("
        "  SELECT max(e.time) FROM versions e WHERE e.source = w.source AND e.event = ? AND e.time < w.time), -1)))"));
    // Say one source has a write at 50, a read at 100 and a write of image B at 200, and the site
    // is named with B at 300. The write at 200 joins by its image and the read at 100 through it,
    // as it falls after the write before. The write at 50 stays behind unless its image is B as
    // well.
    const QString written = JournalEventName(JournalEvent::Written);
    for (const QVariant &value : QVariantList{unnamed, time, imageHash, unnamed, imageHash, time, written, written})
        query.addBindValue(value);
    if (!query.exec())
        return Fail(QStringLiteral("join"), query.lastError());
    QSet<qint64> joined;
    while (query.next())
        joined.insert(query.value(0).toLongLong());
    // The ids are all gathered and the query ended before the loop below deletes from the table it
    // read.
    query.finish();
    if (joined.isEmpty())
        return std::nullopt;
    // History() returns a finished list, so deleting rows inside the loop does not disturb it.
    // Newest first does no harm either: AddOne compares times and lets no older version replace a
    // newer one.
    for (const SiteVersion &version : History(unnamed)) {
        // Reads and writes at the device only: a blank file is no visit to the site.
        if (!joined.contains(version.id) || !IsFromDevice(version.event))
            continue;
        // Its bytes are what it is added again with; one whose file is gone stays where it was.
        const VersionContent content = ReadVersion(*this, version);
        if (content.state != VersionState::Present)
            continue;
        // Deleted before it is added: the UNIQUE key would otherwise match the old row, and INSERT
        // OR IGNORE would leave the version with the unnamed site.
        if (auto failed = Exec(QStringLiteral("DELETE FROM versions WHERE id = %1").arg(version.id)))
            return failed;
        // The stored name of who made it is passed on, or AddOne would fall back to the card's
        // installer or the present login.
        if (auto failed = AddOne({content.bytes, version.time, version.event, version.place, version.inJournal,
                                  version.source, version.who},
                                 site))
            return failed;
    }
    query.prepare(QStringLiteral("SELECT count(*) FROM versions WHERE site_id = ?"));
    query.addBindValue(unnamed);
    if (!query.exec() || !query.next())
        return Fail(QStringLiteral("unnamed count"), query.lastError());
    const bool empty = query.value(0).toLongLong() == 0;
    query.finish();
    // The unnamed site goes only when nothing is left in it; versions that were not joined, or
    // whose bytes are gone, keep it.
    if (empty) {
        for (const QString &sql : {QStringLiteral("DELETE FROM site_models WHERE site_id = %1"),
                                   QStringLiteral("DELETE FROM devices WHERE site_id = %1"),
                                   QStringLiteral("DELETE FROM site_words WHERE rowid = %1"),
                                   QStringLiteral("DELETE FROM sites WHERE id = %1")}) {
            if (auto failed = Exec(sql.arg(unnamed)))
                return failed;
        }
    }
    return std::nullopt;
}

// Indexes a file of the journal under the path given. Who made it is left empty for AddOne to fill
// in.
std::optional<QString> SiteIndex::AddJournalEntry(const QDateTime &time, const QString &event, const QString &path,
                                                  const QString &source)
{
    const std::optional<QByteArray> bytes = ReadConfigurationFile(path);
    if (!bytes) {
        m_lastError = QStringLiteral("%1 cannot be read; not indexed.").arg(path);
        return m_lastError;
    }
    return Add({*bytes, time, event, path, true, source, {}});
}

std::optional<QString> SiteIndex::AddSavedFile(const QString &path, const QDateTime &time)
{
    // Stored as an absolute path, so that it holds whatever the working folder is later, and so
    // that Rebuild can match it with the files it finds in a folder.
    const QString place = QFileInfo(path).absoluteFilePath();
    const std::optional<QByteArray> bytes = ReadConfigurationFile(place);
    if (!bytes) {
        m_lastError = QStringLiteral("%1 cannot be read; not indexed.").arg(place);
        return m_lastError;
    }
    // The false for inJournal is what makes the version one of SavedFiles(), which Rebuild carries
    // over.
    return Add({*bytes, time, SavedEvent(), place, false, {}, {}});
}

// Reads the list rows from sites alone. The where clause and the limit go into the text as they
// are, so a clause must be fixed text with ? for its values.
QList<SiteSummary> SiteIndex::Summaries(const QString &where, const QVariantList &values, int limit) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    // Named sites have an empty grp and so come first, by name; the unnamed ones follow by model.
    query.prepare(QStringLiteral(
                      "SELECT s.id, s.name, s.address, s.account, s.grp, s.phone, s.installer, s.notes, s.zones,"
                      " s.models, s.last_time, s.not_written FROM sites s %1"
                      " ORDER BY s.grp, s.name, s.address, s.account LIMIT %2")
                      .arg(where)
                      .arg(limit));
    for (const QVariant &value : values)
        query.addBindValue(value);
    QList<SiteSummary> sites;
    if (!query.exec())
        return sites;
    while (query.next()) {
        SiteSummary site;
        site.id = query.value(0).toLongLong();
        site.card.SetField(CardField::Name, query.value(1).toString());
        site.card.SetField(CardField::Address, query.value(2).toString());
        site.card.SetField(CardField::Account, query.value(3).toString());
        site.group = query.value(4).toString();
        site.card.SetField(CardField::Phone, query.value(5).toString());
        site.card.SetField(CardField::Installer, query.value(6).toString());
        site.card.SetField(CardField::Notes, query.value(7).toString());
        ReadZones(query.value(8).toString(), site.card);
        site.models = query.value(9).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // group_concat() promises no order, so the models are sorted here.
        site.models.sort();
        // -1 means no visit yet, and lastVisit then keeps its default.
        if (const qint64 visit = query.value(10).toLongLong(); visit >= 0)
            site.lastVisit = TimeOf(visit);
        site.notWritten = query.value(11).toInt() != 0;
        sites << site;
    }
    return sites;
}

// Words without a single letter, digit or underscore, such as "--", leave no terms and list the
// sites as an empty search does; an empty MATCH would be an error.
QList<SiteSummary> SiteIndex::Search(const QString &words, int limit) const
{
    const QString match = MatchQuery(words);
    if (match.isEmpty())
        return Summaries({}, {}, limit);
    return Summaries(QStringLiteral("WHERE s.id IN (SELECT rowid FROM site_words WHERE site_words MATCH ?)"), {match}, limit);
}

std::optional<SiteSummary> SiteIndex::Site(qint64 id) const
{
    const QList<SiteSummary> sites = Summaries(QStringLiteral("WHERE s.id = ?"), {id}, 1);
    return sites.isEmpty() ? std::nullopt : std::optional<SiteSummary>(sites.first());
}

// Newest first, the later added first at equal times: the order ChangesSincePrevious relies on.
QList<SiteVersion> SiteIndex::History(qint64 siteId) const
{
    return Versions(QStringLiteral("WHERE site_id = ? ORDER BY time DESC, id DESC"), {siteId});
}

// A short text to compare with an earlier one and see whether versions outside folder came or
// went. Twelve of them with the highest id 40 give "12 40", none give "0 0", and a failed query
// gives an empty text.
QString SiteIndex::VersionsMark(const QString &folder) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // The closing slash keeps "/a/bc" from counting as inside "/a/b". Comparing with substr()
    // rather than LIKE means that % and _ in a folder's name are plain characters.
    const QString prefix = QDir::cleanPath(folder) + QLatin1Char('/');
    query.prepare(QStringLiteral("SELECT count(*), coalesce(max(id), 0) FROM versions WHERE substr(place, 1, ?) <> ?"));
    query.addBindValue(int(prefix.size()));
    query.addBindValue(prefix);
    if (!query.exec() || !query.next())
        return {};
    return QStringLiteral("%1 %2").arg(query.value(0).toLongLong()).arg(query.value(1).toLongLong());
}

QList<SiteVersion> SiteIndex::AllVersions() const { return Versions(QStringLiteral("ORDER BY time, id"), {}); }

// The shared reader behind History and AllVersions; clauses is fixed text that may hold ? for the
// values.
QList<SiteVersion> SiteIndex::Versions(const QString &clauses, const QVariantList &values) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT id, site_id, model, time, event, place, in_journal, content_hash, image_hash, who, "
                                 "source FROM versions %1").arg(clauses));
    for (const QVariant &value : values)
        query.addBindValue(value);
    QList<SiteVersion> versions;
    if (!query.exec())
        return versions;
    while (query.next()) {
        // Filled by position: the columns of the SELECT must keep the order of SiteVersion's
        // members.
        SiteVersion version{query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toString(),
                            TimeOf(query.value(3)), query.value(4).toString(), query.value(5).toString(),
                            query.value(6).toBool(), query.value(7).toString(), query.value(8).toString(),
                            query.value(9).toString(), query.value(10).toString()};
        // Looked up on disk at each call and not stored. It tells only whether a file is there;
        // whether it still holds the same bytes takes ReadVersion.
        version.missing = !QFileInfo(version.place).isFile();
        versions << version;
    }
    return versions;
}

QList<SiteDevice> SiteIndex::Devices(qint64 siteId) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT model, port, version FROM devices WHERE site_id = ? ORDER BY model, port, version"));
    query.addBindValue(siteId);
    QList<SiteDevice> devices;
    if (query.exec()) {
        while (query.next())
            devices << SiteDevice{query.value(0).toString(), query.value(1).toString(), query.value(2).toString()};
    }
    return devices;
}

// The place is left out on purpose of the comparison: the same bytes, time and event under another
// path count as held.
bool SiteIndex::Holds(const QString &contentHash, const QDateTime &time, const QString &event) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT 1 FROM versions WHERE content_hash = ? AND time = ? AND event = ? LIMIT 1"));
    query.addBindValue(contentHash);
    query.addBindValue(Stamp(time));
    query.addBindValue(event);
    return query.exec() && query.next();
}

// Where these bytes were once seen. A file may have changed since, so a caller has to hash what it
// reads there, as ReadVersion does.
QStringList SiteIndex::PlacesOf(const QString &contentHash) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT DISTINCT place FROM versions WHERE content_hash = ?"));
    query.addBindValue(contentHash);
    QStringList places;
    if (query.exec()) {
        while (query.next())
            places << query.value(0).toString();
    }
    return places;
}

QList<SiteVersion> SiteIndex::SavedFiles() const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    QList<SiteVersion> files;
    if (!query.exec(QStringLiteral("SELECT id, site_id, model, time, event, place, content_hash, who, source FROM versions "
                                   "WHERE in_journal = 0 ORDER BY time, id")))
        return files;
    while (query.next()) {
        // image_hash is not read here and stays empty, which shifts the later columns: who is
        // column 7 and source column 8, not 9 and 10 as in Versions().
        SiteVersion version{query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toString(),
                            TimeOf(query.value(3)), query.value(4).toString(), query.value(5).toString(),
                            false, query.value(6).toString(), {}, query.value(7).toString(), query.value(8).toString()};
        version.missing = !QFileInfo(version.place).isFile();
        files << version;
    }
    return files;
}

// Makes the index anew from the files it knows and the journal. The slow reading is done first
// without a lock; the transaction then takes in what came meanwhile, empties the tables and adds
// everything again.
std::optional<QString> SiteIndex::Rebuild(const Journal &journal)
{
    // What only the index knew: the files saved into, with when and by whom.
    QList<VersionInput> inputs;
    // Places whose present bytes were looked at already, so that neither a second version of the
    // same file nor the folder scan takes them twice.
    QSet<QString> known;
    QSet<QString> folders;
    QSet<qint64> savedSeen;
    const auto takeSaved = [&](const SiteVersion &file) {
        savedSeen.insert(file.id);
        folders.insert(QFileInfo(file.place).absolutePath());
        // Saved over since: the bytes are in the journal's copy, or wherever else the index saw them.
        const VersionContent content = ReadVersion(*this, file);
        // The version keeps its own time, event and place even when its bytes came from a copy
        // elsewhere.
        if (content.state == VersionState::Present)
            inputs << VersionInput{content.bytes, file.time, file.event, file.place, false, file.source, file.who};
        if (known.contains(file.place))
            return;
        known.insert(file.place);
        // Changed by another program since: its bytes as they are now.
        const std::optional<QByteArray> bytes = ReadConfigurationFile(file.place);
        // Taken only when the index has never seen these bytes; otherwise each rebuild would add a
        // known version again under the file's modification time.
        if (bytes && PlacesOf(ContentHash(*bytes)).isEmpty())
            inputs << VersionInput{*bytes, QFileInfo(file.place).lastModified(), SavedEvent(), file.place, false, {}, {}};
    };
    QSet<QString> entriesSeen;
    const auto takeEntry = [&](const JournalEntry &entry) {
        // Marked before the read, so an entry that cannot be read is not tried again in the second
        // pass.
        entriesSeen.insert(entry.path);
        if (const std::optional<QByteArray> bytes = ReadConfigurationFile(entry.path))
            inputs << VersionInput{*bytes, entry.time, entry.event, entry.path, true, entry.source, {}};
    };
    for (const SiteVersion &file : SavedFiles())
        takeSaved(file);
    // Configurations put into those folders by other means.
    for (const QString &folder : std::as_const(folders)) {
        // Only the folders themselves are searched, not those below them, and links are passed
        // over.
        const QFileInfoList found = QDir(folder).entryInfoList({QStringLiteral("*.cf8")}, QDir::Files | QDir::NoSymLinks);
        for (const QFileInfo &file : found) {
            if (known.contains(file.absoluteFilePath()))
                continue;
            if (const std::optional<QByteArray> bytes = ReadConfigurationFile(file.absoluteFilePath()); bytes && LoadConfiguration(*bytes))
                inputs << VersionInput{*bytes, file.lastModified(), SavedEvent(), file.absoluteFilePath(), false, {}, {}};
        }
    }
    for (const JournalEntry &entry : journal.Entries())
        takeEntry(entry);

    // Other programs wait from here until the index is made again; what they saved or
    // recorded while the files above were read is taken in too.
    return InTransaction(
        [&]() -> std::optional<QString> {
            // The write lock is held now, so this second look at the saved files is final.
            for (const SiteVersion &file : SavedFiles()) {
                if (!savedSeen.contains(file.id))
                    takeSaved(file);
            }
            for (const JournalEntry &entry : journal.Entries()) {
                if (!entriesSeen.contains(entry.path))
                    takeEntry(entry);
            }
            // Comes after the last takeSaved(), because SavedFiles(), ReadVersion() and PlacesOf()
            // read the rows deleted here. If a later step fails, the rollback brings the old index
            // back.
            for (const char *table : {"sites", "site_models", "devices", "versions", "site_words"}) {
                if (auto failed = Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table))))
                    return failed;
            }
            // In the order they happened, as the index took them: a card filled in later joins what came before.
            std::stable_sort(inputs.begin(), inputs.end(),
                             [](const VersionInput &a, const VersionInput &b) { return a.time < b.time; });
            // The sort is stable: inputs of the same time go in as they were gathered, and at an
            // equal time the last one in gives the site its card.
            for (const VersionInput &input : std::as_const(inputs)) {
                // A file that is no configuration stays out; the rest goes in.
                if (!LoadConfiguration(input.bytes))
                    continue;
                if (auto failed = AddOne(input))
                    return failed;
            }
            return std::nullopt;
        },
        TransactionStart::Immediate);
}

} // namespace kv717
