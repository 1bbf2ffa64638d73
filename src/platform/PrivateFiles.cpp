#include "platform/PrivateFiles.h"

namespace kv717 {

QByteArray ReadAt(int fd, qint64 offset, qint64 length)
{
    QByteArray chunk(length, Qt::Uninitialized);
    qint64 got = 0;
    while (got < length) {
        const qint64 n = ReadOnceAt(fd, chunk.data() + got, length - got, offset + got);
        if (n <= 0)
            break;
        got += n;
    }
    chunk.truncate(got);
    return chunk;
}

} // namespace kv717
