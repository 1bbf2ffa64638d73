#include "cli/NativeNames.h"

#include <QStringDecoder>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv717::cli {
namespace {

// A lone low surrogate is no character of any decoded text, so it cannot be mistaken.
constexpr char16_t EscapeBase = 0xDC00;
constexpr int FirstEscapedByte = 0x80;

bool IsEscape(QChar c) { return c.unicode() >= EscapeBase + FirstEscapedByte && c.unicode() <= EscapeBase + 0xFF; }

QString SystemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool WriteAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

/// The file a name leads to: a symbolic link is followed, so that the file it points
/// to is replaced and the link stays.
QByteArray Target(const QByteArray &path)
{
    struct stat link {};
    if (::lstat(path.constData(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    char resolved[PATH_MAX];
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : path;
}

/// Holds back the signals that end the program while a temporary file stands
/// beside an output; they arrive once it is gone. A file size limit fails the
/// write (EFBIG) meanwhile rather than ending the program.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&held, signal);
        ::pthread_sigmask(SIG_BLOCK, &held, &m_mask);
        // Ignored, not held: a held one would end the program when let through.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &m_fileSize);
    }
    ~SignalsHeld()
    {
        ::sigaction(SIGXFSZ, &m_fileSize, nullptr);
        ::pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
    }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t m_mask;
    struct sigaction m_fileSize {};
};

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

QStringList ArgumentsOf(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(bytes);
        if (utf8.hasError()) {
            text.clear();
            for (char c : bytes) {
                const auto byte = quint8(c);
                text += byte < FirstEscapedByte ? QChar(byte) : QChar(char16_t(EscapeBase + byte));
            }
        }
        arguments << text;
    }
    return arguments;
}

QByteArray NativeName(const QString &name)
{
    if (std::none_of(name.cbegin(), name.cend(), IsEscape))
        return name.toUtf8();
    QByteArray bytes;
    for (QChar c : name)
        bytes += IsEscape(c) ? QByteArray(1, char(c.unicode() - EscapeBase)) : QString(c).toUtf8();
    return bytes;
}

QString ShownName(const QString &name) { return QString::fromUtf8(NativeName(name)); }

bool OpenNative(QFile &file, const QString &name, QString &reason)
{
    const int fd = ::open(NativeName(name).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = SystemReason();
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        reason = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

std::optional<QString> SaveNative(const QString &name, const QByteArray &bytes)
{
    const QByteArray path = Target(NativeName(name));
    struct stat existing {};
    const bool exists = ::stat(path.constData(), &existing) == 0;

    // The new content goes into a file of its own beside the old one and takes its
    // name only when complete, so a failure leaves the old file as it was.
    const SignalsHeld held;
    const qsizetype slash = path.lastIndexOf('/');
    QByteArray temporary = path.left(slash + 1) + ".progkv717-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return SystemReason();
    const bool written = ::fchmod(fd, exists ? existing.st_mode & 07777 : NewFileMode()) == 0
                         && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const QString reason = SystemReason();
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.constData(), path.constData()) != 0) {
        const QString failure = written && closed ? SystemReason() : reason;
        ::unlink(temporary.constData());
        return failure;
    }
    return std::nullopt;
}

} // namespace kv717::cli
