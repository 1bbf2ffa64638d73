#pragma once

// The configuration shown and edited as a document: its image and card, where they
// came from (a file, a journal entry shown as a copy, a device), whether they hold
// unsaved edits, and the journal entries kept when they are replaced or overwritten.

#include "documents/ConfigFile.h"
#include "journal/Journal.h"
#include "model/ProgramState.h"
#include "model/SettledImage.h"

#include <QIODevice>
#include <QString>

#include <optional>

namespace kv717 {

/// Reads a configuration file into state as a whole: its image, its card (empty when
/// it has none or a damaged one) and its model (CurrentDevice and ImageSize). A
/// refused file changes nothing.
ConfigFileReadResult LoadConfigFile(QIODevice &file, ProgramState &state);
ConfigFileReadResult LoadConfigFile(const QString &fileName, ProgramState &state);

/// The document over a program state the caller owns, recording into a journal the
/// caller owns. Every load, save, model choice and Read's result goes through it, so
/// the state's origin and its settled image never disagree.
class ConfigDocument {
public:
    /// A file read and checked but not taken: nothing of the document has changed.
    struct Loaded {
        ProgramState state;  ///< the file's image, card and model over the shown state's frame
        ConfigFileReadResult read;
    };

    ConfigDocument(ProgramState &state, Journal &journal);

    // Where the settings shown come from; at most one of the three is set.
    /// The configuration file last opened or saved (the state's CurrentFileName).
    QString FileName() const { return m_state.CurrentFileName; }
    /// A journal entry shown as an unnamed copy: Save asks for a name.
    QString JournalCopy() const { return m_journalCopy; }
    /// The device a Read brought the settings from, as the caller named it.
    QString DeviceRead() const { return m_deviceRead; }

    /// The file to offer as a name when there is none: after a Read, the one shown before it.
    QString FormerFile() const { return m_formerFile; }
    /// The device's version while the image is one a Read brought: set by the Read,
    /// cleared by a load and a model choice.
    std::optional<int> DeviceVersion() const { return m_deviceVersion; }

    /// True while the image or card differs from what was last loaded, saved, read,
    /// written or chosen.
    bool Unsaved() const { return m_settled.Differs(m_state); }
    /// True when those settings differ from the settled ones.
    bool Unsaved(const ProgramState &as) const { return m_settled.Differs(as); }
    /// What the state holds now is held by a file or a device: nothing to keep.
    void Settle() { m_settled.Settle(m_state); }

    /// Records the settings as "unsaved", under the file shown, when they differ
    /// from the settled ones; nothing otherwise. Returns why the journal could not.
    std::optional<FileFailure> RecordUnsaved(const ProgramState &as);
    /// Before the shown settings are replaced: records them as RecordUnsaved does and,
    /// once kept, settles them, so the replacement records nothing more. On failure
    /// nothing changes.
    std::optional<FileFailure> KeepUnsaved();

    /// Reads a file over a copy of the shown state, without its card.
    Loaded Read(const QString &fileName) const;
    /// Takes a file read: its image, card and model become the settled ones, and the
    /// file the current file, or the unnamed copy when it lies in the journal.
    void TakeFile(const QString &fileName, const Loaded &loaded);
    /// Takes settings a former session left unsaved: no file holds them, so they
    /// are unsaved edits of no origin.
    void TakeLeftBehind(const Loaded &loaded);
    /// Takes the factory settings of model id with an empty card (a new site) and no
    /// origin. An unknown id changes nothing and returns false.
    bool ChooseModel(const QString &id);
    /// No file, journal copy or device: the image is one no file holds.
    void ForgetOrigin();

    /// A Read starts: the file shown now is the one to offer after it.
    void ReadStarts();
    /// The Read's image is in the state: the device is the origin, with its version.
    void TakeRead(const QString &device, std::optional<int> version);

    /// True when a file stands at fileName that is no configuration file: one picked
    /// by mistake, which is not replaced without a question.
    static bool IsForeignFile(const QString &fileName);
    /// Before fileName is replaced by the shown settings: keeps its bytes in the
    /// journal as "overwritten" when they differ. Returns why the journal could not.
    std::optional<FileFailure> KeepOverwritten(const QString &fileName);
    /// Writes the settings to fileName, replaced whole; on success they are settled and
    /// the file is the current one. On failure nothing changes.
    std::optional<FileFailure> Save(const QString &fileName);

private:
    /// The file's image, card and model into the state.
    void TakeSettings(const Loaded &loaded);
    /// The origin is this file, or its copy when it lies in the journal.
    void ShowFile(QString fileName);
    bool InJournal(const QString &fileName) const;

    ProgramState &m_state;
    Journal &m_journal;
    SettledImage m_settled;
    QString m_journalCopy;
    QString m_deviceRead;
    QString m_formerFile;
    QString m_fileBeforeRead;
    std::optional<int> m_deviceVersion;
};

} // namespace kv717
