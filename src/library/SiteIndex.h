#pragma once

// The site library's index: every site the installer has programmed (named by the
// object card), the devices seen there and every version of their configurations,
// in an SQLite file beside the journal. It is an index only: the configurations
// stay ordinary files and journal entries, and Rebuild makes it again from them.

#include "model/ObjectCard.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QSqlError;
class QSqlQuery;

namespace kv717 {

class Journal;

/// The name a configuration without a card, or with an empty name, is listed under.
QString NoSiteName();
/// The mark of a site whose newest saved or edited configuration is not what its device holds.
QString NotWrittenMark();
/// The event of a configuration saved into a file (the journal's events name the others).
QString SavedEvent();

/// One configuration to index.
struct VersionInput {
    QByteArray bytes;     ///< the configuration file's bytes
    QDateTime time;       ///< when it was recorded or saved
    QString event;        ///< a journal event name, or SavedEvent()
    QString place;        ///< the file or journal entry holding the bytes
    bool inJournal = false;
    QString source;       ///< the port and device version, or the file it replaced; may be empty
    QString who;          ///< empty: the card's installer, else the computer's user
};

/// A site as the list shows it.
struct SiteSummary {
    qint64 id = 0;
    ObjectCard card;      ///< from the site's newest version
    QString group;        ///< for configurations without a named card: their model; else empty
    QStringList models;
    QDateTime lastVisit;  ///< the last read or write at a device, in UTC; null when there was none
    bool notWritten = false;

    /// The card's name, or NoSiteName() with the model.
    QString Title() const;
};

/// One version of a site's configuration.
struct SiteVersion {
    qint64 id = 0;
    qint64 siteId = 0;
    QString model;
    QDateTime time;  ///< in UTC
    QString event;
    QString place;
    bool inJournal = false;
    QString contentHash;
    QString imageHash;
    QString who;
    QString source;
    bool missing = false;  ///< nothing is at place any more
};

/// A device seen at a site: its model, and the port and device version it answered on.
struct SiteDevice {
    QString model;
    QString port;
    QString version;
};

class SiteIndex {
public:
    /// "sites.sqlite" in the data folder, beside the journal's folder.
    static QString DefaultFile();
    /// How long a database another program holds is waited for, in milliseconds.
    static constexpr int DefaultBusyWaitMs = 5000;

    explicit SiteIndex(const QString &file = DefaultFile(), int busyWaitMs = DefaultBusyWaitMs);
    ~SiteIndex();
    SiteIndex(const SiteIndex &) = delete;
    SiteIndex &operator=(const SiteIndex &) = delete;

    /// Opens the index, making it when missing. A damaged or foreign file is moved
    /// aside (MovedAside names where) and an empty index made in its place: the
    /// caller rebuilds it. Returns why it cannot be used (English).
    std::optional<QString> Open();
    /// Where a damaged or foreign file was moved by Open; empty when none was.
    QString MovedAside() const { return m_movedAside; }
    /// True when Open made the index afresh: it holds nothing yet.
    bool Made() const { return m_made; }
    /// The database file.
    QString file() const { return m_file; }

    /// Adds a configuration to its site; one already held (same place, time, event
    /// and bytes) is left as it is. Returns why it could not (English).
    std::optional<QString> Add(const VersionInput &input);
    /// Adds several at once, in one transaction.
    std::optional<QString> AddAll(const QList<VersionInput> &inputs);
    /// Adds a journal entry, read from its file.
    std::optional<QString> AddJournalEntry(const QDateTime &time, const QString &event, const QString &path,
                                           const QString &source);
    /// Adds a configuration file just saved at path.
    std::optional<QString> AddSavedFile(const QString &path, const QDateTime &time = QDateTime::currentDateTime());

    /// Sites matching every word (a prefix of any word of the name, address, account,
    /// phone, notes or zone names, in any letter case), by name; every site for no words.
    /// No more than limit (-1: all), for a list that shows a screenful.
    QList<SiteSummary> Search(const QString &words, int limit = -1) const;
    /// The site with this id.
    std::optional<SiteSummary> Site(qint64 id) const;
    /// A site's versions, the newest first.
    QList<SiteVersion> History(qint64 siteId) const;
    /// Every version of every site, the oldest first.
    QList<SiteVersion> AllVersions() const;
    /// A mark that changes whenever a version whose place is not under folder is added:
    /// their count and newest row. Empty when it cannot be read.
    QString VersionsMark(const QString &folder) const;
    /// The devices seen at a site.
    QList<SiteDevice> Devices(qint64 siteId) const;
    /// Whether the index holds a configuration with these bytes for this model and event at this time.
    bool Holds(const QString &contentHash, const QDateTime &time, const QString &event) const;
    /// Every place the index knows to hold bytes with this hash.
    QStringList PlacesOf(const QString &contentHash) const;
    /// The files saved into that the index knows, with the time of their last saving.
    QList<SiteVersion> SavedFiles() const;

    /// Makes the index again from the journal and the saved files it knew (read
    /// before it is emptied), losing none. Returns why it could not.
    std::optional<QString> Rebuild(const Journal &journal);

    /// The last SQL failure, for messages.
    QString lastError() const { return m_lastError; }
    /// True when the last failure was another program holding the database past the wait.
    bool InUse() const { return m_inUse; }

private:
    struct Statements;
    QSqlQuery &Statement(const QString &sql);
    std::optional<QString> Prepare();
    /// Deferred: the write lock is taken at the first write; Immediate: at the start.
    enum class TransactionStart { Deferred, Immediate };
    /// Runs work in one transaction: all of it stays, or none when it fails.
    std::optional<QString> InTransaction(const std::function<std::optional<QString>()> &work,
                                         TransactionStart start = TransactionStart::Deferred);
    std::optional<QString> Exec(const QString &sql);
    /// into: the site the version goes to, whatever its card; none: the site its card names.
    std::optional<QString> AddOne(const VersionInput &input, std::optional<qint64> into = std::nullopt);
    /// Moves into a site just named the reads and writes of its model's "no site" group
    /// with the image it was named with, and the device's reads before such a write.
    std::optional<QString> JoinUnnamed(qint64 site, const QString &model, const QString &imageHash, qint64 time);
    std::optional<QString> Fail(const QString &what, const QSqlError &error);
    QList<SiteSummary> Summaries(const QString &where, const QVariantList &values, int limit) const;
    QList<SiteVersion> Versions(const QString &clauses, const QVariantList &values) const;

    QString m_file;
    QString m_connection;
    QString m_movedAside;
    QString m_lastError;
    int m_busyWaitMs;
    bool m_made = false;
    bool m_inUse = false;
    std::unique_ptr<Statements> m_statements;
};

} // namespace kv717
