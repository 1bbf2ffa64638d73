#pragma once

// The office's search of the server: sites by words of their cards, without
// taking them all.

#include "team/TeamConnection.h"

#include <QDateTime>
#include <QList>

#include <variant>

namespace kv717 {

struct TeamSiteFound {
    QString id;
    QString group;
    QString name, address, account;
    QDateTime cardTime;
};

/// Sites whose card has every word (stemmed as Russian), every word's start, or
/// the whole text as a part of a word; by name, no more than limit.
std::variant<QList<TeamSiteFound>, ServerProblem> SearchServer(TeamConnection &connection, const QString &words, int limit);

/// The words as a prefix query for the 'simple' configuration: "w1:* & w2:*"; empty for none.
QString PrefixQuery(const QString &words);

} // namespace kv717
