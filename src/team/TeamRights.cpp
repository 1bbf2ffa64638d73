/*
 * Changes and lists group membership by calling the server's own functions and queries over a
 * connection the caller has opened. Each call checks the schema first, so a missing or newer team
 * library is explained in words before the actual statement runs. Failures come back as a
 * ServerProblem value.
 */
#include "team/TeamRights.h"

#include "team/TeamQueries.h"
#include "team/TeamSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace kv717 {

std::optional<ServerProblem> AllowRole(TeamConnection &connection, const QString &role, const QString &group)
{
    if (auto problem = CheckSchema(connection))
        return problem;
    QSqlQuery query(connection.database());
    query.prepare(QString::fromLatin1(team_sql::Allow));
    query.addBindValue(role);
    query.addBindValue(group);
    if (!query.exec()) {
        // 42704 is PostgreSQL's undefined_object; it gets its own advice here, while other errors
        // go through Problem().
        if (query.lastError().nativeErrorCode() == QLatin1String("42704"))
            return ServerProblem{ServerFailure::Other,
                                 QStringLiteral("The team server (%1) has no role %2; make it first with createuser.").arg(connection.name(), role)};
        return connection.Problem(QStringLiteral("allowing %1 into %2").arg(role, group), query.lastError());
    }
    return std::nullopt;
}

std::variant<bool, ServerProblem> DenyRole(TeamConnection &connection, const QString &role, const QString &group)
{
    if (auto problem = CheckSchema(connection))
        return *problem;
    QSqlQuery query(connection.database());
    query.prepare(QString::fromLatin1(team_sql::Deny));
    query.addBindValue(role);
    query.addBindValue(group);
    // A result without a row counts as a failure too, so the bool is read only from a real answer.
    if (!query.exec() || !query.next())
        return connection.Problem(QStringLiteral("denying %1 the group %2").arg(role, group), query.lastError());
    return query.value(0).toBool();
}

std::variant<QList<TeamGroup>, ServerProblem> Groups(TeamConnection &connection)
{
    if (auto problem = CheckSchema(connection))
        return *problem;
    QSqlQuery query(connection.database());
    if (!query.exec(QString::fromLatin1(team_sql::Members)))
        return connection.Problem(QStringLiteral("listing the groups"), query.lastError());
    QList<TeamGroup> groups;
    // Members arrive as one space-joined string: "r1 r2" gives two entries, and a group without
    // members gives '' and so an empty list.
    while (query.next())
        groups << TeamGroup{query.value(0).toString(), query.value(1).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts)};
    return groups;
}

} // namespace kv717
