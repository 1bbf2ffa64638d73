/*
 * Takes connection strings apart and puts them together again. Pairs is the one parser:
 * ConninfoValue searches its result, WithoutPassword filters it, and ServerName asks ConninfoValue
 * for the few keys it shows. Quoted is the reverse of the parser's unquoting, so a value that is
 * composed here and read back stays the same.
 */
#include "team/ServerAddress.h"

#include <QList>
#include <QPair>

namespace kv717 {
namespace {

/// The pairs of a key=value connection string, values unquoted ('...' with \' and \\).
QList<QPair<QString, QString>> Pairs(const QString &conninfo)
{
    QList<QPair<QString, QString>> pairs;
    qsizetype at = 0;
    const qsizetype size = conninfo.size();
    while (at < size) {
        while (at < size && conninfo[at].isSpace())
            ++at;
        const qsizetype keyStart = at;
        while (at < size && conninfo[at] != QLatin1Char('=') && !conninfo[at].isSpace())
            ++at;
        const QString key = conninfo.mid(keyStart, at - keyStart);
        while (at < size && conninfo[at].isSpace())
            ++at;
        if (at >= size || conninfo[at] != QLatin1Char('=')) {
            // A word with no = after it is kept as a key with an empty value. Spaces around = are
            // allowed, so "host = db" gives host and db.
            if (!key.isEmpty())
                pairs.append({key, QString()});
            continue;
        }
        ++at;
        while (at < size && conninfo[at].isSpace())
            ++at;
        QString value;
        if (at < size && conninfo[at] == QLatin1Char('\'')) {
            for (++at; at < size && conninfo[at] != QLatin1Char('\''); ++at) {
                // A backslash makes the next character plain, so \' does not end the value. A lone
                // backslash at the very end is kept as it is.
                if (conninfo[at] == QLatin1Char('\\') && at + 1 < size)
                    ++at;
                value += conninfo[at];
            }
            // Steps over the closing quote. If the quote was never closed, this goes one past the
            // end, and the outer loop stops.
            ++at;
        } else {
            for (; at < size && !conninfo[at].isSpace(); ++at) {
                if (conninfo[at] == QLatin1Char('\\') && at + 1 < size)
                    ++at;
                value += conninfo[at];
            }
        }
        pairs.append({key, value});
    }
    return pairs;
}

QString Quoted(const QString &value)
{
    QString escaped = value;
    // Backslashes are doubled first; the other way round, those put before the quotes would be
    // doubled too. For example a'b becomes 'a\'b'.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

} // namespace

QString ConninfoValue(const QString &conninfo, const QString &key)
{
    for (const auto &pair : Pairs(conninfo)) {
        if (pair.first == key)
            return pair.second;
    }
    return {};
}

QString ComposeConninfo(const QList<QPair<QString, QString>> &pairs)
{
    QStringList kept;
    for (const auto &pair : pairs) {
        if (!pair.second.isEmpty())
            kept << pair.first + QLatin1Char('=') + Quoted(pair.second);
    }
    return kept.join(QLatin1Char(' '));
}

QString WithoutPassword(const QString &conninfo)
{
    QStringList kept;
    for (const auto &pair : Pairs(conninfo)) {
        // Values come out of Pairs unquoted and must be quoted anew: "host=db password=x" becomes
        // "host='db'".
        if (pair.first != QLatin1String("password"))
            kept << pair.first + QLatin1Char('=') + Quoted(pair.second);
    }
    return kept.join(QLatin1Char(' '));
}

QString ServerName(const QString &conninfo)
{
    const QString service = ConninfoValue(conninfo, QStringLiteral("service"));
    if (!service.isEmpty())
        return QStringLiteral("service %1").arg(service);
    const auto value = [&conninfo](const char *key, const char *variable) {
        const QString given = ConninfoValue(conninfo, QString::fromLatin1(key));
        return given.isEmpty() ? qEnvironmentVariable(variable) : given;
    };
    QString host = value("host", "PGHOST");
    if (host.isEmpty())
        host = value("hostaddr", "PGHOSTADDR");
    // A host that starts with a slash is a socket folder to libpq, not a machine's name.
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')))
        host = host.isEmpty() ? QStringLiteral("the local socket") : QStringLiteral("the socket in %1").arg(host);
    const QString port = value("port", "PGPORT");
    if (!port.isEmpty())
        host += QLatin1Char(':') + port;
    QString database = value("dbname", "PGDATABASE");
    // libpq takes the user's name as the database when none is given. For example "host=db
    // port=5433 user=ann" gives "host db:5433, database ann".
    if (database.isEmpty())
        database = value("user", "PGUSER");
    return database.isEmpty() ? QStringLiteral("host %1").arg(host) : QStringLiteral("host %1, database %2").arg(host, database);
}

} // namespace kv717
