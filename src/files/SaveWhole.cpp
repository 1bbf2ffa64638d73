#include "files/SaveWhole.h"

#include "files/SystemReason.h"

#include <QSaveFile>

#include <cerrno>

namespace kv717 {

std::optional<QString> SaveWhole(const QString &fileName, const QByteArray &bytes)
{
    // Unbuffered, so a short write shows at once: a buffered QSaveFile commits a
    // file that a full disk cut short. The reason is the system's own; the
    // toolkit's text for a short write is "Unknown error".
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    qint64 done = 0;
    while (done < bytes.size()) {
        errno = 0;
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            const int code = written == 0 || errno == 0 ? ENOSPC : errno;
            file.cancelWriting();
            return SystemReason(code);
        }
        done += written;
    }
    errno = 0;
    if (!file.commit())
        return errno != 0 ? SystemReason(errno) : file.errorString();
    return std::nullopt;
}

} // namespace kv717
