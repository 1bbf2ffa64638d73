#pragma once

// A throw-away PostgreSQL cluster for the team tests: initdb and pg_ctl in a
// temporary folder, as an unprivileged user when the tests run as root (the
// server refuses root), listening on 127.0.0.1 only at a free port, its socket
// in the folder. One cluster a test program; each case makes its database afresh.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kv717::test {

class TeamServer {
public:
    /// Starts the cluster; an empty return means it runs, else why not.
    QString Start()
    {
        if (!QFileInfo::exists(Program("initdb")))
            return QStringLiteral("no PostgreSQL server programs in %1").arg(QStringLiteral(PROGKV717_PG_BINDIR));
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        if (geteuid() == 0) {
            const passwd *nobody = getpwnam("nobody");
            if (!nobody || chown(m_dir.path().toLocal8Bit().constData(), nobody->pw_uid, nobody->pw_gid) != 0)
                return QStringLiteral("the folder cannot be given to nobody");
            m_runAs = {QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                       QStringLiteral("--regid=%1").arg(nobody->pw_gid), QStringLiteral("--clear-groups")};
        }
        m_port = FreePort();
        if (m_port == 0)
            return QStringLiteral("no free port");
        if (!Server("initdb", {QStringLiteral("-D"), Data(), QStringLiteral("-U"), QStringLiteral("office"),
                               QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                               QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")}))
            return QStringLiteral("initdb failed");
        return Resume() ? QString() : QStringLiteral("pg_ctl start failed: ") + m_output;
    }
    ~TeamServer()
    {
        if (m_port != 0)
            Server("pg_ctl", {QStringLiteral("-D"), Data(), QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
    }

    /// Stops the server, as an unplugged network would.
    bool Stop()
    {
        return Server("pg_ctl", {QStringLiteral("-D"), Data(), QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                                 QStringLiteral("stop")});
    }
    bool Resume()
    {
        return Server("pg_ctl", {QStringLiteral("-D"), Data(), QStringLiteral("-l"), m_dir.filePath(QStringLiteral("log")),
                                 QStringLiteral("-w"), QStringLiteral("-o"),
                                 QStringLiteral("-k %1 -c listen_addresses=127.0.0.1 -p %2 -c fsync=off -c full_page_writes=off")
                                     .arg(m_dir.path())
                                     .arg(m_port),
                                 QStringLiteral("start")});
    }

    /// From now on role logs in over TCP only with this password (SCRAM), as an office's server asks.
    bool RequirePassword(const QString &role, const QString &password)
    {
        Sql(QStringLiteral("ALTER ROLE \"%1\" PASSWORD '%2'").arg(role, password), QStringLiteral("office"),
            QStringLiteral("postgres"));
        QFile hba(Data() + QStringLiteral("/pg_hba.conf"));
        if (!hba.open(QIODevice::ReadOnly))
            return false;
        const QByteArray rules = hba.readAll();
        hba.close();
        // The first rule that matches decides: this one before the trust of the rest.
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            hba.write(QStringLiteral("host all %1 127.0.0.1/32 scram-sha-256\n").arg(role).toUtf8() + rules) < 0)
            return false;
        hba.close();
        return Server("pg_ctl", {QStringLiteral("-D"), Data(), QStringLiteral("reload")});
    }

    /// A connection string for role to database, over TCP on 127.0.0.1.
    QString Conninfo(const QString &role, const QString &database = QStringLiteral("team")) const
    {
        return QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=%3").arg(m_port).arg(database, role);
    }
    quint16 port() const { return m_port; }

    /// Runs SQL as role through psql; the rows unaligned, fields split by tabs. Fails the test on an error.
    QString Sql(const QString &sql, const QString &role = QStringLiteral("office"),
                const QString &database = QStringLiteral("team"), bool *ok = nullptr) const
    {
        QProcess psql;
        psql.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-At"), QStringLiteral("-F"), QStringLiteral("\t"),
                                            QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"),
                                            Conninfo(role, database), QStringLiteral("-c"), sql});
        const bool done = psql.waitForFinished(30000) && psql.exitStatus() == QProcess::NormalExit && psql.exitCode() == 0;
        if (ok)
            *ok = done;
        else if (!done)
            qWarning("psql failed: %s", psql.readAllStandardError().constData());
        return QString::fromUtf8(psql.readAllStandardOutput()).trimmed();
    }

    /// The database made afresh, empty, and the installers' login roles there.
    void FreshDatabase(const QString &database, const QStringList &roles)
    {
        Sql(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(database), QStringLiteral("office"),
            QStringLiteral("postgres"));
        Sql(QStringLiteral("CREATE DATABASE \"%1\"").arg(database), QStringLiteral("office"), QStringLiteral("postgres"));
        for (const QString &role : roles) {
            if (Sql(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = '%1'").arg(role), QStringLiteral("office"),
                    QStringLiteral("postgres")) == QLatin1String("0"))
                Sql(QStringLiteral("CREATE ROLE \"%1\" LOGIN").arg(role), QStringLiteral("office"), QStringLiteral("postgres"));
        }
    }

private:
    /// A port of 127.0.0.1 nothing listens on now, as the system hands one out.
    static quint16 FreePort()
    {
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        const bool bound = probe >= 0 && bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                           getsockname(probe, reinterpret_cast<sockaddr *>(&address), &size) == 0;
        if (probe >= 0)
            close(probe);
        return bound ? ntohs(address.sin_port) : 0;
    }
    QString Data() const { return m_dir.filePath(QStringLiteral("data")); }
    static QString Program(const char *name) { return QStringLiteral(PROGKV717_PG_BINDIR "/") + QLatin1String(name); }
    bool Server(const char *program, const QStringList &arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        QStringList command = m_runAs;
        command << Program(program) << arguments;
        process.start(command.takeFirst(), command);
        const bool done = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
                          process.exitCode() == 0;
        m_output = QString::fromLocal8Bit(process.readAll());
        return done;
    }

    QTemporaryDir m_dir;
    QStringList m_runAs;
    QString m_output;
    quint16 m_port = 0;
};

} // namespace kv717::test
