// The names Windows takes for devices in every folder, and the port numbers a user
// may type: what the command line refuses before any exchange, and the port before
// it opens anything.

#include "platform/DeviceNames.h"

#include <QTest>

using namespace kv717;

class TestDeviceNames : public QObject {
    Q_OBJECT
private slots:
    void deviceNames_data();
    void deviceNames();
    void comNumbers_data();
    void comNumbers();
};

// The rows fix the rule: the part before the first dot counts, without its trailing blanks and in
// any case. So "nul.tar.gz" is read as "nul" and refused, while "console.cf8" gives "console" and
// passes.
void TestDeviceNames::deviceNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("device");

    QTest::newRow("aux.cf8") << "aux.cf8" << true;
    QTest::newRow("blank before the dot") << "con .cf8" << true;
    QTest::newRow("nul, blank") << "nul .cf8" << true;
    QTest::newRow("aux, two blanks") << "AUX  .cf8" << true;
    QTest::newRow("trailing dot") << "prn." << true;
    QTest::newRow("two extensions") << "nul.tar.gz" << true;
    QTest::newRow("console input") << "CONIN$" << true;
    QTest::newRow("console output") << "conout$.txt" << true;
    // A device name here, yet no usable port: comNumbers expects 0 for it.
    QTest::newRow("COM0") << "COM0" << true;
    QTest::newRow("COM superscript") << QStringLiteral("com\u00B9.cf8") << true;
    QTest::newRow("LPT9") << "lpt9" << true;
    QTest::newRow("longer word") << "console.cf8" << false;
    // Only a single digit after COM makes a reserved name, so two digits leave an ordinary file
    // name.
    QTest::newRow("COM10 is a file") << "COM10.cf8" << false;
    QTest::newRow("prefix") << "con-1.cf8" << false;
    QTest::newRow("blank in front") << " con.cf8" << false;
    QTest::newRow("ordinary") << "Объект 1.cf8" << false;
}

void TestDeviceNames::deviceNames()
{
    QFETCH(QString, name);
    QFETCH(bool, device);
    QCOMPARE(IsWindowsDeviceName(name), device);
}

// Zero means that the name is not a port. Accepted numbers run from 1 to 255, in capitals, without
// leading zeros or blanks.
void TestDeviceNames::comNumbers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");

    QTest::newRow("COM1") << "COM1" << 1;
    QTest::newRow("COM255") << "COM255" << 255;
    QTest::newRow("COM256") << "COM256" << 0;
    QTest::newRow("COM0") << "COM0" << 0;
    QTest::newRow("leading zero") << "COM05" << 0;
    QTest::newRow("superscript") << QStringLiteral("COM\u00B9") << 0;
    // QChar::isDigit accepts this character, so the number has to be checked against the ASCII
    // digits.
    QTest::newRow("Arabic-Indic digit") << QStringLiteral("COM\u0665") << 0;
    QTest::newRow("trailing blank") << "COM5 " << 0;
    // Case matters here, unlike in the check for device names.
    QTest::newRow("lower case") << "com5" << 0;
    QTest::newRow("no number") << "COM" << 0;
}

void TestDeviceNames::comNumbers()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QCOMPARE(WindowsComNumber(name), number);
}

QTEST_GUILESS_MAIN(TestDeviceNames)
#include "tst_devicenames.moc"
