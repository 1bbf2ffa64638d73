// The site index over a small made-up journal and saved files: search, history,
// the "not written" mark, rebuilding, and damaged or locked database files.

#include "SiteFixture.h"

#include "library/IndexUpkeep.h"
#include "library/SiteHistory.h"
#include "library/SiteIndex.h"
#include "library/VersionBytes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace kv717;
using namespace kv717::test;

namespace {

/// Everything the index tells of its sites, ids left out, as lines to compare.
QStringList Snapshot(const SiteIndex &index)
{
    // Ids are left out because a rebuild may hand out others. The lines keep the order Search and
    // History give, so two snapshots are equal just when the order agrees as well as the content.
    QStringList lines;
    for (const SiteSummary &site : index.Search({})) {
        QStringList zones;
        for (auto zone = site.card.zoneNames.cbegin(); zone != site.card.zoneNames.cend(); ++zone)
            zones << QStringLiteral("%1=%2").arg(zone.key()).arg(zone.value());
        lines << QStringList{site.Title(), site.card.Field(CardField::Address), site.card.Field(CardField::Account),
                             site.card.Field(CardField::Phone), site.models.join(QLatin1Char(',')),
                             site.lastVisit.toString(Qt::ISODateWithMs), QString::number(site.notWritten), zones.join(QLatin1Char(','))}
                     .join(QLatin1Char('|'));
        // The indent is a field of its own, so a version's event stands between two bars, as in
        // |saved|. rebuildEqualsTheIndexKeptAsItWent finds the lines to drop by that text.
        for (const SiteVersion &v : index.History(site.id))
            lines << QStringList{QStringLiteral("  "), v.time.toString(Qt::ISODateWithMs), v.event, v.model, v.place,
                                 v.contentHash, v.who, v.source}
                         .join(QLatin1Char('|'));
        for (const SiteDevice &d : index.Devices(site.id))
            lines << QStringLiteral("  device %1 %2 %3").arg(d.model, d.port, d.version);
    }
    return lines;
}

QStringList Titles(const QList<SiteSummary> &sites)
{
    QStringList titles;
    for (const SiteSummary &site : sites)
        titles << site.Title() + QLatin1Char('/') + site.card.Field(CardField::Address);
    return titles;
}

} // namespace

// Tests the index through its public calls. Open, Add, AddSavedFile and Rebuild answer with an
// empty optional on success and with words on failure, so !index.Open() means that it went well.
// Apart from the damaged files' test, which works on the default place, the databases lie in the
// test's own directory.
class SiteIndexTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    // MakeWeek and other tests have journal entries passed on to an index that is local to the
    // test. Unless that is undone, an entry recorded by a later test would reach an index that no
    // longer exists.
    void cleanup() { Journal::SetRecordedHook({}); }
    void search_data();
    void search();
    void historyNamesWhatChanged_data();
    void historyNamesWhatChanged();
    void notWrittenMark_data();
    void notWrittenMark();
    void entryDeletedByHandIsMissing();
    void rebuildEqualsTheIndexKeptAsItWent();
    void damagedFileIsMovedAsideAndRebuilt_data();
    void damagedFileIsMovedAsideAndRebuilt();
    void lockedDatabaseWaitsThenSaysSo();
    void filesArePrivate();
    void namesInEitherNormalFormFound();
    void rebuildTakesTheSavedFilesFolders();
    void saveDuringRebuildKept();
    void cardFilledAfterWriteJoinsTheSite();

private:
    QString Path(const QString &name) const { return m_dir->filePath(name); }
    /// Three sites over a few days, two of them with one name, and a file without a card,
    /// recorded into the journal in Path("journal") and indexed as it goes.
    void MakeWeek(SiteIndex &index);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void SiteIndexTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void SiteIndexTest::MakeWeek(SiteIndex &index)
{
    // Has to come before the first Record: entries recorded earlier would reach the index by a
    // rebuild at the earliest.
    IndexEveryEntry(index);
    TimedJournal journal(Path(QStringLiteral("journal")));
    const QString port = DeviceSource(QStringLiteral("/dev/ttyUSB0"), 3);
    const ObjectCard store = Card(QStringLiteral("Склад"), QStringLiteral("ул. Ленина, 5"), QStringLiteral("1234"),
                                  {{3, QStringLiteral("Коридор")}}, QStringLiteral("+7 495 123-45-67"));
    const ObjectCard shopNorth = Card(QStringLiteral("Магазин"), QStringLiteral("пр. Мира, 10"), QStringLiteral("77"),
                                      {{1, QStringLiteral("Торговый зал")}});
    const ObjectCard shopSouth = Card(QStringLiteral("Магазин"), QStringLiteral("ул. Садовая, 2"), QStringLiteral("78"),
                                      {{2, QStringLiteral("Подсобка")}});
    // The store's history runs read, saved, replaced, written. The read and the replaced entry
    // hold one image, the saved file and the written entry another, so each image lies in two
    // files; entryDeletedByHandIsMissing needs that pairing.
    journal.Record(Day(2), State(store), JournalEvent::Read, port);
    ObjectCard renamed = store;
    renamed.SetZoneName(3, QStringLiteral("Холл"));
    const ProgramState edited = State(renamed, {Zone3Type(QStringLiteral("Пожарный"))});
    QFile saved(Path(QStringLiteral("склад.cf8")));
    QVERIFY(saved.open(QIODevice::WriteOnly) && saved.write(Bytes(edited)) > 0);
    saved.close();
    // This file is the one version the journal knows nothing of, which is what sets a rebuild from
    // the journal alone apart from the index kept as it went.
    QVERIFY(!index.AddSavedFile(saved.fileName(), Day(2, 30)));
    journal.Record(Day(3), State(store), JournalEvent::Replaced, port);
    journal.Record(Day(3, 1), edited, JournalEvent::Written, port);
    journal.Record(Day(4), State(shopNorth), JournalEvent::Read, DeviceSource(QStringLiteral("/dev/ttyUSB1"), 2));
    journal.Record(Day(5), State(shopSouth), JournalEvent::Unsaved);
    journal.Record(Day(6), State({}), JournalEvent::Read, QStringLiteral("/dev/ttyS0"));
}

void SiteIndexTest::search_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QStringList>("found");
    const QString store = QStringLiteral("Склад/ул. Ленина, 5");
    const QString north = QStringLiteral("Магазин/пр. Мира, 10");
    const QString south = QStringLiteral("Магазин/ул. Садовая, 2");
    QTest::newRow("a word of the address") << QStringLiteral("ленина") << QStringList{store};
    QTest::newRow("the start of a word, capitals") << QStringLiteral("ЛЕН") << QStringList{store};
    QTest::newRow("a zone's name, capitals") << QStringLiteral("ХОЛЛ") << QStringList{store};
    // Search goes by the newest card of a site. Коридор stands in two older versions of the store,
    // but the written one calls the zone Холл.
    QTest::newRow("a zone's earlier name is gone") << QStringLiteral("коридор") << QStringList{};
    QTest::newRow("name and account") << QStringLiteral("склад 1234") << QStringList{store};
    // Each word matches some site, but no site matches both, and a site has to match the whole
    // query.
    QTest::newRow("words of two sites") << QStringLiteral("склад мира") << QStringList{};
    QTest::newRow("part of a phone") << QStringLiteral("495") << QStringList{store};
    QTest::newRow("one name, two addresses") << QStringLiteral("магазин") << QStringList{north, south};
    QTest::newRow("a zone of one of them") << QStringLiteral("подсоб") << QStringList{south};
    // Read as query syntax, the quoted word before OR would find the shop on пр. Мира. Taken as
    // words, they must match together and find nothing.
    QTest::newRow("query syntax is taken as words") << QStringLiteral("\"мира\" OR -склад*") << QStringList{};
    QTest::newRow("nothing matches") << QStringLiteral("вокзал") << QStringList{};
    // Order matters to the comparison: named sites come by title, then address, and the one
    // without a card last, although Без would sort before Магазин and its entry is the newest.
    QTest::newRow("no words: everything")
        << QString() << QStringList{north, south, store, QStringLiteral("Без объекта (KV717Q8)/")};
}

void SiteIndexTest::search()
{
    QFETCH(QString, words);
    QFETCH(QStringList, found);
    SiteIndex index(Path(QStringLiteral("sites.sqlite")));
    QVERIFY(!index.Open());
    MakeWeek(index);
    QCOMPARE(Titles(index.Search(words)), found);
}

void SiteIndexTest::historyNamesWhatChanged_data()
{
    QTest::addColumn<QList<SettingInput>>("settings");
    QTest::addColumn<QString>("zoneName");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("lines");
    const QString zone3 = QString::fromUtf8(Zone3);
    QTest::newRow("nothing") << QList<SettingInput>{} << QStringLiteral("Коридор") << QStringLiteral("ул. Ленина, 5")
                             << QStringList{};
    // One setting gives two lines, since the zone's event changes along with its type; the name's
    // line comes after them. The order is part of what is compared.
    QTest::newRow("a zone's type and name")
        << QList<SettingInput>{Zone3Type(QStringLiteral("Пожарный"))}
        << QStringLiteral("Холл") << QStringLiteral("ул. Ленина, 5")
        << QStringList{zone3 + QStringLiteral(": тип: Внутренний → Пожарный"),
                       zone3 + QStringLiteral(": событие: 132 - ВНУТРЕННЯЯ (код 21) → 110 - ПОЖАР (код 4)"),
                       zone3 + QStringLiteral(": название: Коридор → Холл")};
    QTest::newRow("the card alone") << QList<SettingInput>{} << QStringLiteral("Коридор") << QStringLiteral("ул. Ленина, 7")
                                    << QStringList{QStringLiteral("Объект: адрес: ул. Ленина, 5 → ул. Ленина, 7")};
}

void SiteIndexTest::historyNamesWhatChanged()
{
    QFETCH(QList<SettingInput>, settings);
    QFETCH(QString, zoneName);
    QFETCH(QString, address);
    QFETCH(QStringList, lines);
    SiteIndex index(Path(QStringLiteral("sites.sqlite")));
    QVERIFY(!index.Open());
    IndexEveryEntry(index);
    TimedJournal journal(Path(QStringLiteral("journal")));
    const ObjectCard before = Card(QStringLiteral("Склад"), QStringLiteral("ул. Ленина, 5"), QStringLiteral("1"),
                                   {{3, QStringLiteral("Коридор")}});
    ObjectCard after = before;
    after.SetZoneName(3, zoneName);
    after.SetField(CardField::Address, address);
    journal.Record(Day(1), State(before), JournalEvent::Read);
    // A new address is another site: the history of one site holds the edit when it keeps its key.
    journal.Record(Day(2), State(after, settings), JournalEvent::Unsaved);
    const QList<SiteSummary> sites = index.Search(QStringLiteral("склад"));
    // The search order of the two sites does not say which is newer, so the times decide.
    // VersionChanges takes the older version first; swapped, the arrows in the lines would point
    // the other way.
    if (address != before.Field(CardField::Address)) {
        QCOMPARE(sites.size(), 2);
        const SiteVersion first = index.History(sites[0].id).first();
        const SiteVersion second = index.History(sites[1].id).first();
        const bool newFirst = first.time > second.time;
        QCOMPARE(VersionChanges(index, newFirst ? second : first, newFirst ? first : second), lines);
        return;
    }
    QCOMPARE(sites.size(), 1);
    const QList<SiteVersion> versions = index.History(sites[0].id);
    // The row with no changes also expects two versions: an entry with the same bytes is kept as
    // an event of its own.
    QCOMPARE(versions.size(), 2);
    QCOMPARE(versions[0].event, QStringLiteral("unsaved"));  // the newest first
    QCOMPARE(versions[1].event, QStringLiteral("read"));
    QCOMPARE(VersionChanges(index, versions[1], versions[0]), lines);
}

void SiteIndexTest::notWrittenMark_data()
{
    // Image a is the plain configuration, b the same card with zone 3's type changed. The visit
    // column counts from 0 within the row's events, so in read, saved, replaced, written the write
    // is 3.
    QTest::addColumn<QStringList>("events");  // each "event:image", image a or b
    QTest::addColumn<bool>("marked");
    QTest::addColumn<int>("visit");  // the event that was the last visit, -1 for none
    QTest::newRow("read, saved the same") << QStringList{"read:a", "saved:a"} << false << 0;
    // The mark sets the newest image of the site against what a device last held: after read a and
    // saved b they differ, after written b they are the same.
    QTest::newRow("read, saved another") << QStringList{"read:a", "saved:b"} << true << 0;
    QTest::newRow("saved another, then written") << QStringList{"read:a", "saved:b", "replaced:a", "written:b"} << false
                                                 << 3;
    QTest::newRow("written, then edited and left") << QStringList{"written:a", "unsaved:b"} << true << 0;
    QTest::newRow("edited, then the device read back as edited") << QStringList{"unsaved:b", "read:b"} << false << 1;
    QTest::newRow("read only") << QStringList{"read:a"} << false << 0;
    QTest::newRow("a file replaced later") << QStringList{"read:a", "overwritten:a", "saved:b"} << true << 0;
    // With no visit at all there is no device image to agree with, so the site is marked and has
    // no last visit.
    QTest::newRow("never on a device") << QStringList{"saved:b", "unsaved:a"} << true << -1;
}

void SiteIndexTest::notWrittenMark()
{
    QFETCH(QStringList, events);
    QFETCH(bool, marked);
    QFETCH(int, visit);
    SiteIndex index(Path(QStringLiteral("sites.sqlite")));
    QVERIFY(!index.Open());
    const ObjectCard card = Card(QStringLiteral("Дача"), QStringLiteral("СНТ Берёзка"), QStringLiteral("5"));
    const QByteArray a = Bytes(State(card));
    const QByteArray b = Bytes(State(card, {Zone3Type(QStringLiteral("Пожарный"))}));
    for (qsizetype i = 0; i < events.size(); ++i) {
        const QStringList parts = events[i].split(QLatin1Char(':'));
        // The bytes are handed over directly, and the place is a name at which no file was made.
        // The time grows with i, so the last event is also the newest.
        QVERIFY(!index.Add({parts[1] == QLatin1String("a") ? a : b, Day(1, int(i)), parts[0],
                            Path(QString::number(i)), false, {}, {}}));
    }
    const QList<SiteSummary> sites = index.Search({});
    QCOMPARE(sites.size(), 1);
    QCOMPARE(sites[0].notWritten, marked);
    // A visit is a read or a write at the device; edits and files saved in the office are none.
    QCOMPARE(sites[0].lastVisit, visit < 0 ? QDateTime() : Day(1, visit));
}

void SiteIndexTest::entryDeletedByHandIsMissing()
{
    SiteIndex index(Path(QStringLiteral("sites.sqlite")));
    QVERIFY(!index.Open());
    MakeWeek(index);
    const qint64 store = index.Search(QStringLiteral("склад")).first().id;
    const QList<SiteVersion> before = index.History(store);
    // The read and the replaced entry hold the same bytes: each stands in for the other.
    QStringList deleted;
    // History is newest first, so deleted holds the replaced entry and then the read. The saved
    // and the written version stay untouched and must read as present.
    for (const SiteVersion &version : before) {
        if (version.event == QLatin1String("read") || version.event == QLatin1String("replaced"))
            deleted << version.place;
    }
    QCOMPARE(deleted.size(), 2);
    QVERIFY(QFile::remove(deleted[0]));
    QCOMPARE(ReadVersion(index, before.last()).state, VersionState::Present);
    QVERIFY(QFile::remove(deleted[1]));

    // The files went away without the index being told and no rebuild follows, so the second index
    // has to find out for itself. Missing versions stay in the history; its size is checked
    // against the earlier one.
    SiteIndex again(Path(QStringLiteral("sites.sqlite")));
    QVERIFY(!again.Open());
    const QList<SiteVersion> after = again.History(store);
    QCOMPARE(after.size(), before.size());
    for (const SiteVersion &version : after) {
        QCOMPARE(version.missing, deleted.contains(version.place));
        QCOMPARE(ReadVersion(again, version).state, version.missing ? VersionState::Missing : VersionState::Present);
    }
    QCOMPARE(after.last().event, QStringLiteral("read"));
    // Here nullopt means that the two could not be compared because the bytes of one are gone. An
    // empty list would say that nothing changed.
    QCOMPARE(VersionChanges(again, after.last(), after.first()), std::nullopt);
}

void SiteIndexTest::rebuildEqualsTheIndexKeptAsItWent()
{
    SiteIndex index(Path(QStringLiteral("sites.sqlite")));
    QVERIFY(!index.Open());
    MakeWeek(index);
    const QStringList kept = Snapshot(index);
    // Keeps the comparison from passing on an almost empty index. Four sites with one line each
    // and seven versions already make 11 lines, before the devices are counted.
    QVERIFY(kept.size() > 10);
    QVERIFY(!index.Rebuild(Journal(Path(QStringLiteral("journal")))));
    QCOMPARE(Snapshot(index), kept);

    // From an empty index the journal alone gives everything but the saved file.
    SiteIndex fresh(Path(QStringLiteral("fresh.sqlite")));
    QVERIFY(!fresh.Open());
    QVERIFY(!fresh.Rebuild(Journal(Path(QStringLiteral("journal")))));
    // Dropping the version's line is enough: the written entry is newer than the saved file and
    // holds the same bytes, so the site's own line, with its zones and its mark, comes out the
    // same without it.
    QStringList withoutSaved = kept;
    withoutSaved.removeIf([](const QString &line) { return line.contains(QStringLiteral("|saved|")); });
    QCOMPARE(Snapshot(fresh), withoutSaved);
}

void SiteIndexTest::damagedFileIsMovedAsideAndRebuilt_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("not a database") << QStringLiteral("garbage");
    QTest::newRow("cut short") << QStringLiteral("truncated");
    QTest::newRow("damaged past its first page") << QStringLiteral("deep");
    QTest::newRow("another program's database") << QStringLiteral("foreign");
    QTest::newRow("an empty file is a new index") << QStringLiteral("empty");
}

void SiteIndexTest::damagedFileIsMovedAsideAndRebuilt()
{
    QFETCH(QString, damage);
    // The user's own index and journal, in the test's private data folder.
    const QString file = SiteIndex::DefaultFile();
    QFile::remove(file);
    QVERIFY(!Journal().RecordState(State(Card(QStringLiteral("Гараж"), QStringLiteral("ул. Гаражная, 1"), QStringLiteral("9"))),
                                   JournalEvent::Read));
    {
        SiteIndex made;
        QVERIFY(!OpenFilled(made));
        QCOMPARE(made.Search(QStringLiteral("гараж")).size(), 1);
    }
    QFile database(file);
    if (damage == QLatin1String("garbage")) {
        QVERIFY(database.open(QIODevice::WriteOnly | QIODevice::Truncate));
        database.write(QByteArray(5000, 'x'));
    } else if (damage == QLatin1String("truncated")) {
        // The file keeps its length; the bytes from 100 on are overwritten. SQLite's header is the
        // first 100 bytes, so the file still looks like a database at its start.
        QVERIFY(database.open(QIODevice::ReadWrite));
        QVERIFY(database.size() > 1024);
        database.seek(100);
        database.write(QByteArray(database.size() - 100, '\xee'));
    } else if (damage == QLatin1String("deep")) {
        // The tables' list on the first page stays whole; the tables' pages do not.
        QVERIFY(database.open(QIODevice::ReadWrite));
        QVERIFY(database.size() > 2 * 4096);
        database.seek(4096);
        database.write(QByteArray(database.size() - 4096, '\xee'));
    } else if (damage == QLatin1String("empty")) {
        // Truncated and left at zero bytes, which SQLite takes for a new database. There is
        // nothing to keep, so no file is moved aside.
        QVERIFY(database.open(QIODevice::WriteOnly | QIODevice::Truncate));
    } else {
        // The -wal and -shm files belong to the removed database and would otherwise lie beside a
        // different one of the same name.
        QFile::remove(file);
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        other.setDatabaseName(file);
        QVERIFY(other.open());
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("CREATE TABLE orders(id INTEGER, what TEXT)")));
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    }
    database.close();
    // Read before the index is opened, because OpenFilled moves the file and puts a new one in its
    // place.
    const QByteArray damaged = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    SiteIndex index;
    QVERIFY(!OpenFilled(index));
    QCOMPARE(index.Search(QStringLiteral("гараж")).size(), 1);
    QVERIFY(index.Made());
    if (damage == QLatin1String("empty")) {
        QVERIFY(index.MovedAside().isEmpty());
        return;
    }
    QVERIFY(!index.MovedAside().isEmpty());
    QFile aside(index.MovedAside());
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), damaged);  // kept as it was
}

void SiteIndexTest::lockedDatabaseWaitsThenSaysSo()
{
    const QString file = Path(QStringLiteral("sites.sqlite"));
    {
        SiteIndex made(file);
        QVERIFY(!made.Open());
    }
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
    other.setDatabaseName(file);
    QVERIFY(other.open());
    QSqlQuery hold(other);
    // The lock shuts out other writers. In WAL mode readers go on, so Open still succeeds and the
    // waiting falls to Add.
    QVERIFY(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));

    constexpr int waitMs = 300;
    SiteIndex index(file, waitMs);
    QVERIFY(!index.Open());
    QElapsedTimer timer;
    timer.start();
    const std::optional<QString> failed =
        index.Add({Bytes(State(Card(QStringLiteral("Офис"), {}, {}))), Day(1), QStringLiteral("read"), file, false, {}, {}});
    QVERIFY(failed);
    QVERIFY2(failed->contains(QStringLiteral("in use by another program")), qPrintable(*failed));
    // 300 * 8 / 10 is 240 ms: enough to show that Add waited, with leeway for timers that end a
    // little early.
    QVERIFY(timer.elapsed() >= waitMs * 8 / 10);

    QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
    // The query is released first, since it keeps the connection in use and removeDatabase would
    // complain. After that the same index object has to go on working.
    hold = QSqlQuery();
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    QVERIFY(!index.Add({Bytes(State(Card(QStringLiteral("Офис"), {}, {}))), Day(1), QStringLiteral("read"), file, false, {}, {}}));
    QCOMPARE(index.Search(QStringLiteral("офис")).size(), 1);
}

void SiteIndexTest::filesArePrivate()
{
#ifdef Q_OS_WIN
    QSKIP("Windows keeps the user's data folder private by its access list");
#else
    // A new index, and one an earlier version left readable by all.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther;
    // The second pass first makes a database and opens it to others, then expects Open to take
    // those rights back.
    for (const bool earlier : {false, true}) {
        const QString file = Path(earlier ? QStringLiteral("earlier.sqlite") : QStringLiteral("new.sqlite"));
        if (earlier) {
            {
                SiteIndex made(file);
                QVERIFY(!made.Open());
            }
            for (const char *companion : {"", "-wal", "-shm"}) {
                if (QFile::exists(file + QLatin1String(companion)))
                    QVERIFY(QFile::setPermissions(file + QLatin1String(companion),
                                                  QFile::permissions(file + QLatin1String(companion)) | QFileDevice::ReadOther));
            }
        }
        SiteIndex index(file);
        QVERIFY(!index.Open());
        // The index has to be written to and still open when the rights are checked, as that is
        // when the companion files exist.
        MakeWeek(index);
        for (const char *companion : {"", "-wal", "-shm"}) {
            const QString name = file + QLatin1String(companion);
            if (QFile::exists(name))
                QVERIFY2((QFile::permissions(name) & others) == QFileDevice::Permissions(), qPrintable(name));
        }
        // Without this the loop above could skip the -wal file and prove nothing about it.
        QVERIFY(QFile::exists(file + QStringLiteral("-wal")));
    }
#endif
}

void SiteIndexTest::namesInEitherNormalFormFound()
{
    // "Зайцев" with "й" as one character and as "и" with its breve, as macOS spells it.
    const QString composed = QStringLiteral("Склад Зайцева");
    // Form D splits й into two characters, so the name is longer though it looks the same. The
    // check after it makes sure that the sample has such a letter at all.
    const QString decomposed = composed.normalized(QString::NormalizationForm_D);
    QVERIFY(composed != decomposed);
    SiteIndex index(Path(QStringLiteral("sites.sqlite")));
    QVERIFY(!index.Open());
    IndexEveryEntry(index);
    TimedJournal journal(Path(QStringLiteral("journal")));
    journal.Record(Day(1), State(Card(decomposed, {}, {})), JournalEvent::Read);
    journal.Record(Day(2), State(Card(QStringLiteral("Дача"), QStringLiteral("ул. Майская"), {})), JournalEvent::Read);
    QCOMPARE(index.Search(QStringLiteral("зайцева")).size(), 1);
    QCOMPARE(index.Search(QStringLiteral("майская").normalized(QString::NormalizationForm_D)).size(), 1);
}

void SiteIndexTest::rebuildTakesTheSavedFilesFolders()
{
    // A file saved outside the journal, another one put beside it by hand, and a pipe
    // named like one: the rebuild takes both files and does not wait on the pipe.
    SiteIndex index(Path(QStringLiteral("sites.sqlite")));
    QVERIFY(!index.Open());
    QDir().mkpath(Path(QStringLiteral("saved")));
    const auto save = [this](const QString &name, const QString &site) {
        QFile file(Path(QStringLiteral("saved/") + name));
        return file.open(QIODevice::WriteOnly) && file.write(Bytes(State(Card(site, {}, {})))) > 0;
    };
    QVERIFY(save(QStringLiteral("склад.cf8"), QStringLiteral("Склад")));
    // This call makes the folder known. The file дача.cf8, put there afterwards, is found by the
    // rebuild because it lies in the same folder.
    QVERIFY(!index.AddSavedFile(Path(QStringLiteral("saved/склад.cf8")), Day(1)));
    QVERIFY(save(QStringLiteral("дача.cf8"), QStringLiteral("Дача")));
#ifndef Q_OS_WIN
    // Opening a pipe for reading waits for a writer, and none ever comes: a rebuild that went by
    // the name alone would hang.
    QVERIFY(::mkfifo(QFile::encodeName(Path(QStringLiteral("saved/труба.cf8"))).constData(), 0600) == 0);
    // Nor does a version whose file was replaced by a pipe.
    QVERIFY(!ReadConfigurationFile(Path(QStringLiteral("saved/труба.cf8"))));
#endif
    QVERIFY(!index.Rebuild(Journal(Path(QStringLiteral("journal")))));
    QCOMPARE(index.Search(QStringLiteral("склад")).size(), 1);
    QCOMPARE(index.Search(QStringLiteral("дача")).size(), 1);
}

void SiteIndexTest::saveDuringRebuildKept()
{
    // Another program saves files while this one rebuilds the index from a long journal:
    // every save the other was told went in is still there after the rebuild.
    const QString file = Path(QStringLiteral("sites.sqlite"));
    SiteIndex index(file);
    QVERIFY(!index.Open());
    TimedJournal journal(Path(QStringLiteral("journal")));
    // The index is not hooked to the journal here, so the 150 entries are work left for the
    // rebuild and give the other thread time to save in the middle of it.
    for (int n = 0; n < 150; ++n)
        journal.Record(Day(1, n), State(Card(QStringLiteral("Объект %1").arg(n), {}, {})), JournalEvent::Read);
    QDir().mkpath(Path(QStringLiteral("saved")));

    std::atomic<bool> stop = false;
    std::atomic<int> saves = 0;
    QStringList kept;
    std::thread other([&] {
        // The connection is made in the thread that uses it, as Qt requires. The long wait of 30
        // seconds lets a save sit out the rebuild's lock rather than fail.
        SiteIndex theirs(file, 30'000);
        if (theirs.Open())
            return;
        for (int n = 0; !stop; ++n) {
            QFile saved(Path(QStringLiteral("saved/%1.cf8").arg(n)));
            if (!saved.open(QIODevice::WriteOnly) || saved.write(Bytes(State(Card(QStringLiteral("Сохранён %1").arg(n), {}, {})))) <= 0)
                return;
            saved.close();
            // A failed save is left out of kept: the promise covers files the other was told went
            // in. The saves counter takes in the attempts either way.
            if (!theirs.AddSavedFile(saved.fileName(), Day(2, n)))
                kept << saved.fileName();
            ++saves;
        }
    });
    // The rebuild starts after the other thread's first attempt, so that thread is already at work
    // by then.
    QTRY_VERIFY(saves > 0);
    const std::optional<QString> rebuilt = index.Rebuild(journal.journal());
    const int after = saves;
    // Waits for at least three more attempts after the rebuild, so that a save that was waiting
    // when it ended is among those checked.
    QTRY_VERIFY(saves > after + 2);
    stop = true;
    other.join();
    QCOMPARE(rebuilt, std::nullopt);

    QStringList places;
    for (const SiteVersion &version : index.SavedFiles())
        places << version.place;
    for (const QString &place : std::as_const(kept))
        QVERIFY2(places.contains(place), qPrintable(place + QStringLiteral(" dropped, of %1 saved").arg(kept.size())));
}

void SiteIndexTest::cardFilledAfterWriteJoinsTheSite()
{
    // A device read and written before its card existed, then the card filled in and saved
    // with the image written: the read, what it held and the write are the site's history,
    // and a rebuild says the same. Another device's read stays without a site.
    SiteIndex index(Path(QStringLiteral("sites.sqlite")));
    QVERIFY(!index.Open());
    IndexEveryEntry(index);
    TimedJournal journal(Path(QStringLiteral("journal")));
    const QString port = DeviceSource(QStringLiteral("/dev/ttyUSB0"), 3);
    const ProgramState held = State({});
    const ProgramState written = State({}, {Zone3Type(QStringLiteral("Пожарный"))});
    // Another port and another image: nothing ties this read to the card filled in later.
    journal.Record(Day(1), State({}, {Zone3Type(QStringLiteral("Тревожный"))}), JournalEvent::Read,
                   DeviceSource(QStringLiteral("/dev/ttyUSB1"), 2));
    journal.Record(Day(2), held, JournalEvent::Read, port);
    journal.Record(Day(2, 5), held, JournalEvent::Replaced, port);
    journal.Record(Day(2, 6), written, JournalEvent::Written, port);
    // The saved file differs from the written image by its card alone, and that is how the index
    // can tell which device's entries belong to it.
    ProgramState named = written;
    named.Card = Card(QStringLiteral("Склад"), QStringLiteral("ул. Ленина, 5"), {});
    QFile saved(Path(QStringLiteral("склад.cf8")));
    QVERIFY(saved.open(QIODevice::WriteOnly) && saved.write(Bytes(named)) > 0);
    saved.close();
    const std::optional<QString> added = index.AddSavedFile(saved.fileName(), Day(2, 20));
    QVERIFY2(!added, qPrintable(added.value_or(QString())));

    const auto events = [&index](const QString &words) {
        QStringList found;
        const QList<SiteSummary> sites = index.Search(words);
        for (const SiteVersion &version : sites.isEmpty() ? QList<SiteVersion>{} : index.History(sites.front().id))
            found << version.event;
        return found;
    };
    QCOMPARE(events(QStringLiteral("склад")), (QStringList{"saved", "written", "replaced", "read"}));
    QCOMPARE(index.Devices(index.Search(QStringLiteral("склад")).front().id).size(), 1);
    const QList<SiteSummary> sites = index.Search({});
    // The named site and the read from ttyUSB1. The cardless one is left with a single version, so
    // the three entries were moved to the named site and not listed twice.
    QCOMPARE(sites.size(), 2);
    for (const SiteSummary &site : sites) {
        if (site.card.Field(CardField::Name).isEmpty())
            QCOMPARE(index.History(site.id).size(), 1);
    }
    const QStringList kept = Snapshot(index);
    QVERIFY(!index.Rebuild(Journal(Path(QStringLiteral("journal")))));
    QCOMPARE(Snapshot(index), kept);
}

QTEST_GUILESS_MAIN(SiteIndexTest)
#include "tst_siteindex.moc"
