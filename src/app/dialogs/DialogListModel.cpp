#include "app/dialogs/DialogListModel.h"

#include <QFileSystemModel>
#include <QLocale>

namespace kv717app {

QVariant DialogListModel::data(const QModelIndex &index, int role) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid()
        || (index.column() != DialogSizeColumn && index.column() != DialogTypeColumn && index.column() != DialogDateColumn))
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QFileInfo info = files->fileInfo(source);
    if (index.column() == DialogDateColumn)
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    // The toolkit words sizes in the system's language ("515 bytes"), and its Russian
    // for bytes is "байты" whatever the number: "Б" is said here, as in "2,0 кБ".
    if (index.column() == DialogSizeColumn) {
        if (info.isDir())
            return QString();
        const qint64 size = files->size(source);
        return size < 1024 ? QStringLiteral("%1 Б").arg(QLocale().toString(size))
                           : QLocale().formattedDataSize(size, 1, QLocale::DataSizeTraditionalFormat);
    }
    if (info.isDir())
        return QStringLiteral("Папка");
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("Файл") : QStringLiteral("Файл %1").arg(suffix);
}

} // namespace kv717app
