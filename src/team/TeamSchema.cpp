/*
 * Keeps the server's tables in step with the migration files built into the program. The schema
 * version is simply how many of those files have been applied, so the number of files is also the
 * newest version known. An upgrade runs in one transaction: lock, read the held version, apply the
 * rest, record the new version, commit. The other operations on the server call the read-only
 * check before their own work.
 */
#include "team/TeamSchema.h"

#include "team/TeamQueries.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace kv717 {
namespace {

/// The migrations' files, in their numbered order.
QStringList Migrations()
{
    // Sorted by name, so the numbers in the names need equal width for name order to be number
    // order. A file's place in this list is its step, so files may be added at the end but not
    // removed or reordered.
    return QDir(QStringLiteral(":/team/migrations")).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
}

/// The schema version the database holds: 0 for none, nothing when it cannot be read.
std::variant<int, ServerProblem> HeldVersion(TeamConnection &connection)
{
    QSqlQuery query(connection.database());
    if (!query.exec(QString::fromLatin1(team_sql::SchemaTable)) || !query.next())
        return connection.Problem(QStringLiteral("looking for the team library"), query.lastError());
    // The schema exists but its version table does not resolve for this role: reported as missing
    // rights, not as version 0, which would read as an empty database.
    if (!query.value(0).toBool() && query.value(1).toBool())
        return ServerProblem{ServerFailure::NoRights,
                             QStringLiteral("The role %1 has no rights on the team library of %2: the office gives them "
                                            "with progkv717-cli team allow %1 --group GROUP.")
                                 .arg(query.value(2).toString(), connection.name())};
    // Neither the table nor the schema is there: nothing has been made yet.
    if (!query.value(0).toBool())
        return 0;
    if (!query.exec(QString::fromLatin1(team_sql::SchemaVersion)) || !query.next())
        return connection.Problem(QStringLiteral("reading the team library's version"), query.lastError());
    return query.value(0).toInt();
}

ServerProblem NewerProblem(const TeamConnection &connection, int held)
{
    return {ServerFailure::Newer, QStringLiteral("The team library on %1 is of version %2, newer than this program knows "
                                                 "(%3); nothing was changed. Install the newer program.")
                                      .arg(connection.name())
                                      .arg(held)
                                      .arg(KnownSchemaVersion())};
}

} // namespace

int KnownSchemaVersion() { return int(Migrations().size()); }

std::variant<int, ServerProblem> InitSchema(TeamConnection &connection)
{
    QSqlDatabase db = connection.database();
    if (!db.transaction())
        return connection.Problem(QStringLiteral("starting the upgrade"), db.lastError());
    // Callers build the problem from lastError() before the rollback runs. The rollback also
    // releases the advisory lock, which lasts as long as the transaction.
    const auto fail = [&](const ServerProblem &problem) -> std::variant<int, ServerProblem> {
        db.rollback();
        return problem;
    };
    QSqlQuery query(db);
    if (!query.exec(QString::fromLatin1(team_sql::LockSchema)))
        return fail(connection.Problem(QStringLiteral("locking the team library"), query.lastError()));
    // Read only once the lock is held: an office that waited then sees the version the other one
    // committed and does not apply the same migrations again.
    const std::variant<int, ServerProblem> held = HeldVersion(connection);
    if (const ServerProblem *problem = std::get_if<ServerProblem>(&held))
        return fail(*problem);
    const int from = std::get<int>(held);
    const QStringList migrations = Migrations();
    if (from > migrations.size())
        return fail(NewerProblem(connection, from));
    // Starts at the first file not yet applied: with version 2 held and 5 files, it runs
    // migrations[2] to migrations[4] and records 5. With 5 held it runs none.
    for (qsizetype step = from; step < migrations.size(); ++step) {
        QFile file(QStringLiteral(":/team/migrations/") + migrations[step]);
        if (!file.open(QIODevice::ReadOnly))
            return fail({ServerFailure::Other, QStringLiteral("The program's migration %1 cannot be read.").arg(migrations[step])});
        if (!query.exec(QString::fromUtf8(file.readAll())))
            return fail(connection.Problem(QStringLiteral("making the team library (%1)").arg(migrations[step]),
                                           query.lastError()));
    }
    // This is an UPDATE, so the migrations themselves must have put a row into the version table.
    query.prepare(QString::fromLatin1(team_sql::SetSchemaVersion));
    query.addBindValue(int(migrations.size()));
    if (!query.exec())
        return fail(connection.Problem(QStringLiteral("recording the team library's version"), query.lastError()));
    if (!db.commit())
        return fail(connection.Problem(QStringLiteral("committing the upgrade"), db.lastError()));
    return int(migrations.size());
}

std::optional<ServerProblem> CheckSchema(TeamConnection &connection)
{
    const std::variant<int, ServerProblem> held = HeldVersion(connection);
    if (const ServerProblem *problem = std::get_if<ServerProblem>(&held))
        return *problem;
    const int version = std::get<int>(held);
    if (version == 0)
        return ServerProblem{ServerFailure::NotTeam,
                             QStringLiteral("%1 holds no team library (or the role may not see it); nothing was changed. "
                                            "The office makes it with progkv717-cli team init.")
                                 .arg(connection.name())};
    // An older version passes this check; only a newer one is refused.
    if (version > KnownSchemaVersion())
        return NewerProblem(connection, version);
    return std::nullopt;
}

} // namespace kv717
