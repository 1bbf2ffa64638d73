// Builds the Debian package from the build folder and checks what an installer gets:
// the programs, the desktop entry, the icon, the file type, the manuals and the
// declared dependencies, and that lintian finds nothing to warn about. Skipped where the Debian packaging tools are missing.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run Start(const QString &program, const QStringList &arguments, int timeoutMs = 300000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class TestPackage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void holdsTheProgramsAndTheDesktopFiles_data();
    void holdsTheProgramsAndTheDesktopFiles();
    void declaresWhatItLinks();
    void carriesNoMaintainerScripts();
    void passesLintian();

private:
    Run Deb(const QStringList &arguments) const { return Start(QStringLiteral("dpkg-deb"), arguments); }

    QTemporaryDir m_out;
    QString m_package;
    QString m_contents;
};

void TestPackage::initTestCase()
{
    for (const char *tool : {"dpkg-deb", "dpkg-shlibdeps"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
    }
    QVERIFY(m_out.isValid());
    const Run cpack = Start(QStringLiteral(CPACK_COMMAND_PATH),
                            {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                             QStringLiteral(BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), m_out.path()});
    QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.out + cpack.err));

    const QString architecture = Start(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")}).out.trimmed();
    m_package = QDir(m_out.path()).filePath(QStringLiteral("progkv717_%1_%2.deb").arg(QStringLiteral(PROJECT_VERSION), architecture));
    QVERIFY2(QFileInfo::exists(m_package), qPrintable(QDir(m_out.path()).entryList().join(QLatin1Char(' '))));
    const Run contents = Deb({QStringLiteral("--contents"), m_package});
    QCOMPARE(contents.exitCode, 0);
    m_contents = contents.out;
}

void TestPackage::holdsTheProgramsAndTheDesktopFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("window") << "./usr/bin/progkv717";
    QTest::newRow("command line") << "./usr/bin/progkv717-cli";
    QTest::newRow("simulator") << "./usr/bin/progkv717-sim";
    QTest::newRow("desktop entry") << "./usr/share/applications/progkv717.desktop";
    QTest::newRow("icon") << "./usr/share/icons/hicolor/scalable/apps/progkv717.svg";
    QTest::newRow("file type") << "./usr/share/mime/packages/progkv717.xml";
    QTest::newRow("copyright") << "./usr/share/doc/progkv717/copyright";
    QTest::newRow("manual") << "./usr/share/doc/progkv717/manual.html";
    QTest::newRow("readme") << "./usr/share/doc/progkv717/README.md.gz";
    QTest::newRow("readme's topic page") << "./usr/share/doc/progkv717/docs/windows.md.gz";
    QTest::newRow("window's manual page") << "./usr/share/man/man1/progkv717.1.gz";
    QTest::newRow("command line's manual page") << "./usr/share/man/man1/progkv717-cli.1.gz";
    QTest::newRow("simulator's manual page") << "./usr/share/man/man1/progkv717-sim.1.gz";
}

void TestPackage::holdsTheProgramsAndTheDesktopFiles()
{
    QFETCH(QString, path);
    const QStringList lines = m_contents.split(QLatin1Char('\n'));
    const auto entry = std::find_if(lines.cbegin(), lines.cend(), [&](const QString &line) { return line.endsWith(QLatin1Char(' ') + path); });
    QVERIFY2(entry != lines.cend(), qPrintable(m_contents));
    // Owned by root, as installed files are; programs executable by everyone.
    QVERIFY2(entry->contains(QStringLiteral("root/root")), qPrintable(*entry));
    if (path.contains(QStringLiteral("/bin/")))
        QVERIFY2(entry->startsWith(QStringLiteral("-rwxr-xr-x")), qPrintable(*entry));
}

void TestPackage::declaresWhatItLinks()
{
    const QString depends = Deb({QStringLiteral("--field"), m_package, QStringLiteral("Depends")}).out;
    // Found from the linked libraries, each with the version it was built against.
    for (const char *library : {"libqt6core6", "libqt6widgets6", "libqt6serialport6", "libc6", "libstdc++6"})
        QVERIFY2(depends.contains(QString::fromLatin1(library) + QStringLiteral(" (>=")), qPrintable(depends));
    QVERIFY2(depends.contains(QStringLiteral("qt6-qpa-plugins")), qPrintable(depends));
    // The drivers the site library and the team library load by name, which no link shows.
    for (const char *driver : {"libqt6sql6-sqlite", "libqt6sql6-psql"})
        QVERIFY2(depends.contains(QString::fromLatin1(driver)), qPrintable(depends));
}

void TestPackage::carriesNoMaintainerScripts()
{
    // The desktop and file type caches are refreshed by the triggers of the packages that
    // own them: no script of this package runs, and no cache of theirs is in it.
    QTemporaryDir control;
    QCOMPARE(Deb({QStringLiteral("--control"), m_package, control.path()}).exitCode, 0);
    for (const char *script : {"postinst", "postrm", "preinst", "prerm", "triggers"})
        QVERIFY2(!QFileInfo::exists(QDir(control.path()).filePath(QString::fromLatin1(script))), script);
    QVERIFY(!m_contents.contains(QStringLiteral("mime.cache")));
    QVERIFY(!m_contents.contains(QStringLiteral("mimeinfo.cache")));
}

void TestPackage::passesLintian()
{
    const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
    if (lintian.isEmpty())
        QSKIP("lintian is not installed");
    const Run check = Start(lintian, {QStringLiteral("--fail-on"), QStringLiteral("error,warning"), m_package});
    QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
    // Nothing at all to say, not only nothing that fails.
    const QStringList tags = check.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QRegularExpression(QStringLiteral("^[EW]: ")));
    QVERIFY2(tags.isEmpty(), qPrintable(tags.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
