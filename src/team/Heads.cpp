/*
 * Finds the heads in two passes, because a link may come before the one that names it as a parent:
 * the first gathers all parents, the second keeps the rest.
 */
#include "team/Heads.h"

#include <QSet>

namespace kv717 {

QHash<QString, QStringList> HeadsBySite(const QList<VersionLink> &links)
{
    QSet<QString> named;
    for (const VersionLink &link : links) {
        for (const QString &parent : link.parents)
            named.insert(parent);
    }
    QHash<QString, QStringList> heads;
    for (const VersionLink &link : links) {
        if (!named.contains(link.id))
            heads[link.siteId] << link.id;
    }
    for (QStringList &list : heads)
        list.sort();
    return heads;
}

} // namespace kv717
