/*
 * Turns typed words into one parameterised search over the server's site cards and reads the rows
 * into plain structs.
 */
#include "team/TeamSearch.h"

#include "team/TeamQueries.h"
#include "team/TeamSchema.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace kv717 {

QString PrefixQuery(const QString &words)
{
    // Only letters and digits reach the query: its own operators never come from the words.
    static const QRegularExpression separators(QStringLiteral("[^\\w]+|_"), QRegularExpression::UseUnicodePropertiesOption);
    QStringList terms;
    // "Main_st. 5" becomes "main:* & st:* & 5:*"; the underscore needs its own branch above
    // because \w includes it.
    for (const QString &word : words.split(separators, Qt::SkipEmptyParts))
        terms << word.toLower() + QStringLiteral(":*");
    return terms.join(QStringLiteral(" & "));
}

std::variant<QList<TeamSiteFound>, ServerProblem> SearchServer(TeamConnection &connection, const QString &words, int limit)
{
    if (auto problem = CheckSchema(connection))
        return *problem;
    const QString prefixes = PrefixQuery(words);
    // Blank text must stop here: its ILIKE pattern would be '%%', which matches every card.
    if (prefixes.isEmpty())
        return QList<TeamSiteFound>();
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    query.prepare(QString::fromLatin1(team_sql::Search));
    query.addBindValue(prefixes);
    query.addBindValue(words);
    // ILIKE compares the text literally, so spaces around it would have to be in the card as well.
    query.addBindValue(words.trimmed());
    query.addBindValue(limit);
    if (!query.exec())
        return connection.Problem(QStringLiteral("searching"), query.lastError());
    QList<TeamSiteFound> sites;
    // Columns are read by position and must keep the order of the Search statement.
    while (query.next())
        sites << TeamSiteFound{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                               query.value(3).toString(), query.value(4).toString(), query.value(5).toDateTime()};
    return sites;
}

} // namespace kv717
