// The port box's text, the port name it forms and back, and the device that name opens.

#include "link/PortName.h"

#include <QTest>

#include <optional>

using namespace kv717;

class TestPortName : public QObject {
    Q_OBJECT
private slots:
    void boxText_data();
    void boxText();
    void defaultName();
};

void TestPortName::boxText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("portName");
    QTest::addColumn<QString>("device");

    const auto formed = [](const char *name) { return std::optional<QString>(QString::fromLatin1(name)); };
    const std::optional<QString> none;
    // COMn is the nth serial port, which POSIX systems count from ttyS0.
    QTest::newRow("COM1") << "COM1" << formed("\\\\.\\COM1") << "/dev/ttyS0";
    QTest::newRow("COM2") << "COM2" << formed("\\\\.\\COM2") << "/dev/ttyS1";
    QTest::newRow("COM10") << "COM10" << formed("\\\\.\\COM10") << "/dev/ttyS9";
    QTest::newRow("COM16") << "COM16" << formed("\\\\.\\COM16") << "/dev/ttyS15";
    QTest::newRow("COM200") << "COM200" << formed("\\\\.\\COM200") << "/dev/ttyS199";
    // Names without a port number are formed but open nothing that exists.
    QTest::newRow("COM alone") << "COM" << formed("\\\\.\\COM") << "\\\\.\\COM";
    QTest::newRow("COM0") << "COM0" << formed("\\\\.\\COM0") << "\\\\.\\COM0";
    QTest::newRow("COM1x") << "COM1x" << formed("\\\\.\\COM1x") << "\\\\.\\COM1x";
    QTest::newRow("device path") << "/dev/ttyUSB0" << formed("/dev/ttyUSB0") << "/dev/ttyUSB0";
    QTest::newRow("pseudo-terminal") << "/dev/pts/3" << formed("/dev/pts/3") << "/dev/pts/3";
    // Virtual ports are often links outside /dev.
    QTest::newRow("link in /tmp") << "/tmp/ttyV0" << formed("/tmp/ttyV0") << "/tmp/ttyV0";
    // Any other text leaves the name in force.
    QTest::newRow("relative path") << "dev/ttyS0" << none << QString();
    QTest::newRow("lower case") << "com3" << none << QString();
    QTest::newRow("blank in front") << " COM1" << none << QString();
    QTest::newRow("empty") << "" << none << QString();
    QTest::newRow("C and O typed") << "CO" << none << QString();
    QTest::newRow("bare device name") << "ttyS0" << none << QString();
}

void TestPortName::boxText()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, portName);
    QFETCH(QString, device);

    QCOMPARE(PortNameFromBoxText(text), portName);
    if (!portName)
        return;
    QCOMPARE(SystemDeviceOf(*portName), device);
    // A system port's name goes back into the box as the user would type it.
    QCOMPARE(BoxTextOfPortName(*portName), text);
}

void TestPortName::defaultName()
{
    QCOMPARE(DefaultPortName(), QStringLiteral("\\\\.\\COM1"));
    QCOMPARE(SystemDeviceOf(DefaultPortName()), QStringLiteral("/dev/ttyS0"));
}

QTEST_GUILESS_MAIN(TestPortName)
#include "tst_portname.moc"
