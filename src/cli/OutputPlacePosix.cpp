#include "cli/OutputPlace.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv717::cli {
namespace {

/// Why a node of this type takes no output; empty for a regular file.
QString RefusalOf(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return QStringLiteral("a folder, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO, not a regular file");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket, not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device, not a regular file");
    return QStringLiteral("not a regular file");
}

OutputPlace Refused(mode_t mode) { return {OutputPlace::Kind::Refused, RefusalOf(mode), {}, false}; }

} // namespace

std::optional<QString> OutputBlocked(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    // With the rights the save will have: the effective ones.
    const auto may = [](const QByteArray &name, int mode) { return ::faccessat(AT_FDCWD, name.constData(), mode, AT_EACCESS) == 0; };
    if (may(path, F_OK))
        return may(path, W_OK) ? std::nullopt : std::optional(QStringLiteral("the file is read-only"));
    if (!may(folder, W_OK | X_OK))
        return QStringLiteral("the folder takes no new file");
    return std::nullopt;
}

OutputPlace LookAtOutput(const QByteArray &path, qsizetype headLimit)
{
    // The type first, without opening: opening a serial device may reset what is on it.
    struct stat node {};
    if (::stat(path.constData(), &node) != 0)
        return {};
    if (!S_ISREG(node.st_mode))
        return Refused(node.st_mode);

    // Something else may take the name between the two looks: the open never
    // waits, and the type is checked again on what was opened.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {OutputPlace::Kind::File, {}, {}, false};
    OutputPlace place{OutputPlace::Kind::File, {}, {}, true};
    if (::fstat(fd, &node) != 0) {
        place.readable = false;
    } else if (!S_ISREG(node.st_mode)) {
        place = Refused(node.st_mode);
    } else {
        place.head.resize(headLimit);
        qsizetype got = 0;
        while (got < headLimit) {
            const ssize_t n = ::read(fd, place.head.data() + got, size_t(headLimit - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                place.readable = false;
            if (n <= 0)
                break;
            got += n;
        }
        place.head.truncate(got);
    }
    ::close(fd);
    return place;
}

bool SameFile(const QByteArray &a, const QByteArray &b)
{
    struct stat first {};
    struct stat second {};
    if (::stat(a.constData(), &first) != 0 || ::stat(b.constData(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void StdoutTakesBytes() {}

} // namespace kv717::cli
