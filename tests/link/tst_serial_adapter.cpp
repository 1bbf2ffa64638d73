// The QSerialPort adapter against the simulated device on a pseudo-terminal.

#include "SerialSimProcess.h"
#include "WithoutPrivileges.h"

#include "link/PortDiagnosis.h"
#include "link/PortName.h"
#include "link/QtSerialPortAdapter.h"
#include "link/SerialPortList.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace kv717;
using kv717::test::SerialSimProcess;

namespace {

const QByteArray LdRead = QByteArray::fromHex("7E52 08052D00 0100000000 00 42 0D0A");
const QByteArray LdReply = QByteArray::fromHex("7E44 08052D00 0100000000 00 64 0D0A");

/// Everything the port delivers, joined.
QByteArray Joined(const QSignalSpy &spy)
{
    QByteArray bytes;
    for (const QList<QVariant> &call : spy)
        bytes += call.at(0).toByteArray();
    return bytes;
}

} // namespace

class TestSerialAdapter : public QObject {
    Q_OBJECT
private slots:
    void init();
    void exchangesFramesAcrossReopening();
    void openIsExclusive();
    void setsTheLineUp();
    void missingPortDoesNotOpen_data();
    void missingPortDoesNotOpen();
    void pathThatIsNoPortDoesNotOpen_data();
    void pathThatIsNoPortDoesNotOpen();
    void portWithoutAccessNamesWhatToDo_data();
    void portWithoutAccessNamesWhatToDo();
    void udevRuleSurvivesRenumbering_data();
    void udevRuleSurvivesRenumbering();
    void flushDiscardsUndeliveredBytes();
    void closedPortIgnoresOperations();
    void lostDeviceClosesThePort();
    void replyTakesTheLineTime_data();
    void replyTakesTheLineTime();

private:
    SerialSimProcess m_sim;
};

void TestSerialAdapter::init()
{
    m_sim.stop();
    QVERIFY(m_sim.start({QStringLiteral("--model"), QStringLiteral("KV717LD")}));
}

void TestSerialAdapter::exchangesFramesAcrossReopening()
{
    QtSerialPortAdapter port;
    port.setPortName(m_sim.path());
    QSignalSpy spy(&port, &SerialPort::dataReceived);
    for (int round = 0; round < 2; ++round) {
        QVERIFY(port.open());
        QVERIFY(port.isOpen());
        QVERIFY(port.open());  // already open
        QCOMPARE(port.send(LdRead), qint64(LdRead.size()));
        QTRY_COMPARE_WITH_TIMEOUT(Joined(spy).toHex(' '), LdReply.toHex(' '), 3000);
        port.close();
        QVERIFY(!port.isOpen());
        spy.clear();
    }
}

void TestSerialAdapter::openIsExclusive()
{
    QtSerialPortAdapter first;
    first.setPortName(m_sim.path());
    QVERIFY(first.open());

    QtSerialPortAdapter second;
    second.setPortName(m_sim.path());
    QVERIFY(!second.open());
    QVERIFY(!second.isOpen());
    // The reason names the device and what holds it.
    QVERIFY(second.lastError().startsWith(m_sim.path() + QStringLiteral(": ")));
    QVERIFY(second.lastError().contains(QStringLiteral("Порт занят другой программой")));
    // The holder is found by its lock file, named after the device without "/dev/".
    const QString lockName = QStringLiteral("LCK..") + m_sim.path().mid(5).replace(QLatin1Char('/'), QLatin1Char('_'));
    QVERIFY2(second.lastError().contains(lockName), qPrintable(second.lastError()));
    QVERIFY2(second.lastError().contains(QString::number(QCoreApplication::applicationPid())), qPrintable(second.lastError()));

    first.close();
    QVERIFY(second.open());
}

void TestSerialAdapter::setsTheLineUp()
{
    QtSerialPortAdapter port;
    port.setPortName(m_sim.path());
    QVERIFY(port.open());

    // Another program's plain open is refused while the port is held; the
    // superuser may still look at the line's settings.
    const int fd = ::open(m_sim.path().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        QCOMPARE(errno, EBUSY);
        return;
    }
    termios line{};
    const int got = ::tcgetattr(fd, &line);
    ::close(fd);
    QCOMPARE(got, 0);
    QCOMPARE(::cfgetospeed(&line), speed_t(B9600));
    QCOMPARE(::cfgetispeed(&line), speed_t(B9600));
    QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QCOMPARE(line.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), tcflag_t(0));
    QCOMPARE(line.c_lflag & (ICANON | ECHO | ISIG), tcflag_t(0));
    QCOMPARE(line.c_oflag & OPOST, tcflag_t(0));
}

void TestSerialAdapter::missingPortDoesNotOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no such device") << QStringLiteral("/dev/progkv717-no-such-port");
    QTest::newRow("COM name of an absent port") << QStringLiteral("\\\\.\\COM250");
}

void TestSerialAdapter::missingPortDoesNotOpen()
{
    QFETCH(QString, name);
    QtSerialPortAdapter port;
    port.setPortName(name);
    QCOMPARE(port.portName(), name);
    QVERIFY(!port.open());
    QVERIFY(!port.isOpen());
    // The port as the system knows it, the reason, and the ports there are instead.
    const QStringList lines = port.lastError().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], SystemDeviceOf(name) + QStringLiteral(": порт не найден"));
    QCOMPARE(lines[1], ExistingPortsText());
}

void TestSerialAdapter::pathThatIsNoPortDoesNotOpen_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("reason");
    QTest::newRow("regular file") << false << QStringLiteral("это обычный файл, а не последовательный порт");
    QTest::newRow("folder") << true << QStringLiteral("это папка, а не последовательный порт");
}

void TestSerialAdapter::pathThatIsNoPortDoesNotOpen()
{
    QFETCH(bool, folder);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ttyUSB0"));
    if (folder) {
        QVERIFY(QDir().mkdir(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QtSerialPortAdapter port;
    port.setPortName(path);
    QVERIFY(!port.open());
    QVERIFY(!port.isOpen());
    QCOMPARE(port.lastError(), path + QStringLiteral(": ") + reason);
    if (!folder)
        QCOMPARE(QFileInfo(path).size(), qint64(0));  // nothing was written into it
}

void TestSerialAdapter::portWithoutAccessNamesWhatToDo_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("notHint");
    // A group made for devices: join it.
    QTest::newRow("dialout") << "dialout" << "sudo usermod -aG dialout $USER" << "udev";
    // The superuser's group: joining it would be unsafe and would not help; a udev rule gives the port away.
    QTest::newRow("root") << "root" << "GROUP=\"dialout\", MODE=\"0660\"" << "usermod -aG root";
    // A user's own group (named as the user, the user's primary group): the same.
    QTest::newRow("a user's own group") << "daemon" << "GROUP=\"dialout\", MODE=\"0660\"" << "usermod -aG daemon";
}

void TestSerialAdapter::portWithoutAccessNamesWhatToDo()
{
    QFETCH(QString, group);
    QFETCH(QString, hint);
    QFETCH(QString, notHint);
    // A terminal of the superuser's, closed to other users as a serial port is to
    // those outside its group.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    const QString device = QString::fromLocal8Bit(::ptsname(master));
    // The ordinary user keeps the superuser's groups, so the device gets one of its own.
    const struct group *owner = ::getgrnam(group.toLocal8Bit().constData());
    QVERIFY(owner);
    QVERIFY(::chown(::ptsname(master), 0, owner->gr_gid) == 0);
    QVERIFY(::chmod(::ptsname(master), group == QLatin1String("root") ? 0600 : 0660) == 0);

    QtSerialPortAdapter port;
    port.setPortName(device);
    bool opened = true;
    {
        const WithoutPrivileges user;
        opened = port.open();
    }
    ::close(master);
    QVERIFY(!opened);
    const QString reason = port.lastError();
    QVERIFY2(reason.startsWith(device + QStringLiteral(": нет доступа к порту\n")), qPrintable(reason));
    QVERIFY2(reason.contains(QStringLiteral("группы %1").arg(group)) || reason.contains(QStringLiteral("группе %1").arg(group)),
             qPrintable(reason));
    QVERIFY2(reason.contains(hint), qPrintable(reason));
    QVERIFY2(!reason.contains(notHint), qPrintable(reason));
    // The command stands whole on a line of its own, to be copied as it is.
    QVERIFY2(reason.split(QLatin1Char('\n')).contains(QLatin1String(CommandIndent) + QStringLiteral("sudo usermod -aG dialout $USER")),
             qPrintable(reason));
    // A rule naming this one device would break when the adapter is plugged in anew.
    QVERIFY2(!reason.contains(QStringLiteral("KERNEL==\"%1\"").arg(device.mid(5))), qPrintable(reason));
}

void TestSerialAdapter::udevRuleSurvivesRenumbering_data()
{
    QTest::addColumn<QString>("kernelName");
    QTest::addColumn<int>("vendor");  // -1: the system knows no USB ids
    QTest::addColumn<int>("product");
    QTest::addColumn<QString>("match");
    QTest::newRow("USB adapter") << "ttyUSB0" << 0x67b << 0x2303
                                 << R"(SUBSYSTEM=="tty", ATTRS{idVendor}=="067b", ATTRS{idProduct}=="2303")";
    QTest::newRow("no USB ids") << "ttyUSB0" << -1 << -1 << R"(SUBSYSTEM=="tty", KERNEL=="ttyUSB[0-9]*")";
    QTest::newRow("no USB ids, two digits") << "ttyACM12" << -1 << -1 << R"(SUBSYSTEM=="tty", KERNEL=="ttyACM[0-9]*")";
}

void TestSerialAdapter::udevRuleSurvivesRenumbering()
{
    QFETCH(QString, kernelName);
    QFETCH(int, vendor);
    QFETCH(int, product);
    QFETCH(QString, match);
    std::optional<UsbId> usb;
    if (vendor >= 0)
        usb = UsbId{quint16(vendor), quint16(product)};
    QCOMPARE(UdevMatch(kernelName, usb), match);
}

void TestSerialAdapter::flushDiscardsUndeliveredBytes()
{
    QtSerialPortAdapter port;
    port.setPortName(m_sim.path());
    QVERIFY(port.open());
    QSignalSpy spy(&port, &SerialPort::dataReceived);
    QCOMPARE(port.send(LdRead), qint64(LdRead.size()));
    // Let the reply come back without delivering it.
    QThread::msleep(300);
    port.flush();
    QTest::qWait(300);
    QVERIFY(spy.isEmpty());

    port.send(LdRead);
    QTRY_COMPARE_WITH_TIMEOUT(Joined(spy), LdReply, 3000);
}

void TestSerialAdapter::closedPortIgnoresOperations()
{
    QtSerialPortAdapter port;
    port.setPortName(m_sim.path());
    QCOMPARE(port.send(LdRead), qint64(0));
    port.flush();
    port.close();
    QVERIFY(!port.isOpen());

    QVERIFY(port.open());
    port.setPortName(QStringLiteral("/dev/null"));
    QCOMPARE(port.portName(), m_sim.path());
}

void TestSerialAdapter::lostDeviceClosesThePort()
{
    QtSerialPortAdapter port;
    port.setPortName(m_sim.path());
    QVERIFY(port.open());
    QSignalSpy lost(&port, &SerialPort::portLost);
    m_sim.stop();
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 3000);
    QVERIFY(!port.isOpen());
    QCOMPARE(port.send(LdRead), qint64(0));
}

void TestSerialAdapter::replyTakesTheLineTime_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("minimumMs");
    QTest::newRow("at once") << QStringList{} << 0;
    QTest::newRow("after a delay") << QStringList{QStringLiteral("--delay"), QStringLiteral("300")} << 300;
    // 15 bytes out and 15 back at 960 bytes a second.
    QTest::newRow("paced") << QStringList{QStringLiteral("--pace")} << 31;
    QTest::newRow("paced after a delay")
        << QStringList{QStringLiteral("--pace"), QStringLiteral("--delay"), QStringLiteral("200")} << 231;
}

void TestSerialAdapter::replyTakesTheLineTime()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, minimumMs);
    m_sim.stop();
    QVERIFY(m_sim.start(QStringList{QStringLiteral("--model"), QStringLiteral("KV717LD")} + arguments));

    QtSerialPortAdapter port;
    port.setPortName(m_sim.path());
    QVERIFY(port.open());
    QByteArray reply;
    qint64 completedMs = -1;
    QElapsedTimer clock;
    connect(&port, &SerialPort::dataReceived, this, [&](const QByteArray &bytes) {
        reply += bytes;
        if (reply.size() >= LdReply.size() && completedMs < 0)
            completedMs = clock.elapsed();
    });
    clock.start();
    port.send(LdRead);
    QTRY_VERIFY_WITH_TIMEOUT(completedMs >= 0, 3000);
    QCOMPARE(reply, LdReply);
    // Generous above: the machine may be busy, but the device must not take much longer.
    QVERIFY2(completedMs >= minimumMs && completedMs < minimumMs + 300, qPrintable(QString::number(completedMs)));
}

QTEST_GUILESS_MAIN(TestSerialAdapter)
#include "tst_serial_adapter.moc"
