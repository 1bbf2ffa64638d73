#pragma once

// Templates: named configurations kept in the user's data folder, one
// configuration file each, its file name the template's name spelt safely
// (no slashes, no name Windows reserves), so any name is kept as typed.

#include "model/ProgramState.h"
#include "platform/SystemReason.h"

#include <QList>
#include <QString>

#include <optional>

namespace kv717 {

/// One template found in the folder.
struct TemplateEntry {
    QString name;     ///< as typed when it was saved
    QString path;     ///< its file
    QString model;    ///< the model id it holds; empty when it cannot be read
    QString damage;   ///< why it cannot be used (English); empty when it can
};

/// What went wrong with a template.
enum class TemplateProblem {
    BadName,   ///< empty, too long, or a control character in it
    Exists,    ///< a template of this name is there already
    Missing,   ///< no template of this name (or its file was deleted)
    Damaged,   ///< its file is no configuration this program opens
    Failed,    ///< the folder or file could not be written or removed
};

struct TemplateError {
    TemplateProblem problem;
    QString detail;  ///< the system's or the reader's reason (English), where there is one
    std::optional<FileFailure> failure = std::nullopt;  ///< the file that failed, for the reason in Russian
};

class TemplateStore {
public:
    /// The most characters a template's name holds.
    static constexpr int MaxNameLength = 100;

    /// The user's templates, in DefaultFolder().
    TemplateStore();
    explicit TemplateStore(const QString &folder);

    /// "templates" in the data folder, beside the journal.
    static QString DefaultFolder();
    QString folder() const { return m_folder; }

    /// The file name a template's name is kept under, and back.
    static QString FileNameOf(const QString &name);
    static std::optional<QString> NameOfFile(const QString &fileName);

    /// Every template, by name; a damaged file is listed with its damage.
    QList<TemplateEntry> List() const;
    bool Contains(const QString &name) const;
    /// Keeps the state's image and card under name; an existing one only with replace.
    std::optional<TemplateError> Add(const QString &name, const ProgramState &state, bool replace) const;
    std::optional<TemplateError> Remove(const QString &name) const;
    /// Reads a template into state as Open reads a file.
    std::optional<TemplateError> Load(const QString &name, ProgramState &state) const;

private:
    QString PathOf(const QString &name) const;
    QString m_folder;
};

/// Why a name cannot be a template's; nothing when it can (English).
std::optional<QString> TemplateNameProblem(const QString &name);

/// The template's error in English, for the command line.
QString TemplateErrorText(const QString &name, const TemplateError &error);

/// A new site from a template's card: its zone names, installer and notes, without the
/// site's own name, address, account and phone.
ObjectCard CardForNewSite(const ObjectCard &templateCard);

} // namespace kv717
