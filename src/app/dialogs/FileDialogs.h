#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace kv717app {

/// What a file dialog is asked for.
struct FileDialogRequest {
    /// Open asks for an existing file; Save for a name to write to.
    enum class Purpose { Open, Save };
    Purpose purpose = Purpose::Open;
    QString title;
    /// The folder the dialog starts in.
    QString folder;
    /// The file name offered in the dialog; empty for none.
    QString name;
    /// The one name filter, such as "Files (*.cf8)".
    QString filter;
    /// Added by the dialog to a name typed without an extension.
    QString defaultSuffix;
    /// Folders offered in the dialog's side bar beside the usual places.
    QStringList places;
};

/// Answers a file dialog instead of showing it while installed: returns the chosen path,
/// or an empty string for a cancelled dialog (tests answer dialogs this way).
using FileDialogHook = std::function<QString(const FileDialogRequest &)>;

/// Shows a modal file dialog, or asks the installed hook. A dialog that opens a file also
/// offers the journal's folder, so that any earlier configuration opens like a file; a
/// dialog that saves never offers it, and a name in it is refused with a box and asked again.
/// Returns the chosen path, empty when the dialog was cancelled.
QString AskFileName(QWidget *parent, const FileDialogRequest &request);

/// Asks before a document (a PDF, a report) is saved over an existing file: unlike a
/// configuration, the file it replaces goes nowhere. True: the name may be written.
bool MayReplaceDocument(QWidget *parent, const QString &fileName, const QString &title);

/// Installs a hook that replaces the dialogs; an empty hook restores them.
void SetFileDialogHook(FileDialogHook hook);

/// The folder the next file dialog starts in: the one last chosen by the user outside the
/// journal, kept in the setting "filepath"; the current folder until there is one.
QString RememberedFolder();

/// Keeps the folder of a file the user chose for the next dialog; the journal's folder
/// is never kept, so that nothing the user saves lands among the entries.
void RememberFolderOf(const QString &fileName);

/// True when the file lies in the journal's folder (also through a link).
bool InJournalFolder(const QString &fileName);

} // namespace kv717app
