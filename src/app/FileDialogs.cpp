/*
 * Gets one file name from the user through a modal Qt dialog, or from an installed hook, which
 * then answers alone. An empty string means nothing was chosen.
 */
#include "app/FileDialogs.h"

#include <QFileDialog>

namespace kv717app {
namespace {

FileDialogHook &Hook()
{
    // Built on first use, so a hook can be installed at any time, whatever the order of static
    // initialisation.
    static FileDialogHook hook;
    return hook;
}

} // namespace

QString AskFileName(QWidget *parent, const FileDialogRequest &request)
{
    if (Hook())
        return Hook()(request);
    QFileDialog dialog(parent, request.title, request.folder, request.filter);
    // Qt appends this suffix only to a typed name that has none.
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (request.purpose == FileDialogRequest::Purpose::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Saving over an existing configuration file is the usual case; no question is asked.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

void SetFileDialogHook(FileDialogHook hook) { Hook() = std::move(hook); }

} // namespace kv717app
