// Qt's PostgreSQL driver and the client library under it, where the program runs
// (on Windows the ones the setup program carries): the driver loads, and reaches a
// server over TCP with the password in the connection, with the one in libpq's own
// password file, and refuses a wrong one; over TLS, it checks the server against
// the root certificate in libpq's own folder. The server is the one named by
// PROGKV717_TEST_POSTGRES ("HOST:PORT:DATABASE:USER:PASSWORD", a throw-away one
// that scripts/test-postgres starts); without it only the driver is tried. TLS is
// tried when PROGKV717_TEST_POSTGRES_SSL names the folder with the server's own
// root.crt and a stranger's other.crt (scripts/test-postgres start --ssl).

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

#include <optional>

namespace {

constexpr char Connection[] = "psql-probe";

struct Server {
    QString host;
    int port = 0;
    QString database;
    QString user;
    QString password;
};

std::optional<Server> TestServer()
{
    const QStringList parts = qEnvironmentVariable("PROGKV717_TEST_POSTGRES").split(QLatin1Char(':'));
    if (parts.size() != 5)
        return std::nullopt;
    return Server{parts[0], parts[1].toInt(), parts[2], parts[3], parts[4]};
}

/// Where libpq looks for passwords: %APPDATA%\postgresql\pgpass.conf on Windows, ~/.pgpass elsewhere.
QString PasswordFile()
{
#ifdef Q_OS_WIN
    return qEnvironmentVariable("APPDATA") + QStringLiteral("/postgresql/pgpass.conf");
#else
    return QDir::homePath() + QStringLiteral("/.pgpass");
#endif
}

/// Where libpq looks for the root certificate verify-full checks the server against.
QString RootCertificateFile()
{
#ifdef Q_OS_WIN
    return qEnvironmentVariable("APPDATA") + QStringLiteral("/postgresql/root.crt");
#else
    return QDir::homePath() + QStringLiteral("/.postgresql/root.crt");
#endif
}

} // namespace

class PsqlDriverTest : public QObject {
    Q_OBJECT
private slots:
    void driverLoads();
    void connects_data();
    void connects();
    void tls_data();
    void tls();
    void cleanup();
};

void PsqlDriverTest::cleanup()
{
    QSqlDatabase::removeDatabase(QString::fromLatin1(Connection));
    QFile::remove(PasswordFile());
    QFile::remove(RootCertificateFile());
}

void PsqlDriverTest::driverLoads()
{
    QVERIFY2(QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")),
             qPrintable(QSqlDatabase::drivers().join(QLatin1Char(' '))));
    {
        const QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QString::fromLatin1(Connection));
        // A driver whose client library did not load is listed but not valid.
        QVERIFY2(database.isValid(), qPrintable(database.lastError().text()));
    }
}

void PsqlDriverTest::connects_data()
{
    QTest::addColumn<QString>("password");  // empty: none given, the password file has it
    QTest::addColumn<bool>("fileHasIt");
    QTest::addColumn<bool>("refused");
    QTest::newRow("the password in the connection") << QStringLiteral("given") << false << false;
    QTest::newRow("the password from libpq's file") << QString() << true << false;
    QTest::newRow("a wrong password") << QStringLiteral("wrong") << false << true;
}

void PsqlDriverTest::connects()
{
    QFETCH(QString, password);
    QFETCH(bool, fileHasIt);
    QFETCH(bool, refused);
    const std::optional<Server> server = TestServer();
    if (!server)
        QSKIP("no server: PROGKV717_TEST_POSTGRES=HOST:PORT:DATABASE:USER:PASSWORD names one");
    if (fileHasIt) {
        QVERIFY(QDir().mkpath(QFileInfo(PasswordFile()).absolutePath()));
        QFile file(PasswordFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("%1:%2:%3:%4:%5\n")
                       .arg(server->host)
                       .arg(server->port)
                       .arg(server->database, server->user, server->password)
                       .toUtf8());
        file.close();
        // libpq ignores a password file others may read.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QString::fromLatin1(Connection));
        database.setHostName(server->host);
        database.setPort(server->port);
        database.setDatabaseName(server->database);
        database.setUserName(server->user);
        if (password == QLatin1String("given"))
            database.setPassword(server->password);
        else if (!password.isEmpty())
            database.setPassword(password);
        database.setConnectOptions(QStringLiteral("connect_timeout=10"));
        const bool opened = database.open();
        if (refused) {
            QVERIFY(!opened);
            QVERIFY2(database.lastError().text().contains(QStringLiteral("password authentication failed")),
                     qPrintable(database.lastError().text()));
            return;
        }
        QVERIFY2(opened, qPrintable(database.lastError().text()));
        QSqlQuery query(database);
        // Over TCP, not a local socket: the server sees an address.
        QVERIFY2(query.exec(QStringLiteral("SELECT current_user, inet_client_addr() IS NOT NULL")),
                 qPrintable(query.lastError().text()));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), server->user);
        QVERIFY(query.value(1).toBool());
    }
}

void PsqlDriverTest::tls_data()
{
    QTest::addColumn<QString>("sslMode");
    QTest::addColumn<QString>("root");  // the file of the folder put as libpq's root.crt; empty: none
    QTest::addColumn<QString>("refusal");  // empty: connects over TLS
    QTest::newRow("require, nothing checked") << QStringLiteral("require") << QString() << QString();
    QTest::newRow("verify-full with the server's root")
        << QStringLiteral("verify-full") << QStringLiteral("root.crt") << QString();
    QTest::newRow("verify-full with another root")
        << QStringLiteral("verify-full") << QStringLiteral("other.crt") << QStringLiteral("certificate verify failed");
    QTest::newRow("verify-full without a root")
        << QStringLiteral("verify-full") << QString() << QStringLiteral("root certificate file");
}

void PsqlDriverTest::tls()
{
    QFETCH(QString, sslMode);
    QFETCH(QString, root);
    QFETCH(QString, refusal);
    const std::optional<Server> server = TestServer();
    const QString certificates = qEnvironmentVariable("PROGKV717_TEST_POSTGRES_SSL");
    if (!server || certificates.isEmpty())
        QSKIP("no TLS server: PROGKV717_TEST_POSTGRES and PROGKV717_TEST_POSTGRES_SSL=FOLDER name one");
    if (!root.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(RootCertificateFile()).absolutePath()));
        QVERIFY(QFile::copy(certificates + QLatin1Char('/') + root, RootCertificateFile()));
    }
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QString::fromLatin1(Connection));
        database.setHostName(server->host);
        database.setPort(server->port);
        database.setDatabaseName(server->database);
        database.setUserName(server->user);
        database.setPassword(server->password);
        database.setConnectOptions(QStringLiteral("connect_timeout=10;sslmode=") + sslMode);
        const bool opened = database.open();
        if (!refusal.isEmpty()) {
            QVERIFY(!opened);
            QVERIFY2(database.lastError().text().contains(refusal), qPrintable(database.lastError().text()));
            return;
        }
        QVERIFY2(opened, qPrintable(database.lastError().text()));
        QSqlQuery query(database);
        QVERIFY2(query.exec(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")),
                 qPrintable(query.lastError().text()));
        QVERIFY(query.next());
        QVERIFY(query.value(0).toBool());
    }
}

QTEST_GUILESS_MAIN(PsqlDriverTest)
#include "tst_psqldriver.moc"
