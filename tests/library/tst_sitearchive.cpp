// A site's archive: export, remove the library, import back whole; archives that
// climb out, hold links, are too large or are no archive refused with nothing written.

#include "ArchiveFixture.h"
#include "SiteFixture.h"

#include "library/SiteArchive.h"
#include "library/SiteHistory.h"
#include "library/SiteIndex.h"
#include "library/VersionBytes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace kv717;
using namespace kv717::test;

// A refusal fails the test with its own words.
#define VERIFY_NOT_REFUSED(call)                                                                          \
    do {                                                                                                  \
        const std::optional<QString> refused = (call);                                                    \
        QVERIFY2(!refused, qPrintable(refused.value_or(QString())));                                     \
    } while (false)

// Runs ExportSite and ImportSite against a SiteIndex whose database lies in a temporary directory
// of the running test. Archives come from two places: ExportSite makes them from journal entries
// and a saved file, while the tests of refusals and limits build them by hand with WriteArchive.
// The calls answer with an empty optional on success and with the words of the refusal otherwise,
// and fill an ArchiveOutcome beside it. A test then compares those words, the outcome, and what
// the index and the disk hold afterwards.
Q_DECLARE_METATYPE(kv717::ArchiveFault)

namespace {

/// A site.json naming one version in file, with these bytes' hash unless another is given.
QByteArray Description(const QString &file, const QByteArray &bytes, const QString &event = QStringLiteral("read"),
                       const QString &hash = {})
{
    // An empty hash counts as none given, and the recorded hash is then worked out from bytes. A
    // caller that wants a mismatch has to pass a hash of its own. The time is fixed, so two
    // archives described from the same bytes tell of a version at the same moment.
    const QJsonObject version{{QStringLiteral("file"), file},
                              {QStringLiteral("time"), QStringLiteral("2026-03-01T09:00:00.000Z")},
                              {QStringLiteral("event"), event},
                              {QStringLiteral("model"), QString::fromLatin1(Model)},
                              {QStringLiteral("sha256"), hash.isEmpty() ? ContentHash(bytes) : hash}};
    return QJsonDocument(QJsonObject{{QStringLiteral("format"), QStringLiteral("progkv717-site")},
                                     {QStringLiteral("version"), 1},
                                     {QStringLiteral("versions"), QJsonArray{version}}})
        .toJson();
}

/// What a history tells, the places left out: they differ after an import.
QStringList Told(const SiteIndex &index, qint64 site)
{
    QStringList lines;
    // History gives the newest first, so versions[i + 1] is the one before v in time and goes to
    // VersionChanges as the older side. Three versions give three lines of facts, with the changes
    // from 1 to 0 after the first and from 2 to 1 after the second; the oldest has nothing to be
    // compared with.
    const QList<SiteVersion> versions = index.History(site);
    for (qsizetype i = 0; i < versions.size(); ++i) {
        const SiteVersion &v = versions[i];
        lines << QStringList{v.time.toString(Qt::ISODateWithMs), v.event, v.model, v.who, v.source, v.contentHash}.join(QLatin1Char('|'));
        // A comparison that cannot be made leaves a ? rather than no line, so a version whose
        // bytes got lost on the way shows up as a difference and does not look like one without
        // changes.
        if (i + 1 < versions.size())
            lines << VersionChanges(index, versions[i + 1], v).value_or(QStringList{QStringLiteral("?")});
    }
    return lines;
}

} // namespace

// Each _data function feeds the test of the same name, which runs once for each row with init and
// cleanup around it, so rows do not see each other's files.
class SiteArchiveTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Assigning a new directory destroys the one before it and removes its files, so the fixed
        // names used below, such as library/sites.sqlite and site.zip, are free again at the start
        // of each test and row.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    // The hook belongs to Journal as a whole and not to one object, so it would outlive the index
    // that a test had entries passed to. Qt Test calls cleanup after a failed test too.
    void cleanup() { Journal::SetRecordedHook({}); }
    void exportRemoveImportGivesTheSiteBack();
    void hostileArchiveRefused_data();
    void hostileArchiveRefused();
    void linkedImportFolderRefused();
    void exportWritesOnlyNewArchives();
    void importKeepsFilesEditedSince();
    void pastItsLimitsRefused_data();
    void pastItsLimitsRefused();

private:
    // The name has to be relative: QTemporaryDir::filePath gives an empty string for an absolute
    // one. It is joined as text, so nothing is created and a .. in it stays.
    QString Path(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void SiteArchiveTest::exportRemoveImportGivesTheSiteBack()
{
    const QString library = Path(QStringLiteral("library/sites.sqlite"));
    QStringList before;
    QString archive = Path(QStringLiteral("склад.zip"));
    {
        SiteIndex index(library);
        QVERIFY(!index.Open());
        IndexEveryEntry(index);
        TimedJournal journal(Path(QStringLiteral("journal")));
        const ObjectCard card = Card(QStringLiteral("Склад"), QStringLiteral("ул. Ленина, 5"), QStringLiteral("1234"),
                                     {{3, QStringLiteral("Коридор")}});
        ObjectCard renamed = card;
        renamed.SetZoneName(3, QStringLiteral("Холл"));
        // Each version differs from the one before it: the second renames zone 3 and changes its
        // type, the third, saved as a file, keeps the new name without the type change. Told
        // therefore has changes to list between each pair. Both entries name the same device,
        // which the count of devices at the end rests on.
        journal.Record(Day(1), State(card), JournalEvent::Read, DeviceSource(QStringLiteral("/dev/ttyUSB0"), 3));
        journal.Record(Day(2), State(renamed, {Zone3Type(QStringLiteral("Пожарный"))}), JournalEvent::Written,
                       DeviceSource(QStringLiteral("/dev/ttyUSB0"), 3));
        QFile saved(Path(QStringLiteral("склад.cf8")));
        QVERIFY(saved.open(QIODevice::WriteOnly) && saved.write(Bytes(State(renamed))) > 0);
        saved.close();
        QVERIFY(!index.AddSavedFile(saved.fileName(), Day(3)));
        // Another site stays out of the archive.
        journal.Record(Day(4), State(Card(QStringLiteral("Дача"), {}, {})), JournalEvent::Read);

        const qint64 site = index.Search(QStringLiteral("склад")).first().id;
        before = Told(index, site);
        QCOMPARE(index.History(site).size(), 3);
        ArchiveOutcome outcome;
        VERIFY_NOT_REFUSED(ExportSite(index, site, archive, outcome));
        QCOMPARE(outcome.versions, 3);
        QCOMPARE(outcome.skipped, 0);
        // The library holds all of it already: nothing is added or replaced.
        VERIFY_NOT_REFUSED(ImportSite(index, archive, outcome));
        // The library already holds the three versions, so they count as skipped. The outcome
        // still carried 3 versions from the export, so 0 here also shows that ImportSite sets the
        // counts anew.
        QCOMPARE(outcome.versions, 0);
        QCOMPARE(outcome.skipped, 3);
        QCOMPARE(Told(index, site), before);
    }
    // The library removed, and the files it pointed to.
    QVERIFY(QDir(Path(QStringLiteral("library"))).removeRecursively());
    QVERIFY(QDir(Path(QStringLiteral("journal"))).removeRecursively());
    QVERIFY(QFile::remove(Path(QStringLiteral("склад.cf8"))));

    // From here the archive is the one place that still holds the site's bytes. Had the journal or
    // the saved file been left, the history could read whole although the archive lacked
    // something.
    SiteIndex index(library);
    QVERIFY(!index.Open());
    ArchiveOutcome outcome;
    VERIFY_NOT_REFUSED(ImportSite(index, archive, outcome));
    QCOMPARE(outcome.versions, 3);
    // Named as the newest version names it: the zone renamed.
    QCOMPARE(outcome.card.ZoneName(3), QStringLiteral("Холл"));
    const QList<SiteSummary> sites = index.Search({});
    // One site and not two: the Дача entry was indexed beside this one and must not have travelled
    // along.
    QCOMPARE(sites.size(), 1);
    QCOMPARE(sites[0].card.Field(CardField::Address), QStringLiteral("ул. Ленина, 5"));
    QCOMPARE(sites[0].card.ZoneName(3), QStringLiteral("Холл"));
    QCOMPARE(Told(index, sites[0].id), before);
    // The slash after the folder's name matters: without it a neighbouring folder whose name
    // merely begins the same way would pass.
    for (const SiteVersion &version : index.History(sites[0].id))
        QVERIFY2(version.place.startsWith(ImportFolder(index) + QLatin1Char('/')), qPrintable(version.place));
    QCOMPARE(index.Devices(sites[0].id).size(), 1);
#ifndef Q_OS_WIN
    // Windows keeps it to the user by the data folder's access list, which Qt's bits do not show.
    QCOMPARE(QFile::permissions(ImportFolder(index)) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
#endif
    // Twice is once.
    VERIFY_NOT_REFUSED(ImportSite(index, archive, outcome));
    QCOMPARE(outcome.versions, 0);
    QCOMPARE(outcome.skipped, 3);
}

void SiteArchiveTest::hostileArchiveRefused_data()
{
    // The content column is a key that hostileArchiveRefused turns into an archive, not the
    // archive's content. A new row needs a branch there as well, since a key that matches no
    // branch falls to the last one and gets the archive with the unknown event.
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<ArchiveFault>("fault");
    QTest::newRow("a path that climbs out") << QStringLiteral("climb") << QStringLiteral("outside the archive") << ArchiveFault::ClimbsOut;
    QTest::newRow("an absolute path") << QStringLiteral("absolute") << QStringLiteral("outside the archive") << ArchiveFault::ClimbsOut;
    QTest::newRow("a link") << QStringLiteral("symlink") << QStringLiteral("link") << ArchiveFault::NotAFile;
    QTest::newRow("an entry too large") << QStringLiteral("huge") << QStringLiteral("too large") << ArchiveFault::TooLarge;
    QTest::newRow("an entry larger than it says") << QStringLiteral("liar") << QStringLiteral("wrong size") << ArchiveFault::Unreadable;
    QTest::newRow("a text file") << QStringLiteral("text") << QStringLiteral("no zip archive") << ArchiveFault::Unreadable;
    QTest::newRow("an empty file") << QStringLiteral("empty") << QStringLiteral("no zip archive") << ArchiveFault::Unreadable;
    QTest::newRow("a tar archive") << QStringLiteral("tar") << QStringLiteral("no zip archive") << ArchiveFault::Unreadable;
    QTest::newRow("a zip without a site") << QStringLiteral("nosite") << QStringLiteral("no site") << ArchiveFault::NotASite;
    QTest::newRow("bytes other than recorded") << QStringLiteral("hash") << QStringLiteral("not the one recorded")
                                               << ArchiveFault::BadVersion;
    QTest::newRow("an event unknown") << QStringLiteral("event") << QStringLiteral("unknown event") << ArchiveFault::BadVersion;
}

void SiteArchiveTest::hostileArchiveRefused()
{
    QFETCH(QString, content);
    QFETCH(QString, reason);
    QFETCH(ArchiveFault, fault);
    const QString archive = Path(QStringLiteral("site.zip"));
    const QByteArray bytes = Bytes(State(Card(QStringLiteral("Склад"), {}, {})));
    const QString escape = Path(QStringLiteral("escape.cf8"));
    const QString inside = QStringLiteral("versions/00001.cf8");
    // The description is made from bytes, whatever data the entry really gets, so the recorded
    // hash and the entry can disagree. For huge and liar the zeros do not match the hash either;
    // the faults expected there hold only while the size is looked at before the hash.
    const auto withSite = [&](const QString &name, const QByteArray &data, Kind kind = Kind::File) {
        return WriteArchive(archive, {{QStringLiteral("site.json"), Description(name, bytes)}, {name, data, kind}});
    };
    QFile file(archive);
    if (content == QLatin1String("climb"))
        QVERIFY(withSite(QStringLiteral("library/../../escape.cf8"), bytes));
    else if (content == QLatin1String("absolute"))
        QVERIFY(withSite(escape, bytes));
    else if (content == QLatin1String("symlink"))
        QVERIFY(withSite(inside, escape.toUtf8(), Kind::Symlink));
    else if (content == QLatin1String("huge"))
        QVERIFY(withSite(inside, QByteArray(MaxConfigurationBytes() * 4, '\0')));
    else if (content == QLatin1String("liar"))
        QVERIFY(withSite(inside, QByteArray(MaxConfigurationBytes() * 4, '\0')) && LieAboutSize(archive, inside, 100));
    else if (content == QLatin1String("text"))
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("Объект: название: Склад\n") > 0);
    else if (content == QLatin1String("empty"))
        QVERIFY(file.open(QIODevice::WriteOnly));
    else if (content == QLatin1String("tar"))
        QVERIFY(WriteArchive(archive, {{QStringLiteral("site.json"), Description(inside, bytes)}, {inside, bytes}}, true));
    else if (content == QLatin1String("nosite"))
        QVERIFY(WriteArchive(archive, {{inside, bytes}}));
    else if (content == QLatin1String("hash"))
        QVERIFY(WriteArchive(archive, {{QStringLiteral("site.json"), Description(inside, bytes, QStringLiteral("read"),
                                                                                 QString(64, QLatin1Char('0')))},
                                       {inside, bytes}}));
    else
        QVERIFY(WriteArchive(archive, {{QStringLiteral("site.json"), Description(inside, bytes, QStringLiteral("deleted"))},
                                       {inside, bytes}}));
    file.close();

    SiteIndex index(Path(QStringLiteral("library/sites.sqlite")));
    QVERIFY(!index.Open());
    ArchiveOutcome outcome;
    const std::optional<QString> refused = ImportSite(index, archive, outcome);
    QVERIFY(refused);
    QVERIFY2(refused->contains(reason), qPrintable(*refused));
    QCOMPARE(outcome.fault, fault);
    QCOMPARE(outcome.versions, 0);
    QVERIFY(index.Search({}).isEmpty());
    QVERIFY(!QFileInfo::exists(ImportFolder(index)));
    // These are the places the entries aim at. The absolute path and the link's target are
    // escape.cf8 in the test's own directory; the climbing name goes down into library and up
    // twice, which ends one level above, beside that directory.
    QVERIFY(!QFileInfo::exists(escape));
    QVERIFY(!QFileInfo::exists(Path(QStringLiteral("library/../../escape.cf8"))));
}

void SiteArchiveTest::linkedImportFolderRefused()
{
    // A link planted where the library keeps imported sites is never written through.
#ifdef Q_OS_WIN
    QSKIP("QFile::link makes a shortcut on Windows, an ordinary file");
#endif
    const QString archive = Path(QStringLiteral("site.zip"));
    const QString inside = QStringLiteral("versions/00001.cf8");
    const QByteArray bytes = Bytes(State(Card(QStringLiteral("Склад"), {}, {})));
    QVERIFY(WriteArchive(archive, {{QStringLiteral("site.json"), Description(inside, bytes)}, {inside, bytes}}));
    SiteIndex index(Path(QStringLiteral("library/sites.sqlite")));
    QVERIFY(!index.Open());
    const QString elsewhere = Path(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    // QFile::link makes no parent folders, so the index is opened first and the link planted after
    // it. The link leads to an existing empty folder: an import that followed it would succeed and
    // leave files there.
    QVERIFY(QFile::link(elsewhere, ImportFolder(index)));

    ArchiveOutcome outcome;
    const std::optional<QString> refused = ImportSite(index, archive, outcome);
    QVERIFY(refused);
    QVERIFY2(refused->contains(QStringLiteral("link")), qPrintable(*refused));
    QCOMPARE(outcome.fault, ArchiveFault::WriteFailed);
    QCOMPARE(outcome.versions, 0);
    QVERIFY(QDir(elsewhere).isEmpty());
    QVERIFY(index.Search({}).isEmpty());
}

void SiteArchiveTest::exportWritesOnlyNewArchives()
{
    SiteIndex index(Path(QStringLiteral("library/sites.sqlite")));
    QVERIFY(!index.Open());
    IndexEveryEntry(index);
    TimedJournal journal(Path(QStringLiteral("journal")));
    journal.Record(Day(1), State(Card(QStringLiteral("Склад"), {}, {})), JournalEvent::Read);
    const qint64 site = index.Search(QStringLiteral("склад")).first().id;
    ArchiveOutcome outcome;

    const QString archive = Path(QStringLiteral("склад.zip"));
    VERIFY_NOT_REFUSED(ExportSite(index, site, archive, outcome));
    // Its own archive is replaced whole.
    VERIFY_NOT_REFUSED(ExportSite(index, site, archive, outcome));

    const QByteArray configuration = Bytes(State(Card(QStringLiteral("Дача"), {}, {})));
    const QString cf8 = Path(QStringLiteral("дача.cf8"));
    QFile file(cf8);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(configuration) > 0);
    file.close();
    const QString link = Path(QStringLiteral("link.zip"));
    // The link leads to an archive that ExportSite has just replaced without complaint, so the
    // refusal is owed to the link and not to what it points at.
    QVERIFY(QFile::link(archive, link));
    const QString dangling = Path(QStringLiteral("dangling.zip"));
    // The target nowhere.zip does not exist, and a check that follows links would take the place
    // for free. Writing there would create the target, which the last check of the test looks for.
    QVERIFY(QFile::link(Path(QStringLiteral("nowhere.zip")), dangling));
    const QStringList refused{cf8, link, dangling, m_dir->path()};
#ifndef Q_OS_WIN
    const QString fifo = Path(QStringLiteral("fifo.zip"));
    // Opening a pipe for writing waits until someone reads from it, so an export that opened the
    // place before looking at its kind would hang here.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
#endif
    for (const QString &place : refused
#ifndef Q_OS_WIN
                                    + QStringList{fifo}
#endif
    ) {
        const std::optional<QString> failed = ExportSite(index, site, place, outcome);
        QVERIFY2(failed, qPrintable(place));
        QVERIFY2(failed->contains(QStringLiteral("nothing was written")), qPrintable(*failed));
    }
    QFile kept(cf8);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), configuration);
    QVERIFY(!QFile::exists(Path(QStringLiteral("nowhere.zip"))));
}

void SiteArchiveTest::importKeepsFilesEditedSince()
{
    // A site imported, its file then opened and saved with an edit, the index made again:
    // importing the archive again puts its version beside the edited file, never over it.
    const QString archive = Path(QStringLiteral("site.zip"));
    const QString inside = QStringLiteral("versions/00001.cf8");
    const QByteArray bytes = Bytes(State(Card(QStringLiteral("Склад"), {}, {})));
    QVERIFY(WriteArchive(archive, {{QStringLiteral("site.json"), Description(inside, bytes)}, {inside, bytes}}));
    SiteIndex index(Path(QStringLiteral("library/sites.sqlite")));
    QVERIFY(!index.Open());
    ArchiveOutcome outcome;
    VERIFY_NOT_REFUSED(ImportSite(index, archive, outcome));
    QCOMPARE(outcome.versions, 1);
    const QString imported = index.SavedFiles().value(0).place;
    QVERIFY(QFileInfo(imported).isFile());

    const QByteArray edited = Bytes(State(Card(QStringLiteral("Склад"), QStringLiteral("ул. Новая, 1"), {})));
    QFile file(imported);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(edited) == edited.size());
    file.close();
    QVERIFY(!index.AddSavedFile(imported, Day(5)));
    // Nothing was recorded in this journal, so the rebuilt index knows the site from saved files
    // alone. The path now holds the edited bytes and the archive's version is no longer known,
    // which is why the next import counts 1 added and not 1 skipped.
    QVERIFY(!index.Rebuild(Journal(Path(QStringLiteral("journal")))));

    VERIFY_NOT_REFUSED(ImportSite(index, archive, outcome));
    QCOMPARE(outcome.versions, 1);
    QCOMPARE(ReadConfigurationFile(imported), edited);
    QStringList places;
    for (const SiteVersion &version : index.SavedFiles()) {
        places << version.place;
        // Whichever of the two files this is, its bytes must be those its recorded hash stands
        // for: the edit under the old path, the archive's version under the new one.
        QVERIFY2(ReadConfigurationFile(version.place) == (version.contentHash == ContentHash(edited) ? edited : bytes),
                 qPrintable(version.place));
    }
    QCOMPARE(places.size(), 2);
    // Once more is nothing new: the version beside it is the archive's.
    VERIFY_NOT_REFUSED(ImportSite(index, archive, outcome));
    QCOMPARE(outcome.versions, 0);
}

void SiteArchiveTest::pastItsLimitsRefused_data()
{
    // Three versions of one size each, in files of their own or all in one.
    QTest::addColumn<bool>("oneFile");
    QTest::addColumn<int>("entries");
    // The size of a configuration is not known here, so the byte limits are given as shares that
    // the test multiplies out. A share of 1.0 is exactly the size needed.
    QTest::addColumn<double>("versionShare");  // of one version's size
    QTest::addColumn<double>("totalShare");    // of the three versions' sizes
    QTest::addColumn<QString>("reason");
    // The 4 entries are site.json and three files, and the version limit is exactly one file's
    // size, so this row also fixes that a limit may be reached.
    QTest::newRow("within every limit") << false << 4 << 1.0 << 1.5 << QString();
    QTest::newRow("more entries") << false << 3 << 1.0 << 2.0 << QStringLiteral("more than 3 entries");
    // With one shared file the archive has 2 entries, which the limit allows, but site.json lists
    // 3 versions: the same number bounds both.
    QTest::newRow("more versions, in one file") << true << 2 << 1.0 << 2.0 << QStringLiteral("more than 2 versions");
    QTest::newRow("a version past its size") << false << 4 << 0.5 << 2.0 << QStringLiteral("too large");
    // 0.6 of three sizes is 1.8 sizes, so the first file fits and the second goes past the total,
    // although each alone is within its own limit.
    QTest::newRow("the whole past its size") << false << 4 << 1.0 << 0.6 << QStringLiteral("unpacks past");
}

void SiteArchiveTest::pastItsLimitsRefused()
{
    QFETCH(bool, oneFile);
    QFETCH(int, entries);
    QFETCH(double, versionShare);
    QFETCH(double, totalShare);
    QFETCH(QString, reason);
    QJsonArray listed;
    QList<Entry> files;
    qint64 size = 0;
    for (int n = 1; n <= 3; ++n) {
        // With oneFile the name and address stay those of number 1 while the time moves on, so
        // three versions share one entry.
        const QString name = QStringLiteral("versions/0000%1.cf8").arg(oneFile ? 1 : n);
        const QByteArray bytes = Bytes(State(Card(QStringLiteral("Склад"), QStringLiteral("ул. Ленина, %1").arg(oneFile ? 1 : n), {})));
        listed << QJsonObject{{QStringLiteral("file"), name},
                              {QStringLiteral("time"), QStringLiteral("2026-03-0%1T09:00:00.000Z").arg(n)},
                              {QStringLiteral("event"), QStringLiteral("read")},
                              {QStringLiteral("sha256"), ContentHash(bytes)}};
        if (!oneFile || n == 1)
            files << Entry{name, bytes};
        size = bytes.size();
    }
    const QByteArray description = QJsonDocument(QJsonObject{{QStringLiteral("format"), QStringLiteral("progkv717-site")},
                                                             {QStringLiteral("version"), 1},
                                                             {QStringLiteral("versions"), listed}})
                                       .toJson();
    files.prepend(Entry{QStringLiteral("site.json"), description});
    const QString archive = Path(QStringLiteral("site.zip"));
    QVERIFY(WriteArchive(archive, files));

    SiteIndex index(Path(QStringLiteral("library/sites.sqlite")));
    QVERIFY(!index.Open());
    ArchiveLimits limits;
    limits.entries = entries;
    limits.versionBytes = qint64(size * versionShare);
    // The description counts towards the total too; adding its full size leaves the share to speak
    // of the versions alone.
    limits.totalBytes = description.size() + qint64(3 * size * totalShare);
    ArchiveOutcome outcome;
    const std::optional<QString> refused = ImportSite(index, archive, outcome, limits);
    if (reason.isEmpty()) {
        QVERIFY2(!refused, qPrintable(refused.value_or(QString())));
        QCOMPARE(outcome.versions, 3);
        return;
    }
    QVERIFY(refused);
    QVERIFY2(refused->contains(reason), qPrintable(*refused));
    QCOMPARE(outcome.fault, ArchiveFault::TooLarge);
    QVERIFY(index.Search({}).isEmpty());
    QVERIFY(!QFileInfo::exists(ImportFolder(index)));
}

QTEST_GUILESS_MAIN(SiteArchiveTest)
#include "tst_sitearchive.moc"
