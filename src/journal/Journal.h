#pragma once

// The journal: every configuration that passes through the program, kept as
// ordinary configuration files in the user's data folder, so that any earlier
// state can be opened, compared or written back.

#include "model/ProgramState.h"
#include "platform/SystemReason.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include <sys/types.h>

namespace kv717 {

/// Why an entry was made; its name is part of the entry's file name.
enum class JournalEvent {
    Read,         ///< "read": the image a Read brought from the device
    Written,      ///< "written": the image a device echoed after a Write
    Overwritten,  ///< "overwritten": a file's bytes just before Save replaced them
    Unsaved,      ///< "unsaved": an edited image just before it was replaced or the program ended
    Replaced,     ///< "replaced": what a device held just before a Write replaced it
    Carried,      ///< "carried": a configuration carried from another model's, its source named
};

/// The word of an event in entry names: read, written, overwritten, unsaved, replaced.
QString JournalEventName(JournalEvent event);

/// The source of an image a device sent: the port as the system names it (COM5 on Windows) and,
/// when its reply carries one, the device's version.
QString DeviceSource(const QString &port, std::optional<int> version);

/// One entry found in the journal folder.
struct JournalEntry {
    QDateTime time;  ///< when it was recorded, in local time, to the millisecond
    int counter = 0; ///< orders entries of one millisecond
    QString model;   ///< model id as the name gives it
    QString event;   ///< one of the event names
    QString path;    ///< the entry's file
    QByteArray nativePath;  ///< the same file under the system's own bytes, which path may not carry
    QString source;  ///< where it came from: port and device version, or a file path; empty when unknown
    QByteArray nativeSource;  ///< the same as recorded: a path under the system's own bytes, which source may not carry
    QString objectName;  ///< the object's name from the entry's own card; empty without one
};

/// The entries of one folder. Files whose names are not entry names are foreign:
/// never listed, counted or removed.
///
/// The folder is private to the user (0700, entries 0600); a folder that is a link
/// or another user's is refused, and so are a link, folder, pipe, socket or device
/// in the place of the index or the lock. Entries are made under a lock and under
/// names never taken before, so programs recording at once all keep theirs. Beside
/// the entries, the index file ("index.tsv", see JournalIndex.h) keeps the order
/// they were recorded in, where each came from and when, so all three survive
/// copying the folder and none depends on the clock or the time zone.
class Journal {
public:
    /// Entries kept; the earliest recorded go when a new one is written.
    static constexpr int Kept = 1000;

    /// The user's journal, in DefaultFolder() under the system's own bytes.
    Journal();
    /// The journal in folder.
    explicit Journal(const QString &folder);

    /// The user's journal folder: "journal" in the data folder of Merovata/ProgKV717.
    static QString DefaultFolder();
    /// The folder this journal keeps its entries in.
    QString folder() const { return m_folder; }
    /// The same folder under the system's own bytes.
    QByteArray nativeFolder() const { return m_native; }
    /// Why this journal cannot be used as it stands (a link, another user's folder,
    /// a file in the folder's place, something other than a file in the place of
    /// the index or the lock); nothing when it can, or when it is not made yet.
    std::optional<FileFailure> Refusal() const;
    /// How long a recorder waits for another program to let go of the journal (10 s by default).
    void setLockWait(int ms) { m_lockWaitMs = ms; }
    /// Replaces the clock that stamps new entries (local time is the default).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    /// Records an image of a model, with the card of its site, as a configuration
    /// file named by the local time, the model and the event; source says where it
    /// came from. Returns why it could not, and then nothing changed.
    std::optional<FileFailure> RecordImage(const QString &modelId, const quint8 *image, int size, JournalEvent event,
                                           const QString &source = {}, const ObjectCard &card = {});
    /// Records the state's image under CurrentDevice, with its card.
    std::optional<FileFailure> RecordState(const ProgramState &state, JournalEvent event, const QString &source = {});
    /// Before fileName is replaced by newBytes: copies its bytes as they are into an
    /// "overwritten" entry when it is a file that exists and differs, readable by no
    /// more than the file is. Returns why it could not.
    std::optional<FileFailure> RecordOverwritten(const QString &fileName, const QByteArray &newBytes);
    /// As RecordOverwritten, for a file named by the system's own bytes.
    std::optional<FileFailure> RecordOverwrittenNative(const QByteArray &fileName, const QByteArray &newBytes);

    /// The file of the entry this object recorded last; empty before its first.
    QString lastEntry() const { return m_lastEntry; }

    /// Every entry, the latest recorded first, each with the object's name its card
    /// gives. An entry the index lacks is placed by its file's time. Nothing from a
    /// folder that is refused.
    QList<JournalEntry> Entries() const;

    /// Called with every entry this program records, once it is made and the journal
    /// let go of, so that the site library can index it at once (its object name left
    /// empty). One for the whole program; none by default.
    static void SetRecordedHook(std::function<void(const JournalEntry &)> hook);

private:
    struct Found;
    std::optional<FileFailure> Record(const QString &modelId, JournalEvent event, const QByteArray &source,
                                      const std::function<std::optional<FileFailure>(int fd)> &write, mode_t mode);
    QList<Found> Scan() const;
    QList<QByteArray> NamesStartingWith(const QByteArray &prefix) const;
    qsizetype CountEntries() const;
    void Prune(const QByteArray &written) const;
    bool ReplaceIndex(const QByteArray &bytes) const;
    QByteArray Native(const char *name) const;

    QByteArray m_native;  // the folder under the system's bytes
    QString m_folder;
    std::function<QDateTime()> m_clock;
    QString m_lastEntry;
    int m_lockWaitMs;
};

} // namespace kv717
