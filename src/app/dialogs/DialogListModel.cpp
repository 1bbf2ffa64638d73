/*
 * Replaces the displayed text of the type and date columns of a file system model and passes other
 * columns and roles through.
 */
#include "app/dialogs/DialogListModel.h"

#include <QFileSystemModel>
#include <QLocale>

namespace kv717app {
namespace {

// Columns of the toolkit's file system model.
constexpr int TypeColumn = 2;
constexpr int DateColumn = 3;

} // namespace

QVariant DialogListModel::data(const QModelIndex &index, int role) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid()
        || (index.column() != TypeColumn && index.column() != DateColumn))
        return QIdentityProxyModel::data(index, role);
    // The file system model understands only its own indexes, not the proxy's.
    const QModelIndex source = mapToSource(index);
    const QFileInfo info = files->fileInfo(source);
    // QLocale() is the default locale, which InstallToolkitTranslation sets to Russian.
    if (index.column() == DateColumn)
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    if (info.isDir())
        return QStringLiteral("Папка");
    // Only the part after the last dot: "a.tar.gz" gives "gz".
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("Файл") : QStringLiteral("Файл %1").arg(suffix);
}

} // namespace kv717app
