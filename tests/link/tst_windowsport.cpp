// The Windows serial port where no device is needed: how Windows' errors sort
// and what a port that cannot be opened tells the user.

#include "link/WindowsPortFailure.h"
#include "link/WindowsSerialPort.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <windows.h>

using namespace kv717;

// The data table of errorsSort stores its expected values through Qt's metatype system, which has
// to know the enum. The macro has to stand at global scope, hence the qualified name.
Q_DECLARE_METATYPE(kv717::PortFailure)

class TestWindowsPort : public QObject {
    Q_OBJECT
private slots:
    void errorsSort_data();
    void errorsSort();
    void failedOpen_data();
    void failedOpen();
    void closedPortTakesNothing();
};

void TestWindowsPort::errorsSort_data()
{
    QTest::addColumn<quint32>("error");
    QTest::addColumn<PortFailure>("failure");
    // Windows opens a port for one program only: another's hold is refused access.
    QTest::newRow("held by another") << quint32(ERROR_ACCESS_DENIED) << PortFailure::Busy;
    QTest::newRow("sharing refused") << quint32(ERROR_SHARING_VIOLATION) << PortFailure::Busy;
    QTest::newRow("no such port") << quint32(ERROR_FILE_NOT_FOUND) << PortFailure::Missing;
    QTest::newRow("no such path") << quint32(ERROR_PATH_NOT_FOUND) << PortFailure::Missing;
    QTest::newRow("adapter gone") << quint32(ERROR_DEV_NOT_EXIST) << PortFailure::Missing;
    // A code outside the busy and missing groups has to fall through to Other.
    QTest::newRow("anything else") << quint32(ERROR_GEN_FAILURE) << PortFailure::Other;
}

void TestWindowsPort::errorsSort()
{
    QFETCH(quint32, error);
    QFETCH(PortFailure, failure);
    QCOMPARE(FailureOfWindowsError(error), failure);
}

void TestWindowsPort::failedOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("window");  // a part of the window's text
    QTest::addColumn<QString>("line");    // the command line's whole line

    QTest::newRow("port nobody has") << "\\\\.\\COM200" << "Диспетчере устройств"
                                     << "\\\\.\\COM200: no such port";
    QTest::newRow("past the last port") << "\\\\.\\COM256" << "порт не найден" << "\\\\.\\COM256: no such port";
    // Devices that are no serial port, and port names Windows reads otherwise than
    // typed, are refused before anything opens them.
    QTest::newRow("console") << "CONIN$" << "это не последовательный порт" << "CONIN$: not a serial port";
    QTest::newRow("NUL") << "NUL" << "Введите COM1" << "NUL: not a serial port";
    QTest::newRow("NUL as a device path") << "\\\\.\\NUL" << "это не последовательный порт"
                                          << "\\\\.\\NUL: not a serial port";
    QTest::newRow("COM0") << "\\\\.\\COM0" << "порт не найден" << "\\\\.\\COM0: no such port";
    QTest::newRow("superscript one") << QStringLiteral("\\\\.\\COM\u00B9") << "порт не найден"
                                     << QStringLiteral("\\\\.\\COM\u00B9: no such port");
    const QString folder = QDir::toNativeSeparators(QDir::tempPath());
    QTest::newRow("a folder") << folder << "это папка" << folder + ": a folder, not a serial port";
}

void TestWindowsPort::failedOpen()
{
    QFETCH(QString, name);
    QFETCH(QString, window);
    QFETCH(QString, line);
    WindowsSerialPort port;
    port.setPortName(name);
    QVERIFY(!port.open());
    QVERIFY(!port.isOpen());
    // The window's message opens with the port's name and ": "; on a mismatch the whole message is
    // printed.
    QVERIFY2(port.lastError().startsWith(name + QStringLiteral(": ")), qPrintable(port.lastError()));
    QVERIFY2(port.lastError().contains(window), qPrintable(port.lastError()));
    QCOMPARE(port.lastErrorLine(), line);
}

void TestWindowsPort::closedPortTakesNothing()
{
    WindowsSerialPort port;
    // On a port that was never opened, send reports 0 bytes taken, while flush and close have to
    // return without a device. The name checked last is the one a new port starts with.
    QCOMPARE(port.send("abc"), 0);
    port.flush();
    port.close();
    QVERIFY(!port.isOpen());
    QCOMPARE(port.portName(), QStringLiteral("\\\\.\\COM1"));
}

QTEST_GUILESS_MAIN(TestWindowsPort)
#include "tst_windowsport.moc"
