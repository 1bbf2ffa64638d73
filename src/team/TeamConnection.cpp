/*
 * Keeps one named connection in Qt's table of databases and turns driver errors into a kind and a
 * message that names the server. The constructor only picks the names; Open adds the table entry
 * and the destructor takes it out, so database() is of use only after Open. Open reports through
 * Problem, which callers can also use for their own failed queries. WantsPassword tells a caller
 * to ask for a password and call Open again.
 */
#include "team/TeamConnection.h"

#include "team/ServerAddress.h"

#include <QAtomicInteger>
#include <QSqlError>

namespace kv717 {
namespace {

bool Says(const QString &text, const char *words) { return text.contains(QLatin1String(words), Qt::CaseInsensitive); }

} // namespace

TeamConnection::TeamConnection(const QString &conninfo) : m_conninfo(conninfo), m_name(ServerName(conninfo))
{
    // Counts across all objects, giving kv717-team-0, kv717-team-1 and so on, since two
    // connections with one name would replace each other in Qt's table.
    static QAtomicInteger<quint64> opened;
    m_connection = QStringLiteral("kv717-team-%1").arg(opened.fetchAndAddRelaxed(1));
}

TeamConnection::~TeamConnection()
{
    if (QSqlDatabase::contains(m_connection)) {
        // The handle is a temporary that is gone before removeDatabase runs; Qt warns when a
        // connection is removed while a handle to it still exists.
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

QSqlDatabase TeamConnection::database() const { return QSqlDatabase::database(m_connection, false); }

std::optional<ServerProblem> TeamConnection::Open(const QString &password)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return ServerProblem{ServerFailure::Other,
                             QStringLiteral("The toolkit's PostgreSQL driver is not installed (Debian: libqt6sql6-psql).")};
    // A second Open, say with a password, reuses the entry made by the first.
    QSqlDatabase db = QSqlDatabase::contains(m_connection) ? database()
                                                           : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection);
    QString options = m_conninfo;
    // Both defaults are added only where the user's string does not set them.
    if (ConninfoValue(m_conninfo, QStringLiteral("connect_timeout")).isEmpty())
        options += QStringLiteral(" connect_timeout=%1").arg(ConnectTimeoutSeconds);
    if (ConninfoValue(m_conninfo, QStringLiteral("application_name")).isEmpty())
        options += QStringLiteral(" application_name=progkv717");
    db.setConnectOptions(options);
    db.setPassword(password);
    if (!db.open())
        return Problem(QStringLiteral("connecting"), db.lastError());
    return std::nullopt;
}

ServerProblem TeamConnection::Problem(const QString &doing, const QSqlError &error) const
{
    const QString said = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    const QString code = error.nativeErrorCode();
    ServerFailure kind = ServerFailure::Other;
    QString what;
    // The order of the tests matters. libpq's text for a refused login often holds the word
    // "connection" as well, so the login has to be tested before reachability. While connecting,
    // the database is not open, and whatever the first two tests leave over counts as Unreachable.
    if (Says(said, "password authentication failed") || Says(said, "no password supplied") ||
        Says(said, "pg_hba.conf") || (Says(said, "role") && Says(said, "does not exist")) || code == QLatin1String("28P01") ||
        code == QLatin1String("28000")) {
        kind = ServerFailure::LoginRefused;
        what = QStringLiteral("The team server (%1) refused the login").arg(m_name);
    } else if (code == QLatin1String("42501") || Says(said, "permission denied") || Says(said, "row-level security")) {
        kind = ServerFailure::NoRights;
        what = QStringLiteral("The team server (%1) refused %2: the role has no rights for it; the office gives them "
                              "with progkv717-cli team allow")
                   .arg(m_name, doing);
    } else if (!database().isOpen() || Says(said, "could not connect") || Says(said, "connection") ||
               Says(said, "timeout") || Says(said, "terminat") || Says(said, "server closed") ||
               Says(said, "could not translate host name") || code.startsWith(QLatin1String("08")) ||
               code.startsWith(QLatin1String("57P"))) {
        kind = ServerFailure::Unreachable;
        what = QStringLiteral("The team server (%1) cannot be reached while %2").arg(m_name, doing);
    } else {
        what = QStringLiteral("The team server (%1) failed while %2").arg(m_name, doing);
    }
    const QString reason = said.trimmed();
    return {kind, reason.isEmpty() ? what + QLatin1Char('.') : QStringLiteral("%1: %2").arg(what, reason)};
}

bool TeamConnection::WantsPassword(const ServerProblem &problem)
{
    // Relies on Problem putting the server's own words into text.
    return problem.kind == ServerFailure::LoginRefused && Says(problem.text, "no password supplied");
}

} // namespace kv717
