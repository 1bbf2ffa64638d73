#include "platform/SaveWhole.h"

#include "platform/SystemReason.h"

#include <QSaveFile>

#include <cerrno>

namespace kv717 {

std::optional<FileFailure> SaveWhole(const QString &fileName, const QByteArray &bytes)
{
    // The error number, so that the window can give the reason in Russian; a
    // failure the system gave none for counts as an input/output error.
    const auto failure = [&fileName](int code) { return FileFailure{fileName, code != 0 ? code : EIO}; };
    // Unbuffered, so a short write shows at once: a buffered QSaveFile commits a
    // file that a full disk cut short. The reason is the system's own; the
    // toolkit's text for a short write is "Unknown error".
    QSaveFile file(fileName);
    ClearFileError();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failure(LastFileError());
    qint64 done = 0;
    while (done < bytes.size()) {
        ClearFileError();
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            const int error = LastFileError();
            const int code = written == 0 || error == 0 ? ENOSPC : error;
            file.cancelWriting();
            return failure(code);
        }
        done += written;
    }
    ClearFileError();
    if (!file.commit())
        return failure(LastFileError());
    return std::nullopt;
}

} // namespace kv717
