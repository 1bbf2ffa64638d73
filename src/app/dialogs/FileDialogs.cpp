#include "app/dialogs/FileDialogs.h"

#include "app/dialogs/DialogListModel.h"
#include "app/dialogs/MessageBox.h"
#include "journal/Journal.h"
#include "model/Settings.h"
#include "platform/SystemUser.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QStandardPaths>
#include <QTreeView>
#include <QUrl>

namespace kv717app {
namespace {

/// The role under which the toolkit's side bar keeps each place's address.
constexpr int SidebarUrlRole = Qt::UserRole + 1;

FileDialogHook &Hook()
{
    static FileDialogHook hook;
    return hook;
}

/// A folder as the setting keeps it: native form with a trailing separator.
QString FolderSetting(const QString &folder)
{
    QString native = QDir::toNativeSeparators(folder);
    if (!native.endsWith(QDir::separator()))
        native += QDir::separator();
    return native;
}

/// The folder itself where it exists (links resolved), its clean absolute path otherwise.
QString ResolvedFolder(const QString &folder)
{
    const QFileInfo info(QDir::fromNativeSeparators(folder));
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool IsJournalFolder(const QString &folder)
{
    return ResolvedFolder(folder) == ResolvedFolder(kv717::Journal::DefaultFolder());
}

/// In the journal's folder the names, which begin with their time, are shown whole and
/// newest first; other folders keep the dialog's usual order.
void ShowJournalNewestFirst(QFileDialog &dialog)
{
    auto *view = dialog.findChild<QTreeView *>();
    auto *files = dialog.findChild<QFileSystemModel *>();
    if (!view || !files)
        return;
    QObject::connect(files, &QFileSystemModel::directoryLoaded, &dialog, [view, &dialog](const QString &folder) {
        if (ResolvedFolder(folder) != ResolvedFolder(dialog.directory().absolutePath()))
            return;
        const bool journal = IsJournalFolder(folder);
        view->sortByColumn(0, journal ? Qt::DescendingOrder : Qt::AscendingOrder);
        if (journal)
            view->resizeColumnToContents(0);
    });
}

/// The toolkit's own dialog gives the size and date columns the width of English texts:
/// the Russian ones are wider, and would be cut ("05.01.2…7").
void ShowDatesWhole(QFileDialog &dialog)
{
    auto *view = dialog.findChild<QTreeView *>();
    auto *files = dialog.findChild<QFileSystemModel *>();
    if (!view || !files)
        return;
    QObject::connect(files, &QFileSystemModel::directoryLoaded, view, [view] {
        for (int column : {DialogSizeColumn, DialogDateColumn})
            view->resizeColumnToContents(column);
    });
}

/// The side bar names a place by its folder's own name; the journal's folder is
/// "journal", so its entry gets the window's word for it, again whenever the side
/// bar reads the folder's name anew.
void NamePlace(QFileDialog &dialog, const QUrl &place, const QString &name)
{
    auto *sidebar = dialog.findChild<QAbstractItemView *>(QStringLiteral("sidebar"));
    QAbstractItemModel *model = sidebar ? sidebar->model() : nullptr;
    if (!model)
        return;
    const auto rename = [model, place, name] {
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data(SidebarUrlRole).toUrl() == place && index.data().toString() != name)
                model->setData(index, name, Qt::DisplayRole);
        }
    };
    rename();
    QObject::connect(model, &QAbstractItemModel::dataChanged, sidebar, rename);
}

/// Where a first dialog starts: the current folder, unless programs are installed
/// there (the Start menu's shortcut starts the program in its own folder, which
/// takes no user's files); then the user's documents.
QString FirstFolder()
{
    const QString current = QDir::currentPath();
    if (!kv717::InProgramFolder(QDir(current).canonicalPath()))
        return current;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

} // namespace

QString RememberedFolder()
{
    const QString current = FolderSetting(FirstFolder());
    const QString stored = kv717::ReadSetting(QString::fromLatin1(kv717::SettingFilePath), current);
    // Kept by an earlier version of the program.
    return IsJournalFolder(stored) ? current : stored;
}

void RememberFolderOf(const QString &fileName)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!IsJournalFolder(folder))
        kv717::WriteSetting(QString::fromLatin1(kv717::SettingFilePath), FolderSetting(folder));
}

bool InJournalFolder(const QString &fileName) { return IsJournalFolder(QFileInfo(fileName).absolutePath()); }

namespace {

/// A dialog that saves starts outside the journal: a name offered there keeps its name
/// and moves to the remembered folder.
QString SaveStart(const QString &offered)
{
    if (IsJournalFolder(offered))
        return RememberedFolder();
    if (InJournalFolder(offered))
        return QDir(RememberedFolder()).filePath(QFileInfo(offered).fileName());
    return offered;
}

/// The toolkit's dialog keeps the places of its side bar from one dialog to the next:
/// the journal an Open dialog offered would be offered by a Save dialog too.
void LeaveOutJournal(QFileDialog &dialog)
{
    const QString journal = ResolvedFolder(kv717::Journal::DefaultFolder());
    QList<QUrl> places = dialog.sidebarUrls();
    places.removeIf([&journal](const QUrl &place) { return ResolvedFolder(place.toLocalFile()) == journal; });
    dialog.setSidebarUrls(places);
}

QString AskOnce(QWidget *parent, const FileDialogRequest &asked)
{
    FileDialogRequest request = asked;
    const bool save = request.purpose == FileDialogRequest::Purpose::Save;
    if (save) {
        request.folder = SaveStart(request.folder);
    } else {
        const QString journal = kv717::Journal::DefaultFolder();
        // Made here so that the side bar never shows a dead place; failing that, it is left out.
        if (QDir().mkpath(journal))
            request.places << journal;
    }
    if (Hook())
        return Hook()(request);
    QFileDialog dialog(parent, request.title, request.folder, request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.name.isEmpty())
        dialog.selectFile(request.name);
    // Used by the toolkit's own dialog; a desktop's dialog speaks the desktop's language.
    dialog.setProxyModel(new DialogListModel(&dialog));
    ShowDatesWhole(dialog);
    if (save)
        LeaveOutJournal(dialog);
    if (!request.places.isEmpty()) {
        // Only the toolkit's own dialog has a side bar the program can add to.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QList<QUrl> places = dialog.sidebarUrls();
        for (const QString &folder : request.places)
            places << QUrl::fromLocalFile(folder);
        dialog.setSidebarUrls(places);
        ShowJournalNewestFirst(dialog);
        NamePlace(dialog, QUrl::fromLocalFile(kv717::Journal::DefaultFolder()), QStringLiteral("Журнал"));
    }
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

} // namespace

QString AskFileName(QWidget *parent, const FileDialogRequest &request)
{
    for (;;) {
        const QString chosen = AskOnce(parent, request);
        if (chosen.isEmpty() || request.purpose == FileDialogRequest::Purpose::Open || !InJournalFolder(chosen))
            return chosen;
        // The journal prunes its folder by itself: a file saved there would be lost among the entries.
        ShowMessage(parent, {QStringLiteral("В папку журнала сохранять нельзя: в ней хранятся только записи журнала, "
                                            "и старые записи удаляются. Выберите другую папку."),
                             request.title, kv717::MessageIcon::Warning, QDir::toNativeSeparators(chosen)});
    }
}

bool MayReplaceDocument(QWidget *parent, const QString &fileName, const QString &title)
{
    if (!QFileInfo::exists(fileName))
        return true;
    const kv717::UserMessage question{QStringLiteral("Файл уже существует. Заменить его?"), title,
                                      kv717::MessageIcon::Warning, QDir::toNativeSeparators(fileName)};
    return Ask(parent, question, {QStringLiteral("Заменить"), QStringLiteral("Отмена")}) == 0;
}

void SetFileDialogHook(FileDialogHook hook) { Hook() = std::move(hook); }

} // namespace kv717app
