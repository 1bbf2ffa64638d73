#pragma once

// The journal: every configuration that passes through the program, kept as
// ordinary configuration files in the user's data folder, so that any earlier
// state can be opened, compared or written back.

#include "model/ProgramState.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kv717 {

/// Why an entry was made; its name is part of the entry's file name.
enum class JournalEvent {
    Read,         ///< "read": the image a Read brought from the device
    Written,      ///< "written": the image a device echoed after a Write
    Overwritten,  ///< "overwritten": a file's bytes just before Save replaced them
    Unsaved,      ///< "unsaved": an edited image just before it was replaced or the program ended
};

/// The word of an event in entry names: read, written, overwritten, unsaved.
QString JournalEventName(JournalEvent event);

/// One entry found in the journal folder.
struct JournalEntry {
    QDateTime time;  ///< local time, to the millisecond
    int counter = 0; ///< orders entries of one millisecond
    QString model;   ///< model id as the name gives it
    QString event;   ///< one of the event names
    QString path;    ///< the entry's file
    QString source;  ///< where it came from: port and device version, or a file path; empty when unknown
};

/// The entries of one folder. Files whose names are not entry names are foreign:
/// never listed, counted or removed.
class Journal {
public:
    /// Entries kept; older ones go when a new one is written.
    static constexpr int Kept = 1000;

    /// The journal in folder; DefaultFolder() when none is given.
    explicit Journal(QString folder = DefaultFolder());

    /// The user's journal folder: "journal" in the data folder of Merovata/ProgKV717.
    static QString DefaultFolder();
    /// The folder this journal keeps its entries in.
    QString folder() const { return m_folder; }
    /// Replaces the clock that stamps new entries (local time is the default).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    /// Records an image of a model as a configuration file named by the local time,
    /// the model and the event. Returns why it could not, and then nothing changed.
    std::optional<QString> RecordImage(const QString &modelId, const quint8 *image, int size, JournalEvent event);
    /// Records the state's image under CurrentDevice.
    std::optional<QString> RecordState(const ProgramState &state, JournalEvent event);
    /// Before fileName is replaced by newBytes: copies its bytes as they are into an
    /// "overwritten" entry when it exists and differs. Returns why it could not.
    std::optional<QString> RecordOverwritten(const QString &fileName, const QByteArray &newBytes);

    /// Every entry, newest first.
    QList<JournalEntry> Entries() const;

private:
    std::optional<QString> Record(const QString &modelId, JournalEvent event, const QByteArray &bytes);
    std::optional<QString> MakeFolder() const;
    QString FreeName(const QString &modelId, JournalEvent event) const;
    void Prune() const;

    QString m_folder;
    std::function<QDateTime()> m_clock;
};

} // namespace kv717
