#include "files/SaveWhole.h"

#include <QSaveFile>

namespace kv717 {

std::optional<QString> SaveWhole(const QString &fileName, const QByteArray &bytes)
{
    // Unbuffered, so a short write shows at once: a buffered QSaveFile commits a
    // file that a full disk cut short.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return reason;
        }
        done += written;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace kv717
