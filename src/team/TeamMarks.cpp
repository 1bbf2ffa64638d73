/*
 * Joins the team state with the keys the site list uses. Team data goes by team ids, so Read first
 * builds tables from those ids to local keys and versions, then uses them to file groups, diverged
 * sites and senders under local keys.
 */
#include "team/TeamMarks.h"

#include "team/Heads.h"

namespace kv717 {

TeamMarks TeamMarks::Read(const TeamState &state)
{
    TeamMarks marks;
    const QHash<QString, TeamSite> sites = state.Sites();
    QHash<QString, QString> keysById;
    for (auto site = sites.cbegin(); site != sites.cend(); ++site) {
        keysById.insert(site->id, site.key());
        if (!site->group.isEmpty())
            marks.groups.insert(site.key(), site->group);
    }
    QHash<QString, TeamVersion> byId;
    for (const TeamSite &site : sites) {
        for (const TeamVersion &version : state.OfSite(site.id))
            byId.insert(version.id, version);
    }
    const QHash<QString, QStringList> heads = HeadsBySite(state.Links());
    // In this table key() is the team's site id, and keysById turns it into the local key.
    for (auto site = heads.cbegin(); site != heads.cend(); ++site) {
        if (site->size() < 2)
            continue;
        QList<TeamVersion> versions;
        for (const QString &id : *site) {
            // A head whose version is not among those the state gave is left out, so a diverged
            // site can list fewer than two.
            if (byId.contains(id))
                versions << byId.value(id);
        }
        marks.diverged.insert(keysById.value(site.key()), versions);
    }
    marks.versionIds = state.VersionIds();
    for (auto known = marks.versionIds.cbegin(); known != marks.versionIds.cend(); ++known) {
        // An id missing from byId gives a default version, whose empty sender is skipped.
        if (const QString sender = byId.value(known.value()).sender; !sender.isEmpty())
            marks.senders.insert(known.key(), sender);
    }
    return marks;
}

QString TeamMarks::SiteKey(const SiteSummary &site)
{
    return LocalSiteKey(site.card.Field(CardField::Name), site.card.Field(CardField::Address),
                        site.card.Field(CardField::Account), site.group);
}

QString TeamMarks::VersionKey(const SiteVersion &version)
{
    return LocalVersionKey(version.place, version.time, version.event, version.contentHash);
}

} // namespace kv717
