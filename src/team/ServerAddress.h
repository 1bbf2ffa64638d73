#pragma once

// A server as libpq names it: a connection string of key=value pairs, or a
// service= name from pg_service.conf. Passwords are libpq's (.pgpass, PGPASSFILE)
// or asked for; this program never keeps one.

#include <QList>
#include <QPair>
#include <QString>

namespace kv717 {

/// The connection string without any password, to remember or show.
QString WithoutPassword(const QString &conninfo);

/// The server in words for messages: "host HOST, database DB" (or "service NAME"),
/// from the string, else from libpq's variables; never a password.
QString ServerName(const QString &conninfo);

/// A connection string of the pairs whose values are not empty, each value quoted.
QString ComposeConninfo(const QList<QPair<QString, QString>> &pairs);

/// The value of key in a connection string; empty when it is not there.
QString ConninfoValue(const QString &conninfo, const QString &key);

} // namespace kv717
