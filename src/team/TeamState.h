#pragma once

// What a laptop knows of the team library, in "team.sqlite" beside the site
// library: every version with its team id, parents and bytes (made here and
// waiting to be sent, or taken from the server), the sites' team ids and the
// server's cursor. The site library lists them; this file is their truth.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kv717 {

/// One version as the team library holds it.
struct TeamVersion {
    QString id;
    QString siteId;
    QStringList parents;
    QString contentHash;
    QString model;
    QDateTime made;  ///< the laptop's time it was recorded or saved, UTC
    QString event;
    QString source;
    QString who;     ///< as the laptop named its maker
    QString sender;  ///< the login role the server recorded; empty until sent
    QByteArray bytes;
    QString name, address, account, words;  ///< its card, for the server's search
    bool sent = false;
};

/// A version's place in its site's history.
struct VersionLink {
    QString id;
    QString siteId;
    QStringList parents;
};

/// A site's team id and group.
struct TeamSite {
    QString id;
    QString group;  ///< empty until a sync knows which group new sites go to
};

/// Where a sync of one server stopped.
struct TeamCursor {
    QString groups;  ///< the role's groups then, one text
    QString cursor = QStringLiteral("0");
    QDateTime synced;
};

/// The local library's key of a version: place, time, event and bytes.
QString LocalVersionKey(const QString &place, const QDateTime &time, const QString &event, const QString &contentHash);
/// The local library's key of a site: name, address, account and group, as its index tells sites apart.
QString LocalSiteKey(const QString &name, const QString &address, const QString &account, const QString &group);

class TeamState {
public:
    /// "team.sqlite" beside the site library.
    static QString DefaultFile();

    explicit TeamState(const QString &file = DefaultFile());
    ~TeamState();
    TeamState(const TeamState &) = delete;
    TeamState &operator=(const TeamState &) = delete;

    /// Opens the file, making it when missing. Returns why it cannot (English).
    std::optional<QString> Open();
    QString file() const { return m_file; }

    QHash<QString, TeamSite> Sites() const;              ///< by local site key
    QSet<QString> KnownVersions() const;                 ///< local version keys that have a team id
    QHash<QString, QString> VersionIds() const;          ///< team ids by local version key
    QList<VersionLink> Links() const;
    QList<TeamVersion> Unsent() const;
    QList<TeamVersion> OfSite(const QString &siteId) const;  ///< without bytes
    std::optional<TeamVersion> Version(const QString &id) const;
    /// The local site key of a team site; empty when unknown.
    QString SiteKeyOf(const QString &siteId) const;
    std::optional<TeamCursor> Cursor(const QString &server) const;
    /// The login role the server recorded as sending the site library's version of this local key; empty when unsent.
    QString SenderOf(const QString &localKey) const;
    /// Taken versions the site library does not list yet.
    QList<TeamVersion> Unindexed() const;

    /// The site library's mark when its versions were last looked through; empty before.
    QString LocalMark() const;
    /// Versions made here, with their local keys and new sites, and the site library's
    /// mark they were found under, in one transaction.
    std::optional<QString> AddLocal(const QHash<QString, TeamSite> &sites, const QList<TeamVersion> &versions,
                                    const QStringList &keys, const QString &mark);
    /// New sites get the group their versions are sent to.
    std::optional<QString> SetGroup(const QStringList &siteIds, const QString &group);
    /// The end of a sync, in one transaction: what was sent (as login), what was
    /// taken with its sites' groups (by site id), the local keys the site library
    /// lists them under (by site id the site's, by version id the version's) and the new cursor.
    std::optional<QString> Commit(const QStringList &sent, const QString &login, const QList<TeamVersion> &taken,
                                  const QHash<QString, QString> &takenSites, const QHash<QString, QString> &takenKeys,
                                  const QString &server, const TeamCursor &cursor);
    std::optional<QString> MarkIndexed(const QStringList &ids);

private:
    std::optional<QString> Exec(const QString &sql, const QVariantList &values = {});
    std::optional<QString> InTransaction(const std::function<std::optional<QString>()> &work);
    std::optional<QString> Fail(const QString &what, const QString &why);
    QList<TeamVersion> Read(const QString &where, const QVariantList &values, bool withBytes) const;

    QString m_file;
    QString m_connection;
};

} // namespace kv717
