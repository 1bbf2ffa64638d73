// Where the loop list goes: beside the program only in a folder that is the user's
// alone, never through a link planted in the file's place.

#include "app/desktop/ReportPlaces.h"

#include "journal/Journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

/// The folder the report goes to when the program's folder does not take it.
QString DataFolder() { return QFileInfo(kv717::Journal::DefaultFolder()).path(); }

QString ReportIn(const QString &folder) { return QDir(folder).filePath(QStringLiteral("Shlf.txt")); }

// A file that can't be opened reads as an empty array, so a non-empty result proves that the file
// exists, is readable and has content.
QByteArray Contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestReportPlaces : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void programFolderTakesReport_data();
    void programFolderTakesReport();
    void linkInTheFilesPlaceIsReplaced();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program;
};

void TestReportPlaces::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_program = m_dir->filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkdir(m_program));
    // The mode comes to 0705: the owner may write, the group has no rights and others may only
    // read and enter. Rows that need a wider folder loosen it from here.
    QVERIFY(QFile::setPermissions(m_program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ReadOther | QFileDevice::ExeOther));
    kv717app::SetProgramFolder(m_program);
    // DataFolder is the parent of the journal's default folder, so this removes the journal along
    // with a report left by an earlier run. Without it, a stale report could satisfy the checks on
    // a fresh one.
    QDir(DataFolder()).removeRecursively();
}

void TestReportPlaces::cleanup()
{
    // The program folder is global to the application code and m_program changes with each test,
    // so the setting is dropped here.
    kv717app::SetProgramFolder({});
    QDir(DataFolder()).removeRecursively();
}

void TestReportPlaces::programFolderTakesReport_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("beside");
    QTest::newRow("the user's own folder") << "own" << true;
    QTest::newRow("a folder everyone writes into") << "shared" << false;
    QTest::newRow("a folder its group writes into") << "group" << false;
    QTest::newRow("another user's folder") << "other user" << false;
    QTest::newRow("an installed program's folder") << "system" << false;
}

void TestReportPlaces::programFolderTakesReport()
{
    QFETCH(QString, kind);
    QFETCH(bool, beside);

    QString program = m_program;
    if (kind == QLatin1String("shared"))
        QVERIFY(::chmod(QFile::encodeName(program).constData(), 01777) == 0);
    else if (kind == QLatin1String("group"))
        QVERIFY(::chmod(QFile::encodeName(program).constData(), 0775) == 0);
    else if (kind == QLatin1String("other user")) {
        // QSKIP ends only this data row, and the rows after it still run.
        if (::geteuid() != 0)
            QSKIP("only the superuser can give a folder to another user");
        QVERIFY(::chown(QFile::encodeName(program).constData(), 65534, 65534) == 0);
    } else if (kind == QLatin1String("system")) {
        // Never written: the folder taken is the question.
        program = QStringLiteral("/usr/bin");
        // This replaces the folder set by init, because ReportFolders takes no argument and has to
        // be asked about the same folder as ProgramFolderTakesReport.
        kv717app::SetProgramFolder(program);
    }

    QCOMPARE(kv717app::ProgramFolderTakesReport(program), beside);
    // value(0) gives an empty string for an empty list, so a missing folder fails as a comparison
    // instead of an index out of range.
    QCOMPARE(kv717app::ReportFolders().value(0), beside ? program : DataFolder());
    if (kind == QLatin1String("system"))
        return;

    const kv717app::ReportOutcome outcome = kv717app::WriteLoopListReport(QStringLiteral("список"));
    QVERIFY2(outcome.failure.isEmpty(), qPrintable(outcome.failure));
    QCOMPARE(outcome.fileName, ReportIn(beside ? program : DataFolder()));
    // In the refused rows this proves that nothing was left beside the program, even though the
    // write itself succeeded elsewhere.
    QCOMPARE(QFile::exists(ReportIn(program)), beside);
    QVERIFY(!Contents(outcome.fileName).isEmpty());
}

void TestReportPlaces::linkInTheFilesPlaceIsReplaced()
{
    const QString victim = m_dir->filePath(QStringLiteral("victim.txt"));
    QFile file(victim);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    QVERIFY(QFile::link(victim, ReportIn(m_program)));

    const kv717app::ReportOutcome outcome = kv717app::WriteLoopListReport(QStringLiteral("список"));

    QCOMPARE(outcome.fileName, ReportIn(m_program));
    // A write that followed the link would have changed this text.
    QCOMPARE(Contents(victim), QByteArray("keep me"));
    // This has to be checked apart from the contents: Contents follows a link, so a surviving link
    // would read "keep me" and pass as non-empty.
    QVERIFY(!QFileInfo(ReportIn(m_program)).isSymLink());
    QVERIFY(!Contents(ReportIn(m_program)).isEmpty());
}

QTEST_GUILESS_MAIN(TestReportPlaces)
#include "tst_report_places.moc"
