// Installs the build into a scratch prefix and checks that a desktop finds the
// program, its icon and the configuration file type there.

#include <QMimeDatabase>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Runs the build's own install step once, into a temporary directory, then examines the files that
// step left there. The install happens in initTestCase, which Qt Test calls before the other
// slots; if it fails, none of them run. The later checks share only the prefix directory, reach
// into it through Installed, and don't depend on one another's results. Slots ending in _data fill
// a table, and the slot of the same name runs once per row.
class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void programsAreInstalledAndRun();
    void desktopEntryOpensConfigurationFiles();
    void configurationFilesHaveTheirOwnType_data();
    void configurationFilesHaveTheirOwnType();
    void iconIsInstalled();
    void manualsAreInstalled_data();
    void manualsAreInstalled();

private:
    QString Installed(const QString &relative) const { return m_prefix.filePath(relative); }

    // Holds the installed tree for the whole run; the directory is deleted when the test object is
    // destroyed.
    QTemporaryDir m_prefix;
};

void TestInstall::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    QProcess install;
    install.start(QStringLiteral(CMAKE_COMMAND_PATH),
                  {QStringLiteral("--install"), QStringLiteral(BUILD_DIR), QStringLiteral("--prefix"),
                   m_prefix.path()});
    // False on a timeout after 60 seconds and also when cmake could not be started, so the exit
    // code below is read only from a finished process.
    QVERIFY(install.waitForFinished(60000));
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
}

void TestInstall::programsAreInstalledAndRun()
{
    const QString cli = Installed(QStringLiteral("bin/progkv717-cli"));
    // isExecutable is false for a missing file too, so this covers presence and permission at
    // once. Only the command line program is actually started.
    QVERIFY(QFileInfo(Installed(QStringLiteral("bin/progkv717"))).isExecutable());
    QVERIFY(QFileInfo(cli).isExecutable());
    QVERIFY(QFileInfo(Installed(QStringLiteral("bin/progkv717-sim"))).isExecutable());
    QProcess help;
    help.start(cli, {QStringLiteral("--help")});
    QVERIFY(help.waitForFinished(10000));
    QCOMPARE(help.exitCode(), 0);
}

void TestInstall::desktopEntryOpensConfigurationFiles()
{
    const QString entry = Installed(QStringLiteral("share/applications/progkv717.desktop"));
    QVERIFY(QFileInfo::exists(entry));

    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // A missing validator fails the test instead of skipping it.
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate (desktop-file-utils) is not installed");
    QProcess validate;
    validate.start(validator, {entry});
    QVERIFY(validate.waitForFinished(10000));
    QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());

    QSettings desktop(entry, QSettings::IniFormat);
    desktop.beginGroup(QStringLiteral("Desktop Entry"));
    // The file manager hands the chosen file over as the first argument.
    QCOMPARE(desktop.value(QStringLiteral("Exec")).toString(), QStringLiteral("progkv717 %f"));
    QCOMPARE(desktop.value(QStringLiteral("Icon")).toString(), QStringLiteral("progkv717"));
    // Looks for the type anywhere in the value, since MimeType is a list that may hold further
    // entries.
    QVERIFY(desktop.value(QStringLiteral("MimeType")).toString().contains(
        QStringLiteral("application/x-kv717-configuration")));
}

void TestInstall::configurationFilesHaveTheirOwnType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("type");

    QByteArray header(146, '\0');
    // Overwrites bytes 32 to 36 in place: five bytes give way to five, so the header stays 146
    // bytes long.
    header.replace(32, 5, "KV717");
    // Empty contents leave only the name to decide the type; the next row has a name without a
    // suffix, so only the bytes can.
    QTest::newRow("by name") << "panel.cf8" << QByteArray() << "application/x-kv717-configuration";
    QTest::newRow("by contents") << "panel" << header << "application/x-kv717-configuration";
    QTest::newRow("other file") << "notes" << QByteArray("plain words\n") << "text/plain";
}

void TestInstall::configurationFilesHaveTheirOwnType()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QString, type);

    // Set before the first MIME lookup, so the database finds the installed type; /usr/share
    // supplies the general ones, such as text/plain. The change lasts for the rest of the process.
    qputenv("XDG_DATA_DIRS", Installed(QStringLiteral("share")).toLocal8Bit() + ":/usr/share");
    QTemporaryDir dir;
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    // Closing flushes the buffered bytes, which the lookup below reads back from disk.
    file.close();
    QCOMPARE(QMimeDatabase().mimeTypeForFile(file.fileName()).name(), type);
}

void TestInstall::iconIsInstalled()
{
    QFile icon(Installed(QStringLiteral("share/icons/hicolor/scalable/apps/progkv717.svg")));
    QVERIFY(icon.open(QIODevice::ReadOnly));
    // Searched for anywhere, as an XML declaration or comment may precede the root element.
    QVERIFY(icon.readAll().contains("<svg"));
}

void TestInstall::manualsAreInstalled_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("opening");
    // The pages are compressed; gzip's magic bytes open them.
    QTest::newRow("window's page") << "share/man/man1/progkv717.1.gz" << QByteArray("\x1f\x8b");
    QTest::newRow("command line's page") << "share/man/man1/progkv717-cli.1.gz" << QByteArray("\x1f\x8b");
    QTest::newRow("simulator's page") << "share/man/man1/progkv717-sim.1.gz" << QByteArray("\x1f\x8b");
    QTest::newRow("installer's manual") << "share/doc/progkv717/manual.html" << QByteArray("<!DOCTYPE");
}

void TestInstall::manualsAreInstalled()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, opening);
    QFile file(Installed(path));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QVERIFY(file.readAll().startsWith(opening));
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
