#include "journal/ConfigDocument.h"

#include "model/DeviceCatalogue.h"

#include <QDir>
#include <QFileInfo>

namespace kv717 {
namespace {

ConfigFileReadResult WithModel(ConfigFileReadResult read, ProgramState &state)
{
    if (read.ok) {
        const DeviceModel &model = DeviceCatalogue()[read.modelIndex];
        state.CurrentDevice = model.Id();
        state.ImageSize = model.imageSize;
    }
    return read;
}

/// A folder as the system finds it, through links; as written when it is not there.
QString Resolved(const QString &folder)
{
    const QFileInfo info(QDir::fromNativeSeparators(folder));
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

ConfigFileReadResult LoadConfigFile(QIODevice &file, ProgramState &state)
{
    return WithModel(ReadConfigFile(file, state), state);
}

ConfigFileReadResult LoadConfigFile(const QString &fileName, ProgramState &state)
{
    return WithModel(ReadConfigFile(fileName, state), state);
}

ConfigDocument::ConfigDocument(ProgramState &state, Journal &journal) : m_state(state), m_journal(journal) {}

std::optional<FileFailure> ConfigDocument::RecordUnsaved(const ProgramState &as)
{
    if (!m_settled.Differs(as))
        return std::nullopt;
    return m_journal.RecordState(as, JournalEvent::Unsaved, as.CurrentFileName);
}

std::optional<FileFailure> ConfigDocument::KeepUnsaved()
{
    std::optional<FileFailure> failed = RecordUnsaved(m_state);
    if (!failed)
        Settle();
    return failed;
}

ConfigDocument::Loaded ConfigDocument::Read(const QString &fileName) const
{
    Loaded loaded{m_state, {}};
    // The card shown belongs to the settings the file replaces, not to the file.
    loaded.state.Card = {};
    loaded.read = LoadConfigFile(fileName, loaded.state);
    return loaded;
}

void ConfigDocument::TakeSettings(const Loaded &loaded)
{
    m_state.TxFrame = loaded.state.TxFrame;
    m_state.Card = loaded.state.Card;
    m_state.CurrentDevice = loaded.state.CurrentDevice;
    m_state.ImageSize = loaded.state.ImageSize;
    m_deviceVersion.reset();
}

void ConfigDocument::TakeFile(const QString &fileName, const Loaded &loaded)
{
    TakeSettings(loaded);
    Settle();
    ShowFile(fileName);
}

void ConfigDocument::TakeLeftBehind(const Loaded &loaded)
{
    TakeSettings(loaded);
    // Unsaved as they were when their session ended: against nothing, they always differ.
    m_settled.Settle(ProgramState{});
    ForgetOrigin();
}

bool ConfigDocument::ChooseModel(const QString &id)
{
    if (!LoadDefaultImage(m_state, id))
        return false;
    // A new configuration: its site is not known yet.
    m_state.Card = {};
    m_deviceVersion.reset();
    Settle();
    // The factory image is no file's: Save must not write it over the file shown before.
    ForgetOrigin();
    return true;
}

void ConfigDocument::ForgetOrigin()
{
    m_state.CurrentFileName.clear();
    m_journalCopy.clear();
    m_deviceRead.clear();
    m_formerFile.clear();
}

void ConfigDocument::ReadStarts()
{
    m_fileBeforeRead = m_state.CurrentFileName.isEmpty() ? m_formerFile : m_state.CurrentFileName;
}

void ConfigDocument::TakeRead(const QString &device, std::optional<int> version)
{
    // The device's settings are in no file: Save asks for a name, offering the file
    // shown before, which the installer most likely means to update.
    m_formerFile = m_fileBeforeRead;
    m_state.CurrentFileName.clear();
    m_journalCopy.clear();
    m_deviceRead = device;
    m_deviceVersion = version;
}

void ConfigDocument::ShowFile(QString fileName)
{
    // By value: Save passes the state's own name, which ForgetOrigin clears.
    // Saving over an entry would change what the journal says happened, and pruning
    // would later take the user's work with it.
    ForgetOrigin();
    if (InJournal(fileName))
        m_journalCopy = fileName;
    else
        m_state.CurrentFileName = fileName;
}

bool ConfigDocument::InJournal(const QString &fileName) const
{
    return Resolved(QFileInfo(fileName).absolutePath()) == Resolved(m_journal.folder());
}

bool ConfigDocument::IsForeignFile(const QString &fileName)
{
    ProgramState scratch;
    return QFileInfo(fileName).isFile() && !ReadConfigFile(fileName, scratch).ok;
}

std::optional<FileFailure> ConfigDocument::KeepOverwritten(const QString &fileName)
{
    return m_journal.RecordOverwritten(fileName, ConfigFileBytes(m_state));
}

std::optional<FileFailure> ConfigDocument::Save(const QString &fileName)
{
    if (std::optional<FileFailure> failed = WriteConfigFile(fileName, m_state))
        return failed;
    Settle();
    ShowFile(fileName);
    return std::nullopt;
}

} // namespace kv717
