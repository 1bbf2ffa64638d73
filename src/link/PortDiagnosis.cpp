#include "link/PortDiagnosis.h"

#include "link/SerialPortList.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kv717 {
namespace {

/// Folders where serial programs leave a lock file "LCK..NAME" naming their process.
constexpr const char *LockFolders[] = {"/var/lock", "/run/lock"};

QString Line(const QString &device, const QString &reason) { return device + QStringLiteral(": ") + reason; }

QString PermissionHint(const struct stat &node)
{
    const struct group *owner = ::getgrgid(node.st_gid);
    if (!owner)
        return QStringLiteral("Нет прав на доступ к порту.");
    const QString group = QString::fromLocal8Bit(owner->gr_name);
    return QStringLiteral("Порт доступен членам группы %1. Добавьте себя в неё командой\n"
                          "sudo usermod -aG %1 $USER\n"
                          "и войдите в систему заново.")
        .arg(group);
}

/// The holder named by a lock file of the device, if one is there.
std::optional<QString> LockHolder(const QString &systemDevice)
{
    // Lock files name the device without "/dev/", with '_' for any further '/'.
    QString name = systemDevice;
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char *folder : LockFolders) {
        const QString path = QString::fromLatin1(folder) + QStringLiteral("/LCK..") + name;
        QFile lock(path);
        if (!lock.open(QIODevice::ReadOnly))
            continue;
        // Both the UUCP form (the pid, padded) and Qt's (pid, program, host) begin with the pid.
        const qint64 pid = lock.readLine(64).trimmed().toLongLong();
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (pid > 0 && comm.open(QIODevice::ReadOnly)) {
            const QString program = QString::fromLocal8Bit(comm.readAll().trimmed());
            return QStringLiteral("%1 (pid %2, файл блокировки %3)").arg(program).arg(pid).arg(path);
        }
        return QStringLiteral("файл блокировки %1").arg(path);
    }
    return std::nullopt;
}

QString BusyHint(const QString &systemDevice)
{
    const std::optional<QString> holder = LockHolder(systemDevice);
    if (!holder)
        return QStringLiteral("Порт занят другой программой; закройте её.");
    return QStringLiteral("Порт занят другой программой: %1; закройте её.").arg(*holder);
}

} // namespace

std::optional<QString> NotASerialPort(const QString &systemDevice)
{
    struct stat node {};
    if (::stat(QFile::encodeName(systemDevice).constData(), &node) != 0 || S_ISCHR(node.st_mode))
        return std::nullopt;
    if (S_ISDIR(node.st_mode))
        return Line(systemDevice, QStringLiteral("это папка, а не последовательный порт"));
    if (S_ISREG(node.st_mode))
        return Line(systemDevice, QStringLiteral("это обычный файл, а не последовательный порт"));
    return Line(systemDevice, QStringLiteral("это не последовательный порт"));
}

QString PortFailureText(const QString &systemDevice, QSerialPort::SerialPortError error, const QString &qtReason)
{
    if (const std::optional<QString> notPort = NotASerialPort(systemDevice))
        return *notPort;
    const QByteArray path = QFile::encodeName(systemDevice);
    struct stat node {};
    if (error == QSerialPort::DeviceNotFoundError || ::stat(path.constData(), &node) != 0)
        return Line(systemDevice, qt_error_string(ENOENT)) + QLatin1Char('\n') + ExistingPortsText();
    // The rights of the user this program runs as, which is what the open used.
    if (::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) != 0 && errno == EACCES)
        return Line(systemDevice, qt_error_string(EACCES)) + QLatin1Char('\n') + PermissionHint(node);
    if (error == QSerialPort::PermissionError)
        return Line(systemDevice, qtReason) + QLatin1Char('\n') + BusyHint(systemDevice);
    return Line(systemDevice, qtReason);
}

QString NoSuchPortText(const QString &boxText)
{
    return Line(boxText, QStringLiteral("no such port")) + QLatin1Char('\n') + ExistingPortsText();
}

} // namespace kv717
