#pragma once

// One connection to the team server through the toolkit's PostgreSQL driver.

#include <QSqlDatabase>
#include <QString>

#include <optional>

class QSqlError;

namespace kv717 {

/// Why the server could not be used, for the command line's exit code.
enum class ServerFailure {
    Unreachable,   ///< down, not answering, the connection dropped
    LoginRefused,  ///< the role or its password was refused
    NotTeam,       ///< the database holds no team library
    Newer,         ///< the team library is newer than this program
    NoRights,      ///< the role may not do what was asked
    Other,
};

/// A failure with the server named (never a password).
struct ServerProblem {
    ServerFailure kind = ServerFailure::Other;
    QString text;  ///< English
};

class TeamConnection {
public:
    /// How long a server that does not answer is waited for, in seconds.
    static constexpr int ConnectTimeoutSeconds = 10;

    explicit TeamConnection(const QString &conninfo);
    ~TeamConnection();
    TeamConnection(const TeamConnection &) = delete;
    TeamConnection &operator=(const TeamConnection &) = delete;

    /// Connects; password is empty unless one was asked for.
    std::optional<ServerProblem> Open(const QString &password = {});
    QSqlDatabase database() const;
    /// The server in words for messages.
    QString name() const { return m_name; }

    /// A failure of what was being done, classified from the driver's error.
    ServerProblem Problem(const QString &doing, const QSqlError &error) const;
    /// True when a login failed for want of a password libpq could not find.
    static bool WantsPassword(const ServerProblem &problem);

private:
    QString m_conninfo;
    QString m_name;
    QString m_connection;
};

} // namespace kv717
