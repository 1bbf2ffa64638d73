/*
 * Tests ReadSetting and WriteSetting against a real QSettings store. Qt Test calls init before
 * each test, so a test starts from an emptied store and does not depend on what an earlier one
 * left. The tests then check the returned values, or open the store again under the same
 * organisation and application names to see what was really saved. The last test points the store
 * at an unusable path and has to put the path back.
 */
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
    void unusableStoreGivesTheDefault();
};

void TestSettings::init()
{
    QSettings store(QStringLiteral("Merovata"), QStringLiteral("ProgKV717"));
    store.clear();
    // QSettings may hold changes back for a while, so sync writes the emptied store out at once.
    store.sync();
}

void TestSettings::missingValueStoresTheDefault()
{
    QCOMPARE(ReadSetting(QString::fromLatin1(SettingPortName), QStringLiteral("COM1")), QStringLiteral("COM1"));
    QSettings store(QStringLiteral("Merovata"), QStringLiteral("ProgKV717"));
    QCOMPARE(store.value(QStringLiteral("comportname")).toString(), QStringLiteral("COM1"));
    // Reading one setting stores the default of that key alone.
    QVERIFY(!store.contains(QStringLiteral("filepath")));
}

void TestSettings::storedValueWins()
{
    QVERIFY(WriteSetting(QString::fromLatin1(SettingDeviceType), QStringLiteral("KV717Q2")));
    QCOMPARE(ReadSetting(QString::fromLatin1(SettingDeviceType), QStringLiteral("KV717ZC8")), QStringLiteral("KV717Q2"));
}

void TestSettings::emptyValueCountsAsMissing()
{
    // A null string is stored here; the read that follows must overwrite it with the default, not
    // just return the default.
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

void TestSettings::unusableStoreGivesTheDefault()
{
    // A store below a plain file can be neither created nor written, even by the superuser.
#ifdef Q_OS_WIN
    QSKIP("the store is the registry, which no path blocks");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile plain(dir.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, plain.fileName() + QStringLiteral("/config"));
    const bool written = WriteSetting(QString::fromLatin1(SettingDeviceType), QStringLiteral("KV717Q2"));
    const QString read = ReadSetting(QString::fromLatin1(SettingDeviceType), QStringLiteral("KV717ZC8"));
    // The path is global to the process and a failing QVERIFY leaves the function, so both results
    // are kept in variables and the path is restored before they are checked.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    QVERIFY(!written);
    QCOMPARE(read, QStringLiteral("KV717ZC8"));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
