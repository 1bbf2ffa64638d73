#include "link/PortDiagnosis.h"

#include "link/PortFailure.h"
#include "link/SerialPortList.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QStringList>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kv717 {
namespace {

/// Folders where serial programs leave a lock file "LCK..NAME" naming their process.
constexpr const char *LockFolders[] = {"/var/lock", "/run/lock"};
/// Where an installer puts a rule of their own, and the group it gives the port to.
constexpr char UdevRuleFile[] = "/etc/udev/rules.d/50-kv717.rules";
constexpr char DeviceGroup[] = "dialout";

/// True for the superuser's group and for a user's private group (named as the user
/// whose primary group it is): joining either gives far more than a port.
bool IsPersonalGroup(const struct group &group)
{
    if (group.gr_gid == 0)
        return true;
    const struct passwd *user = ::getpwnam(group.gr_name);
    return user && user->pw_gid == group.gr_gid;
}

QString PermissionHint(const QString &systemDevice, const struct stat &node)
{
    const struct group *owner = ::getgrgid(node.st_gid);
    if (!owner)
        return AccessHint(systemDevice, QString::number(node.st_gid), true);
    return AccessHint(systemDevice, QString::fromLocal8Bit(owner->gr_name), IsPersonalGroup(*owner));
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

using Failure = PortFailure;

/// What the node at systemDevice is when it exists and is no character device.
std::optional<Failure> NodeFailure(const QString &systemDevice)
{
    struct stat node {};
    if (::stat(QFile::encodeName(systemDevice).constData(), &node) != 0 || S_ISCHR(node.st_mode))
        return std::nullopt;
    if (S_ISDIR(node.st_mode))
        return Failure::Folder;
    if (S_ISREG(node.st_mode))
        return Failure::RegularFile;
    return Failure::NotADevice;
}

Failure Classify(const QString &systemDevice, QSerialPort::SerialPortError error)
{
    if (const std::optional<Failure> notPort = NodeFailure(systemDevice))
        return *notPort;
    const QByteArray path = QFile::encodeName(systemDevice);
    struct stat node {};
    if (error == QSerialPort::DeviceNotFoundError || ::stat(path.constData(), &node) != 0)
        return Failure::Missing;
    // The rights of the user this program runs as, which is what the open used.
    if (::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) != 0 && errno == EACCES)
        return Failure::NoAccess;
    // Access is granted, so a refused lock means another program holds the port.
    if (error == QSerialPort::PermissionError)
        return Failure::Busy;
    return Failure::Other;
}

/// The reason in the window's language.
QString Reason(Failure failure, QSerialPort::SerialPortError error)
{
    return failure != Failure::Other ? PortFailureReason(failure) : SerialErrorText(error);
}

/// The reason in the command line's language.
QString EnglishReason(Failure failure, QSerialPort::SerialPortError error)
{
    if (failure != Failure::Other)
        return PortFailureEnglishReason(failure);
    switch (error) {
    case QSerialPort::OpenError:
        return QStringLiteral("already open");
    case QSerialPort::UnsupportedOperationError:
        return PortFailureEnglishReason(Failure::LineSettings);
    case QSerialPort::ResourceError:
        return QStringLiteral("went away");
    default:
        break;
    }
    return QStringLiteral("cannot be opened (serial port error %1)").arg(int(error));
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
    if (const std::optional<Failure> failure = NodeFailure(systemDevice))
        return PortReasonLine(systemDevice, Reason(*failure, QSerialPort::NoError));
    return std::nullopt;
}

QString SerialErrorText(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
        return QStringLiteral("ошибки нет");
    case QSerialPort::DeviceNotFoundError:
        return PortFailureReason(Failure::Missing);
    case QSerialPort::PermissionError:
        return QStringLiteral("нет доступа к порту, или его держит другая программа");
    case QSerialPort::OpenError:
        return QStringLiteral("порт уже открыт");
    case QSerialPort::NotOpenError:
        return QStringLiteral("порт не открыт");
    case QSerialPort::WriteError:
        return QStringLiteral("ошибка передачи в порт");
    case QSerialPort::ReadError:
        return QStringLiteral("ошибка приёма из порта");
    case QSerialPort::ResourceError:
        return QStringLiteral("порт пропал: переходник отключён или устройство недоступно");
    case QSerialPort::UnsupportedOperationError:
        return PortFailureReason(Failure::LineSettings);
    case QSerialPort::TimeoutError:
        return QStringLiteral("порт не ответил вовремя");
    case QSerialPort::UnknownError:
        break;
    }
    return QStringLiteral("неизвестная ошибка порта");
}

QString PortFailureText(const QString &systemDevice, QSerialPort::SerialPortError error)
{
    const Failure failure = Classify(systemDevice, error);
    const QString line = PortReasonLine(systemDevice, Reason(failure, error));
    switch (failure) {
    case Failure::Missing:
        return line + QLatin1Char('\n') + ExistingPortsText();
    case Failure::NoAccess: {
        struct stat node {};
        if (::stat(QFile::encodeName(systemDevice).constData(), &node) != 0)
            return line;
        return line + QLatin1Char('\n') + PermissionHint(systemDevice, node);
    }
    case Failure::Busy:
        return line + QLatin1Char('\n') + BusyHint(systemDevice);
    case Failure::Folder:
    case Failure::RegularFile:
    case Failure::NotADevice:
    case Failure::LineSettings:
    case Failure::Other:
        break;
    }
    return line;
}

QString PortFailureLine(const QString &systemDevice, QSerialPort::SerialPortError error)
{
    return PortReasonLine(systemDevice, EnglishReason(Classify(systemDevice, error), error));
}

QString AccessHint(const QString &systemDevice, const QString &group, bool userGroup)
{
    if (!userGroup) {
        return QStringLiteral("Порт доступен членам группы %1. Добавьте себя в неё командой\n"
                              "%2sudo usermod -aG %1 $USER\n"
                              "и войдите в систему заново.")
            .arg(group, QString::fromLatin1(CommandIndent));
    }
    // A link such as /dev/serial/by-id/... is followed to the device it names.
    const QString canonical = QFileInfo(systemDevice).canonicalFilePath();
    const QString device = canonical.isEmpty() ? systemDevice : canonical;
    std::optional<UsbId> usb;
    if (const QSerialPortInfo info(device); info.hasVendorIdentifier() && info.hasProductIdentifier())
        usb = UsbId{info.vendorIdentifier(), info.productIdentifier()};
    QString kernelName = device;
    if (kernelName.startsWith(QLatin1String("/dev/")))
        kernelName = kernelName.mid(5);
    return QStringLiteral("Порт принадлежит группе %1: вступать в неё небезопасно, и это не поможет.\n"
                          "Отдайте порт группе %2 правилом udev: создайте файл\n"
                          "%4%3\n"
                          "со строкой\n"
                          "%4%5, GROUP=\"%2\", MODE=\"0660\"\n"
                          "и выполните (или подключите переходник заново)\n"
                          "%4sudo udevadm control --reload\n"
                          "%4sudo udevadm trigger\n"
                          "Если вы ещё не в группе %2, добавьте себя в неё командой\n"
                          "%4sudo usermod -aG %2 $USER\n"
                          "и войдите в систему заново.")
        .arg(group, QString::fromLatin1(DeviceGroup), QString::fromLatin1(UdevRuleFile), QString::fromLatin1(CommandIndent),
             UdevMatch(kernelName, usb));
}

QString UdevMatch(const QString &kernelName, std::optional<UsbId> usb)
{
    if (usb)
        return QStringLiteral("SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"%1\", ATTRS{idProduct}==\"%2\"")
            .arg(usb->vendor, 4, 16, QLatin1Char('0'))
            .arg(usb->product, 4, 16, QLatin1Char('0'));
    // The adapter's whole family of names: the number changes when it is plugged in anew.
    static const QRegularExpression number(QStringLiteral("[0-9]+$"));
    QString family = kernelName;
    family.replace(number, QStringLiteral("[0-9]*"));
    return QStringLiteral("SUBSYSTEM==\"tty\", KERNEL==\"%1\"").arg(family);
}

} // namespace kv717
