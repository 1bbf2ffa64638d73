#include "model/Settings.h"

#include <QSettings>
#include <QtTest>

using namespace kv717;

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void init();
    void missingValueStoresTheDefault();
    void storedValueWins();
    void emptyValueCountsAsMissing();
    void storeIsMerovataProgKV717();
};

void TestSettings::init()
{
    QSettings store(QStringLiteral("Merovata"), QStringLiteral("ProgKV717"));
    store.clear();
    store.sync();
}

void TestSettings::missingValueStoresTheDefault()
{
    QCOMPARE(ReadSetting(QString::fromLatin1(SettingPortName), QStringLiteral("COM1")), QStringLiteral("COM1"));
    QSettings store(QStringLiteral("Merovata"), QStringLiteral("ProgKV717"));
    QCOMPARE(store.value(QStringLiteral("comportname")).toString(), QStringLiteral("COM1"));
    QVERIFY(!store.contains(QStringLiteral("filepath")));
}

void TestSettings::storedValueWins()
{
    QVERIFY(WriteSetting(QString::fromLatin1(SettingDeviceType), QStringLiteral("KV717Q2")));
    QCOMPARE(ReadSetting(QString::fromLatin1(SettingDeviceType), QStringLiteral("KV717ZC8")), QStringLiteral("KV717Q2"));
}

void TestSettings::emptyValueCountsAsMissing()
{
    QVERIFY(WriteSetting(QString::fromLatin1(SettingDeviceType), QString()));
    QCOMPARE(ReadSetting(QString::fromLatin1(SettingDeviceType), QStringLiteral("KV717ZC8")), QStringLiteral("KV717ZC8"));
    QSettings store(QStringLiteral("Merovata"), QStringLiteral("ProgKV717"));
    QCOMPARE(store.value(QStringLiteral("devicetype")).toString(), QStringLiteral("KV717ZC8"));
}

void TestSettings::storeIsMerovataProgKV717()
{
    QVERIFY(WriteSetting(QString::fromLatin1(SettingFilePath), QStringLiteral("/tmp/")));
    QSettings store(QStringLiteral("Merovata"), QStringLiteral("ProgKV717"));
    QCOMPARE(store.value(QStringLiteral("filepath")).toString(), QStringLiteral("/tmp/"));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
