// The journal in its folder: entry names and contents, unique names in one millisecond
// and after the clock went back, newest first, pruning beside foreign files, overwritten
// files copied as they were, a folder that cannot be written, an index cut short, things
// planted in the journal's places, other time zones and leftovers of a killed recorder.

#include "FileSizeLimit.h"
#include "SmallDisk.h"
#include "WithoutPrivileges.h"

#include "documents/ConfigFile.h"
#include "journal/Journal.h"
#include "model/DeviceCatalogue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <thread>

#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Reading and entering for everybody, writing for nobody: 0555. With WriteOwner added it becomes
// 0755.
const auto Visible = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                     | QFile::ExeOther;

// The seven milliseconds show the padding in entry names: they end in .007, not .7.
const QDateTime Noon(QDate(2026, 12, 16), QTime(12, 30, 15, 7));

// A missing or unreadable file gives the same empty array as an empty one, so a comparison with
// empty bytes does not prove that the file exists.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    // The file is closed when the function returns, which flushes it, so the bytes are on disk for
    // whoever reads the path next.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture");
}

kv717::ProgramState Factory(const char *id)
{
    kv717::ProgramState state;
    kv717::LoadDefaultImage(state, QString::fromLatin1(id));
    return state;
}

/// Sets a file's modification time secondsFromNow away from the present.
void SetFileTime(const QString &path, qint64 secondsFromNow)
{
    // The first element is the access time, left as it is, and the second the modification time.
    // With -120 the file looks two minutes old, with 86400 it comes from tomorrow. A link would
    // get the time itself, not its target.
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(::time(nullptr) + secondsFromNow), 0}};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        qFatal("cannot set the fixture's file time");
}

/// A full journal as an earlier version left it: Kept entries, one a second from the
/// start of 2026, each with an index line without a time, the files changed an hour
/// ago or more.
void FillJournalAsAnEarlierVersion(const QString &folder)
{
    if (!QDir().mkpath(folder))
        qFatal("cannot make the fixture's folder");
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    QByteArray index;
    for (int i = 0; i < kv717::Journal::Kept; ++i) {
        const QString name = start.addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH-mm-ss.zzz"))
                             + QStringLiteral(" KV717LD read.cf8");
        WriteAll(QDir(folder).filePath(name), "entry");
        // The file times rise in the same order as the names, starting two hours ago, so both
        // sources of order agree and a new entry is later than all of them.
        SetFileTime(QDir(folder).filePath(name), -7200 + i);
        // Two fields, the entry's name and its source. The reader must accept such a line and take
        // the time from the name.
        index += name.toUtf8() + "\t/dev/ttyS0\n";
    }
    WriteAll(QDir(folder).filePath(QStringLiteral("index.tsv")), index);
}

QStringList Names(const QList<kv717::JournalEntry> &entries)
{
    QStringList names;
    for (const kv717::JournalEntry &entry : entries)
        names << QFileInfo(entry.path).fileName();
    return names;
}

} // namespace

class JournalTest : public QObject {
    Q_OBJECT
private slots:
    void entryIsConfigFileNamedByTimeModelEvent_data();
    void entryIsConfigFileNamedByTimeModelEvent();
    void namesStayUniqueInOneMillisecondAndWhenClockGoesBack();
    void prunesOldestBeyondLimitLeavingForeignFiles();
    void prunesEarlierCounterOfOneMillisecondFirst();
    void overwrittenKeepsEarlierBytes_data();
    void overwrittenKeepsEarlierBytes();
    void unwritableFolderIsReported_data();
    void unwritableFolderIsReported();
    void fullDiskIsReportedWithTheSystemsReason();
    void writersAtOnceKeepEveryEntry();
    void pruningFollowsTheRecordingOrder_data();
    void pruningFollowsTheRecordingOrder();
    void sourcesSurviveCopyingTheFolder();
    void journalIsPrivate_data();
    void journalIsPrivate();
    void homeNotInUtf8HoldsTheJournal();
    void defaultFolderIsUserDataFolder();
    void entriesCarryTheCardAndNameTheObject();
    void indexCutShortLosesNoEntry_data();
    void indexCutShortLosesNoEntry();
    void entryJustWrittenIsNeverPruned();
    void lockIsExclusiveAndWaitingForItEnds();
    void plantedPlacesAreRefused_data();
    void plantedPlacesAreRefused();
    void entryTimesHoldInEveryTimeZone();
    void leftoversOfAKilledRecorderGo();
    void pipeInAReplacedFilesPlaceIsNotWaitedOn();
};

void JournalTest::entryIsConfigFileNamedByTimeModelEvent_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<kv717::JournalEvent>("event");
    QTest::addColumn<QString>("name");
    // A name is the time to the millisecond, the model and the event, separated by spaces. The
    // time uses dashes instead of colons, and a counter joins it only when the millisecond is
    // already taken.
    QTest::newRow("read") << "KV717ZC8" << kv717::JournalEvent::Read << "2026-12-16 12-30-15.007 KV717ZC8 read.cf8";
    QTest::newRow("written") << "KV717LD" << kv717::JournalEvent::Written << "2026-12-16 12-30-15.007 KV717LD written.cf8";
    QTest::newRow("unsaved") << "KV717Q2" << kv717::JournalEvent::Unsaved << "2026-12-16 12-30-15.007 KV717Q2 unsaved.cf8";
    QTest::newRow("replaced") << "KV717Q8" << kv717::JournalEvent::Replaced << "2026-12-16 12-30-15.007 KV717Q8 replaced.cf8";
}

void JournalTest::entryIsConfigFileNamedByTimeModelEvent()
{
    QFETCH(QString, model);
    QFETCH(kv717::JournalEvent, event);
    QFETCH(QString, name);
    QTemporaryDir dir;
    // The folder does not exist yet; the first record makes it.
    kv717::Journal journal(dir.filePath(QStringLiteral("journal")));
    // Replacing the clock makes entry names predictable, so they can be compared as whole strings.
    journal.setClock([] { return Noon; });
    kv717::ProgramState state = Factory(model.toLatin1().constData());
    // The image is made to carry a value of the test's own, which is looked for again after the
    // entry is opened.
    state.Image(0) = 0x5A;

    // Recording returns a failure or nothing, so an empty optional is success.
    QCOMPARE(journal.RecordState(state, event), std::nullopt);
    const QList<kv717::JournalEntry> entries = journal.Entries();
    QCOMPARE(Names(entries), QStringList{name});
    QCOMPARE(entries.front().time, Noon);
    QCOMPARE(entries.front().model, model);
    QCOMPARE(entries.front().event, kv717::JournalEventName(event));
    // The entry is the file Save would have written, so it opens like any other.
    QCOMPARE(ReadAll(entries.front().path), kv717::ConfigFileBytes(state));
    kv717::ProgramState opened;
    QVERIFY(kv717::ReadConfigFile(entries.front().path, opened).ok);
    QCOMPARE(opened.Image(0), quint8(0x5A));
}

void JournalTest::namesStayUniqueInOneMillisecondAndWhenClockGoesBack()
{
    QTemporaryDir dir;
    kv717::Journal journal(dir.path());
    QDateTime now = Noon;
    // The clock reads now through a reference, so assigning to the variable below moves the
    // journal's time.
    journal.setClock([&now] { return now; });
    const kv717::ProgramState state = Factory("KV717ZH8");

    QCOMPARE(journal.RecordState(state, kv717::JournalEvent::Read), std::nullopt);
    QCOMPARE(journal.RecordState(state, kv717::JournalEvent::Read), std::nullopt);
    // The counter belongs to the millisecond and not to the whole name. Although no other unsaved
    // entry exists, this one gets -2 after the plain name and -1.
    QCOMPARE(journal.RecordState(state, kv717::JournalEvent::Unsaved), std::nullopt);
    now = Noon.addMSecs(1);
    QCOMPARE(journal.RecordState(state, kv717::JournalEvent::Written), std::nullopt);
    // The millisecond returned to already holds the plain name, -1 and -2, so the next entry gets
    // -3. It still leads the list, ahead of the entry stamped a millisecond later.
    now = Noon;  // the clock went back
    QCOMPARE(journal.RecordState(state, kv717::JournalEvent::Read), std::nullopt);

    // Listed as recorded, the latest first, whatever the clock said.
    QCOMPARE(Names(journal.Entries()), (QStringList{
                                           "2026-12-16 12-30-15.007-3 KV717ZH8 read.cf8",
                                           "2026-12-16 12-30-15.008 KV717ZH8 written.cf8",
                                           "2026-12-16 12-30-15.007-2 KV717ZH8 unsaved.cf8",
                                           "2026-12-16 12-30-15.007-1 KV717ZH8 read.cf8",
                                           "2026-12-16 12-30-15.007 KV717ZH8 read.cf8",
                                       }));
}

void JournalTest::prunesOldestBeyondLimitLeavingForeignFiles()
{
    QTemporaryDir dir;
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    // Fills the folder to exactly the limit, one entry a second and no index, so that a single
    // record has to push one entry out.
    for (int i = 0; i < kv717::Journal::Kept; ++i) {
        const QString stamp = start.addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH-mm-ss.zzz"));
        WriteAll(dir.filePath(stamp + QStringLiteral(" KV717LD read.cf8")), "entry");
    }
    // Four near misses: no timestamp at all, a customer's file with the right ending, a
    // well-formed name with an unknown event, and a month that does not exist. None may be counted
    // as an entry or deleted.
    const QStringList foreign{QStringLiteral("notes.txt"), QStringLiteral("customer.cf8"),
                              QStringLiteral("2020-01-01 00-00-00.000 KV717LD lost.cf8"),
                              QStringLiteral("2026-13-01 00-00-00.000 KV717LD read.cf8")};
    for (const QString &name : foreign)
        WriteAll(dir.filePath(name), "foreign");

    kv717::Journal journal(dir.path());
    journal.setClock([] { return Noon; });
    QCOMPARE(journal.RecordState(Factory("KV717LD"), kv717::JournalEvent::Written), std::nullopt);

    const QList<kv717::JournalEntry> entries = journal.Entries();
    QCOMPARE(entries.size(), kv717::Journal::Kept);
    QCOMPARE(QFileInfo(entries.front().path).fileName(), QStringLiteral("2026-12-16 12-30-15.007 KV717LD written.cf8"));
    // The entry of second 0 went, so the one of second 1 is now the earliest.
    QCOMPARE(QFileInfo(entries.back().path).fileName(), QStringLiteral("2026-01-01 00-00-01.000 KV717LD read.cf8"));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("2026-01-01 00-00-00.000 KV717LD read.cf8"))));
    for (const QString &name : foreign)
        QCOMPARE(ReadAll(dir.filePath(name)), QByteArray("foreign"));
}

void JournalTest::prunesEarlierCounterOfOneMillisecondFirst()
{
    QTemporaryDir dir;
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    // The oldest millisecond holds entries 0, 2 and 10; one more entry drops two of them.
    const QString oldest = start.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss.zzz"));
    // As text "-10" sorts before "-2". The counter has to be compared as a number, or the wrong
    // one of the two would be dropped.
    for (const char *counter : {"", "-2", "-10"})
        WriteAll(dir.filePath(oldest + QLatin1String(counter) + QStringLiteral(" KV717LD read.cf8")), "entry");
    // These are Kept - 2 entries, and with the three above Kept + 1. The record below makes Kept +
    // 2, so exactly two have to go: the one without a counter and -2.
    for (int i = 1; i <= kv717::Journal::Kept - 2; ++i) {
        const QString stamp = start.addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH-mm-ss.zzz"));
        WriteAll(dir.filePath(stamp + QStringLiteral(" KV717LD read.cf8")), "entry");
    }

    kv717::Journal journal(dir.path());
    journal.setClock([] { return Noon; });
    QCOMPARE(journal.RecordState(Factory("KV717LD"), kv717::JournalEvent::Written), std::nullopt);

    QVERIFY(!QFile::exists(dir.filePath(oldest + QStringLiteral(" KV717LD read.cf8"))));
    QVERIFY(!QFile::exists(dir.filePath(oldest + QStringLiteral("-2 KV717LD read.cf8"))));
    QVERIFY(QFile::exists(dir.filePath(oldest + QStringLiteral("-10 KV717LD read.cf8"))));
    QCOMPARE(journal.Entries().size(), kv717::Journal::Kept);
}

void JournalTest::overwrittenKeepsEarlierBytes_data()
{
    QTest::addColumn<QByteArray>("earlier");
    QTest::addColumn<QString>("entry");  // empty: no entry
    const QByteArray zc8 = kv717::ConfigFileBytes(Factory("KV717ZC8"));
    QByteArray edited = zc8;
    // A single bit differs, which is enough for the earlier file to be worth keeping.
    edited[200] = char(edited[200] ^ 0x01);
    QTest::newRow("same bytes") << zc8 << QString();
    QTest::newRow("another image") << edited << "2026-12-16 12-30-15.007 KV717ZC8 overwritten.cf8";
    QTest::newRow("another model") << kv717::ConfigFileBytes(Factory("KV717LM"))
                                   << "2026-12-16 12-30-15.007 KV717LM overwritten.cf8";
    // Bytes that cannot be read as a configuration name no model, so the entry says "unknown" and
    // still keeps them as they were.
    QTest::newRow("not a configuration") << QByteArray("shopping list\n")
                                         << "2026-12-16 12-30-15.007 unknown overwritten.cf8";
    // An empty file is a file: it differs from the bytes about to be written and is kept, unlike a
    // target that does not exist.
    QTest::newRow("empty file") << QByteArray() << "2026-12-16 12-30-15.007 unknown overwritten.cf8";
}

void JournalTest::overwrittenKeepsEarlierBytes()
{
    QFETCH(QByteArray, earlier);
    QFETCH(QString, entry);
    QTemporaryDir dir;
    kv717::Journal journal(dir.filePath(QStringLiteral("journal")));
    journal.setClock([] { return Noon; });
    const QString target = dir.filePath(QStringLiteral("customer.cf8"));
    WriteAll(target, earlier);

    // The second argument is what is about to be written. The journal compares it with the file's
    // present bytes and records only when they differ, so the call has to come before the write.
    QCOMPARE(journal.RecordOverwritten(target, kv717::ConfigFileBytes(Factory("KV717ZC8"))), std::nullopt);
    const QList<kv717::JournalEntry> entries = journal.Entries();
    if (entry.isEmpty()) {
        QVERIFY(entries.isEmpty());
        return;
    }
    QCOMPARE(Names(entries), QStringList{entry});
    QCOMPARE(ReadAll(entries.front().path), earlier);
    // A new file has no earlier bytes.
    QCOMPARE(journal.RecordOverwritten(dir.filePath(QStringLiteral("new.cf8")), earlier), std::nullopt);
    QCOMPARE(journal.Entries().size(), 1);
}

void JournalTest::unwritableFolderIsReported_data()
{
    QTest::addColumn<bool>("folderIsFile");
    QTest::newRow("folder is a file") << true;
    QTest::newRow("read-only folder") << false;
}

void JournalTest::unwritableFolderIsReported()
{
    QFETCH(bool, folderIsFile);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("journal"));
    if (folderIsFile) {
        WriteAll(folder, "in the way");
    } else {
        QVERIFY(QDir().mkpath(folder));
        // Without a write permission no entry can be made in the folder, though it can still be
        // entered and listed.
        QVERIFY(QFile::setPermissions(folder, Visible));
    }
    const QString target = dir.filePath(QStringLiteral("customer.cf8"));
    WriteAll(target, "earlier");
    // Looked into by the ordinary user, who keeps the superuser's group.
    QVERIFY(QFile::setPermissions(dir.path(), Visible | QFile::WriteOwner));
    // Readable by all, so that the failure comes from the journal's folder and not from reading
    // the target.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    kv717::Journal journal(folder);
    std::optional<kv717::FileFailure> recorded;
    std::optional<kv717::FileFailure> overwritten;
    {
        // Permissions do not stop the superuser, so the records are made with the privileges
        // dropped. The block ends that before the checks, and the results are declared outside it
        // to outlive it.
        const WithoutPrivileges user;
        recorded = journal.RecordState(Factory("KV717ZC8"), kv717::JournalEvent::Read);
        overwritten = journal.RecordOverwritten(target, "later");
    }
    QVERIFY(recorded && recorded->code != 0);
    QVERIFY(overwritten && overwritten->code != 0);
    // Listing a journal that cannot be used gives an empty list, not an error.
    QVERIFY(journal.Entries().isEmpty());
    QCOMPARE(ReadAll(target), QByteArray("earlier"));
    if (folderIsFile)
        QCOMPARE(ReadAll(folder), QByteArray("in the way"));
}

void JournalTest::fullDiskIsReportedWithTheSystemsReason()
{
    QTemporaryDir dir;
    // The small disk lies over the test's folder, so the journal and the file to be kept share its
    // space.
    const SmallDisk disk(dir.path(), 64);
    if (!disk.mounted())
        QSKIP("a full disk is simulated with a small tmpfs, which only the superuser can mount");
    kv717::Journal journal(dir.filePath(QStringLiteral("journal")));
    journal.setClock([] { return Noon; });
    // Room for a small entry, none for the copy of a larger file.
    const QString target = dir.filePath(QStringLiteral("customer.cf8"));
    WriteAll(target, QByteArray(40 * 1024, 'x'));

    const std::optional<kv717::FileFailure> failed = journal.RecordOverwritten(target, "later");
    QVERIFY(failed);
    // The code is the system's own errno, so the reason can be its usual text and the user learns
    // that the disk is full, not merely that recording failed.
    QCOMPARE(failed->code, ENOSPC);
    QCOMPARE(failed->Reason(), QStringLiteral("No space left on device"));
    // Nothing half written is left as an entry, and the file is as it was.
    QVERIFY(journal.Entries().isEmpty());
    // The size is enough here: a file cut or emptied by the failed attempt would show.
    QCOMPARE(ReadAll(target).size(), 40 * 1024);
    // Entries are first written under a hidden name starting with ".entry-", hence the Hidden
    // filter. A leftover would take up space on a disk that is already full.
    QCOMPARE(QDir(journal.folder()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".entry-")),
             QStringList());
}

void JournalTest::writersAtOnceKeepEveryEntry()
{
    // Two programs recording in one millisecond: each has its own journal object and lock.
    QTemporaryDir dir;
    // Both writers together make 80 entries. That has to stay within the limit, or pruning would
    // remove some and the count below would fail.
    constexpr int PerWriter = 40;
    // The journal is built inside the thread, and a lock taken with flock belongs to the open
    // file, so the two objects shut each other out as two programs would. Each thread fills its
    // own list, which is read after the join.
    const auto writer = [&dir](const char *model, QList<bool> *done) {
        kv717::Journal journal(dir.path());
        // One fixed time for both makes every record compete for the same timestamp, so the search
        // for a free counter and the creation of the file must not be interleaved.
        journal.setClock([] { return Noon; });
        const kv717::ProgramState state = Factory(model);
        for (int i = 0; i < PerWriter; ++i)
            *done << !journal.RecordState(state, kv717::JournalEvent::Read);
    };
    QList<bool> first;
    QList<bool> second;
    std::thread a(writer, "KV717LD", &first);
    std::thread b(writer, "KV717LM", &second);
    a.join();
    b.join();
    QCOMPARE(first, QList<bool>(PerWriter, true));
    QCOMPARE(second, QList<bool>(PerWriter, true));

    // Listed through a new object, so the result comes from the folder and not from anything a
    // writer remembered.
    const QList<kv717::JournalEntry> entries = kv717::Journal(dir.path()).Entries();
    QCOMPARE(entries.size(), 2 * PerWriter);
    QMap<QString, int> perModel;
    for (const kv717::JournalEntry &entry : entries) {
        ++perModel[entry.model];
        // Each entry holds its own writer's image.
        QCOMPARE(ReadAll(entry.path), kv717::ConfigFileBytes(Factory(entry.model.toLatin1().constData())));
    }
    // Equal counts for both models show that neither writer replaced an entry of the other.
    QCOMPARE(perModel.value(QStringLiteral("KV717LD")), PerWriter);
    QCOMPARE(perModel.value(QStringLiteral("KV717LM")), PerWriter);
}

void JournalTest::pruningFollowsTheRecordingOrder_data()
{
    QTest::addColumn<bool>("recorded");  // false: the files were put into the folder by hand
    QTest::newRow("recorded with the clock a year ahead") << true;
    QTest::newRow("copied in, stamped a year ahead") << false;
}

void JournalTest::pruningFollowsTheRecordingOrder()
{
    QFETCH(bool, recorded);
    QTemporaryDir dir;
    // These entries are stamped in December 2027, a year later than the one recorded after them.
    const QDateTime ahead = Noon.addYears(1);
    kv717::Journal journal(dir.path());
    int tick = 0;
    // The clock and the loop share tick, so the entry of round 5 is stamped five seconds after the
    // start, whether recorded or written by hand.
    journal.setClock([&] { return ahead.addSecs(tick); });
    for (tick = 0; tick < kv717::Journal::Kept; ++tick) {
        // Recorded entries have index lines; the files put in by hand have none, so their order
        // must come from somewhere else.
        if (recorded)
            QCOMPARE(journal.RecordState(Factory("KV717LD"), kv717::JournalEvent::Read), std::nullopt);
        else
            WriteAll(dir.filePath(ahead.addSecs(tick).toString(QStringLiteral("yyyy-MM-dd HH-mm-ss.zzz"))
                                  + QStringLiteral(" KV717LD read.cf8")),
                     "entry");
    }
    // The clock is put right: the next entry is the newest all the same.
    journal.setClock([] { return Noon; });
    // By its name this entry is the earliest of all. Pruning by name would delete it at once and
    // leave the user without the record just made.
    QCOMPARE(journal.RecordState(Factory("KV717LM"), kv717::JournalEvent::Read), std::nullopt);

    const QList<kv717::JournalEntry> entries = journal.Entries();
    QCOMPARE(entries.size(), kv717::Journal::Kept);
    QCOMPARE(QFileInfo(entries.front().path).fileName(), QStringLiteral("2026-12-16 12-30-15.007 KV717LM read.cf8"));
    // The first one recorded went.
    const QString first = ahead.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss.zzz")) + QStringLiteral(" KV717LD read.cf8");
    QVERIFY(!QFile::exists(dir.filePath(first)));
    // The second one is still there, so exactly one entry made room.
    QVERIFY(QFile::exists(dir.filePath(ahead.addSecs(1).toString(QStringLiteral("yyyy-MM-dd HH-mm-ss.zzz"))
                                       + QStringLiteral(" KV717LD read.cf8"))));
}

void JournalTest::sourcesSurviveCopyingTheFolder()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("journal"));
    kv717::Journal journal(folder);
    int tick = 0;
    // Each reading of the clock moves it by a millisecond, so the three records get different
    // names without counters.
    journal.setClock([&tick] { return Noon.addMSecs(tick++); });
    // The tab in the name is the character that separates the fields of the index, so a source has
    // to be stored in a form that brings it back unchanged.
    const QString target = dir.filePath(QStringLiteral("customer\tfile.cf8"));
    WriteAll(target, "earlier");
    QCOMPARE(journal.RecordState(Factory("KV717ZH8"), kv717::JournalEvent::Read,
                                 kv717::DeviceSource(QStringLiteral("/dev/ttyUSB0"), 5)),
             std::nullopt);
    QCOMPARE(journal.RecordOverwritten(target, "later"), std::nullopt);
    QCOMPARE(journal.RecordState(Factory("KV717LD"), kv717::JournalEvent::Unsaved), std::nullopt);

    const QString copy = dir.filePath(QStringLiteral("copy"));
    QVERIFY(QDir().mkpath(copy));
    // Hidden files are copied too, as a user copying the whole folder would do.
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        QVERIFY(QFile::copy(QDir(folder).filePath(name), QDir(copy).filePath(name)));

    // The copy is listed from another path. Sources must be found by the entry's name there, not
    // by the full path it had when recorded.
    for (const QString &where : {folder, copy}) {
        const QList<kv717::JournalEntry> entries = kv717::Journal(where).Entries();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].source, QString());
        // The path is stored resolved, with links and relative parts removed, so it still names
        // the file whatever the working directory was.
        QCOMPARE(entries[1].source, QFileInfo(target).canonicalFilePath());
        QCOMPARE(entries[2].source, QStringLiteral("/dev/ttyUSB0, версия прибора 5"));
    }
}

void JournalTest::journalIsPrivate_data()
{
    QTest::addColumn<int>("original");  // mode of the file an overwritten entry keeps
    QTest::addColumn<int>("entry");
    // The entry keeps the owner's rights and drops those of everyone else: 0644 becomes 0600,
    // while 0400 has nothing to drop and stays 0400.
    QTest::newRow("readable by all") << 0644 << 0600;
    QTest::newRow("owner only, read-only") << 0400 << 0400;
}

void JournalTest::journalIsPrivate()
{
    QFETCH(int, original);
    QFETCH(int, entry);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("journal"));
    kv717::Journal journal(folder);
    int tick = 0;
    journal.setClock([&tick] { return Noon.addMSecs(tick++); });
    QCOMPARE(journal.RecordState(Factory("KV717ZC8"), kv717::JournalEvent::Read), std::nullopt);
    const QString target = dir.filePath(QStringLiteral("customer.cf8"));
    WriteAll(target, "earlier");
    // Set explicitly, because the mode of a newly written file depends on the umask the test runs
    // under.
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(original)), 0);
    QCOMPARE(journal.RecordOverwritten(target, "later"), std::nullopt);

    const auto mode = [](const QString &path) {
        struct stat node {};
        // Just the permission bits are compared, without the file type. A missing file gives -1,
        // which matches no mode.
        return ::stat(QFile::encodeName(path).constData(), &node) == 0 ? int(node.st_mode & 07777) : -1;
    };
    QCOMPARE(mode(folder), 0700);
    const QList<kv717::JournalEntry> entries = journal.Entries();
    QCOMPARE(entries.size(), 2);
    // The latest entry is the kept file, whose mode follows the original; the one after it was
    // written from a state and has the journal's own 0600.
    QCOMPARE(mode(entries[0].path), entry);
    QCOMPARE(mode(entries[1].path), 0600);

    // A journal made before it was private becomes private with its next entry.
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    QCOMPARE(journal.RecordState(Factory("KV717ZC8"), kv717::JournalEvent::Read), std::nullopt);
    QCOMPARE(mode(folder), 0700);
}

void JournalTest::homeNotInUtf8HoldsTheJournal()
{
    QTemporaryDir dir;
    // "Дом" in Windows-1251: no UTF-8 decoder gives these bytes back.
    const QByteArray home = QFile::encodeName(dir.path()) + "/\xC4\xEE\xEC";
    QCOMPARE(::mkdir(home.constData(), 0700), 0);
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    // With the data variable gone the default folder is found through HOME, the path that holds
    // the odd bytes.
    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", home);
    // Built after the environment is changed, so the default folder is the one under the new home.
    kv717::Journal journal;
    const auto failed = journal.RecordState(Factory("KV717LD"), kv717::JournalEvent::Read);
    // Put back before the first check: a failed check leaves the function at once, and later tests
    // would then run with the wrong home.
    qputenv("XDG_DATA_HOME", savedData);
    qputenv("HOME", savedHome);
    QCOMPARE(failed, std::nullopt);

    struct stat node {};
    const int found = ::stat((home + "/.local/share/Merovata/ProgKV717/journal").constData(), &node);
    // Nothing was made under a decoded and encoded guess of the name.
    int made = 0;
    if (DIR *listing = ::opendir(QFile::encodeName(dir.path()).constData())) {
        // Names starting with a dot are skipped, among them the folder and its parent. What
        // remains must be the home alone; a name decoded with replacement characters would have
        // produced a second folder beside it.
        while (const dirent *entry = ::readdir(listing))
            made += entry->d_name[0] != '.';
        ::closedir(listing);
    }
    // The toolkit cannot name the folder to remove it.
    QCOMPARE(std::system(("rm -rf '" + home + "'").constData()), 0);
    QCOMPARE(found, 0);
    QVERIFY(S_ISDIR(node.st_mode));
    QCOMPARE(made, 1);
}

void JournalTest::defaultFolderIsUserDataFolder()
{
    // CTest gives each test its own data folder.
    QCOMPARE(kv717::Journal::DefaultFolder(),
             qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Merovata/ProgKV717/journal"));
}


void JournalTest::entriesCarryTheCardAndNameTheObject()
{
    QTemporaryDir dir;
    kv717::Journal journal(dir.path());
    QDateTime now = Noon;
    // The clock steps before it answers, so the first record is stamped 12-30-16. The names
    // expected below also require that a record asks for the time once: 16, 17, 18 and 19 for the
    // four.
    journal.setClock([&now] { return now = now.addSecs(1); });
    kv717::ProgramState state = Factory("KV717ZC8");
    state.Card.SetField(kv717::CardField::Name, QStringLiteral("Склад \"Восток\""));
    state.Card.SetZoneName(19, QStringLiteral("Коридор"));

    QCOMPARE(journal.RecordState(state, kv717::JournalEvent::Unsaved), std::nullopt);
    // RecordImage takes the raw image with its model, size, source and card, for a caller that has
    // no whole state. Its entry has to carry the card just as one made from a state does.
    QCOMPARE(journal.RecordImage(state.CurrentDevice, state.ConfigImage(), state.ImageSize, kv717::JournalEvent::Read,
                                 QStringLiteral("/dev/ttyUSB0"), state.Card),
             std::nullopt);
    // A card without a name, and no card at all.
    kv717::ProgramState unnamed = state;
    unnamed.Card.SetField(kv717::CardField::Name, {});
    QCOMPARE(journal.RecordState(unnamed, kv717::JournalEvent::Read), std::nullopt);
    QCOMPARE(journal.RecordState(Factory("KV717LD"), kv717::JournalEvent::Read), std::nullopt);
    // A damaged card and a pipe under an entry's name: listed without a name, and the list does not wait.
    const QString damaged = dir.filePath(QStringLiteral("2026-12-16 13-00-00.000 KV717ZC8 read.cf8"));
    // Three bytes are missing at the end, so the card cannot be read whole. The entry is still
    // listed, since its time, model and event come from the name.
    WriteAll(damaged, kv717::ConfigFileBytes(state).chopped(3));
    const QString pipe = dir.filePath(QStringLiteral("2026-12-16 13-00-01.000 KV717ZC8 read.cf8"));
    // Opening a pipe for reading normally waits until somebody opens it for writing. Nobody does
    // here, so a list that opened it plainly would never return.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    const QList<kv717::JournalEntry> entries = journal.Entries();
    QMap<QString, QString> names;
    for (const kv717::JournalEntry &entry : entries)
        names.insert(QFileInfo(entry.path).fileName(), entry.objectName);
    // Four recorded and two planted. The count matters because a missing key also gives an empty
    // name, so the checks for an empty name below would pass for an entry that is not listed.
    QCOMPARE(names.size(), 6);
    QCOMPARE(names.value(QStringLiteral("2026-12-16 12-30-16.007 KV717ZC8 unsaved.cf8")), QStringLiteral("Склад \"Восток\""));
    QCOMPARE(names.value(QStringLiteral("2026-12-16 12-30-17.007 KV717ZC8 read.cf8")), QStringLiteral("Склад \"Восток\""));
    QCOMPARE(names.value(QStringLiteral("2026-12-16 12-30-18.007 KV717ZC8 read.cf8")), QString());
    QCOMPARE(names.value(QStringLiteral("2026-12-16 12-30-19.007 KV717LD read.cf8")), QString());
    QCOMPARE(names.value(QFileInfo(damaged).fileName()), QString());
    QCOMPARE(names.value(QFileInfo(pipe).fileName()), QString());
    // The entry holds the card itself, so opening it brings the card back.
    kv717::ProgramState opened;
    QVERIFY(kv717::ReadConfigFile(dir.filePath(QStringLiteral("2026-12-16 12-30-17.007 KV717ZC8 read.cf8")), opened).ok);
    QCOMPARE(opened.Card, state.Card);
}

void JournalTest::indexCutShortLosesNoEntry_data()
{
    QTest::addColumn<QByteArray>("unfinished");  // left at the index's end before the first record
    QTest::addColumn<bool>("fileSizeLimited");   // the first record's line is cut short as on a full disk
    // The cut falls inside the event's name, so the fragment looks much like an entry but ends in
    // "rea".
    QTest::newRow("a line cut by an earlier write") << QByteArray("2026-02-01 00-00-00.000 KV717LD rea") << false;
    QTest::newRow("one byte without a line end") << QByteArray("q") << false;
    QTest::newRow("the line does not fit") << QByteArray() << true;
}

void JournalTest::indexCutShortLosesNoEntry()
{
    QFETCH(QByteArray, unfinished);
    QFETCH(bool, fileSizeLimited);
    QTemporaryDir dir;
    FillJournalAsAnEarlierVersion(dir.path());
    const QString index = dir.filePath(QStringLiteral("index.tsv"));
    // Added after the whole lines, as an interrupted append would leave it. The next record must
    // neither continue the fragment nor complete it.
    if (!unfinished.isEmpty())
        WriteAll(index, ReadAll(index) + unfinished);
    kv717::Journal journal(dir.path());
    int tick = 0;
    journal.setClock([&tick] { return Noon.addMSecs(tick++); });

    if (fileSizeLimited) {
        // Room for the entry, not for its whole line: the line is taken back and a warning says so.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Journal index not written: .*index\\.tsv: ")));
        // Ten bytes are left for the index, less than an entry's name alone needs, while the
        // entry's own file still fits under the limit. The limit ends with the block, so the
        // second record runs without it.
        const FileSizeLimit limit(rlim_t(QFileInfo(index).size() + 10));
        // The record counts as a success although its index line was lost: the entry itself is on
        // disk, and what it loses is its source.
        QCOMPARE(journal.RecordState(Factory("KV717ZC8"), kv717::JournalEvent::Read, QStringLiteral("first")), std::nullopt);
    } else {
        QCOMPARE(journal.RecordState(Factory("KV717ZC8"), kv717::JournalEvent::Read, QStringLiteral("first")), std::nullopt);
    }
    QCOMPARE(journal.RecordState(Factory("KV717ZC8"), kv717::JournalEvent::Read, QStringLiteral("second")), std::nullopt);

    // The two new entries are the newest and stay; the earliest of the full journal went.
    const QList<kv717::JournalEntry> entries = journal.Entries();
    QCOMPARE(entries.size(), kv717::Journal::Kept);
    // The first entry keeps its place even without an index line, so the order does not depend on
    // the index alone.
    QCOMPARE(Names(entries).mid(0, 2), (QStringList{"2026-12-16 12-30-15.008 KV717ZC8 read.cf8",
                                                    "2026-12-16 12-30-15.007 KV717ZC8 read.cf8"}));
    QCOMPARE(entries[0].source, QStringLiteral("second"));
    QCOMPARE(entries[1].source, fileSizeLimited ? QString() : QStringLiteral("first"));
    // The earlier version's entries keep their sources and the time their names give.
    QCOMPARE(entries[2].source, QStringLiteral("/dev/ttyS0"));
    // Two records pushed out the entries of seconds 0 and 1, which leaves second 2 as the
    // earliest.
    QCOMPARE(entries.back().time, QDateTime(QDate(2026, 1, 1), QTime(0, 0, 2)));
    // Only whole lines are left.
    const QByteArray lines = ReadAll(index);
    QVERIFY(lines.endsWith('\n'));
    // The two forms rule out both wrong repairs: ending the fragment with a line feed, which makes
    // a false line of it, and writing the next line straight after it, which spoils that line as
    // well.
    if (!unfinished.isEmpty())
        QVERIFY(!lines.contains(unfinished + '\n') && !lines.contains(unfinished + "2026"));
}

void JournalTest::entryJustWrittenIsNeverPruned()
{
    // A full journal copied from a machine whose clock ran a day ahead, with its
    // files' times and without an index: by its file's time the new entry is the earliest.
    QTemporaryDir dir;
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    for (int i = 0; i < kv717::Journal::Kept; ++i) {
        const QString path = dir.filePath(start.addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH-mm-ss.zzz"))
                                          + QStringLiteral(" KV717LD read.cf8"));
        WriteAll(path, "entry");
        // The file times lie a day ahead and rise with the names, so the order among the old
        // entries is still clear.
        SetFileTime(path, 86400 + i);
    }
    kv717::Journal journal(dir.path());
    journal.setClock([] { return Noon; });
    // A sort by file time puts the new entry first in line for deletion. It has to be exempt from
    // the pruning that its own recording sets off.
    QCOMPARE(journal.RecordState(Factory("KV717LM"), kv717::JournalEvent::Read), std::nullopt);

    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("2026-12-16 12-30-15.007 KV717LM read.cf8"))));
    QCOMPARE(journal.Entries().size(), kv717::Journal::Kept);
    // The earliest of the others went in its place.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("2026-01-01 00-00-00.000 KV717LD read.cf8"))));
}

void JournalTest::lockIsExclusiveAndWaitingForItEnds()
{
    QTemporaryDir dir;
    kv717::Journal journal(dir.path());
    journal.setClock([] { return Noon; });
    // Another program reads under a shared lock and does not let go.
    const int held = ::open(QFile::encodeName(dir.filePath(QStringLiteral(".lock"))).constData(), O_RDWR | O_CREAT, 0600);
    QVERIFY(held >= 0);
    // A shared lock gives way to other shared ones but not to an exclusive one. A recorder that
    // asked for a shared lock would get through here, and the test would show it.
    QCOMPARE(::flock(held, LOCK_SH), 0);

    std::optional<kv717::FileFailure> failed;
    QElapsedTimer waited;
    waited.start();
    // Recording runs in a thread of its own so that the folder can be looked at while it waits.
    // The result is read after the join, so it needs no protection.
    std::thread recorder([&] { failed = journal.RecordState(Factory("KV717LD"), kv717::JournalEvent::Read); });
    QTest::qSleep(300);
    // Looked at before the join, while the recorder is expected to be waiting: the entry must not
    // be made ahead of the lock.
    const bool madeWhileHeld = QFile::exists(dir.filePath(QStringLiteral("2026-12-16 12-30-15.007 KV717LD read.cf8")));
    // The lock is still held here, so the join returns only because the recorder gives up by
    // itself.
    recorder.join();
    const qint64 elapsed = waited.elapsed();
    ::close(held);

    QVERIFY(!madeWhileHeld);
    QVERIFY(failed);
    // The code is the journal's own and not an errno, and the path names the lock file instead of
    // the entry that could not be made.
    QCOMPARE(failed->code, int(kv717::HeldTooLong));
    QCOMPARE(failed->path, dir.filePath(QStringLiteral(".lock")));
    // A generous bound, so that a slow machine does not fail the test; it shows that the wait
    // ends, not how long it is meant to be.
    QVERIFY2(elapsed < 30000, qPrintable(QString::number(elapsed)));
    QVERIFY(journal.Entries().isEmpty());
    // Once let go, the journal records again.
    QCOMPARE(journal.RecordState(Factory("KV717LD"), kv717::JournalEvent::Read), std::nullopt);
    QCOMPARE(journal.Entries().size(), 1);
}

namespace {

// The first three concern the folder itself, the rest a file inside it. Plant and the table of
// rows both go by these values.
enum class Planted { FolderLinkToShared, FolderLinkToOwn, FolderOfAnother, IndexFifo, IndexFolder, IndexLink,
                     IndexSocket, LockFifo, LockFolder, LockLink };

/// Puts what the row names in the journal's place or in the place of one of its files.
void Plant(Planted what, const QString &root, const QString &folder)
{
    const QByteArray journal = QFile::encodeName(folder);
    const QByteArray outside = QFile::encodeName(root) + "/outside";
    const auto check = [](bool done) {
        if (!done)
            qFatal("cannot plant the fixture");
    };
    if (what == Planted::FolderLinkToShared || what == Planted::FolderLinkToOwn) {
        check(::mkdir(outside.constData(), 0700) == 0);
        // The mode given to mkdir is cut by the umask, so it is set again. 01777 lets everybody
        // write, with the sticky bit, as in a shared temporary folder.
        check(::chmod(outside.constData(), what == Planted::FolderLinkToShared ? 01777 : 0700) == 0);
        check(::symlink(outside.constData(), journal.constData()) == 0);
        return;
    }
    // From here on the folder is real and private, so a refusal can come only from what the switch
    // puts in it or does to it.
    check(::mkdir(journal.constData(), 0700) == 0);
    const QByteArray index = journal + "/index.tsv";
    const QByteArray lock = journal + "/.lock";
    // In these rows "outside" is a plain file, the target of the links. Its contents show later
    // whether the journal wrote through a link.
    WriteAll(QFile::decodeName(outside), "outside\n");
    switch (what) {
    case Planted::FolderOfAnother:
        // Giving a folder to another user takes the superuser's rights.
        check(::chown(journal.constData(), 65534, 65534) == 0);
        break;
    case Planted::IndexFifo:
        check(::mkfifo(index.constData(), 0600) == 0);
        break;
    case Planted::IndexFolder:
        check(::mkdir(index.constData(), 0700) == 0);
        break;
    case Planted::IndexLink:
        check(::symlink(outside.constData(), index.constData()) == 0);
        break;
    case Planted::IndexSocket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path must be shorter than the address field, so that a zero byte is left behind it;
        // the address was cleared when declared, so that byte is already there.
        check(fd >= 0 && size_t(index.size()) < sizeof address.sun_path);
        std::copy(index.cbegin(), index.cend(), address.sun_path);
        // Binding makes the socket's node in the file system, and it stays there after the
        // descriptor is closed.
        check(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        ::close(fd);
        break;
    }
    case Planted::LockFifo:
        check(::mkfifo(lock.constData(), 0600) == 0);
        break;
    case Planted::LockFolder:
        check(::mkdir(lock.constData(), 0700) == 0);
        break;
    case Planted::LockLink:
        check(::symlink(outside.constData(), lock.constData()) == 0);
        break;
    default:
        break;
    }
}

} // namespace

void JournalTest::plantedPlacesAreRefused_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<QString>("refused");  // the place named, under the journal's folder ("" for the folder itself)
    QTest::addColumn<int>("reason");
    QTest::newRow("folder linked to a shared folder") << Planted::FolderLinkToShared << "" << int(kv717::SymbolicLink);
    // The link itself is the reason: it is refused even when it leads to a private folder of the
    // same user.
    QTest::newRow("folder linked to one of the user's own") << Planted::FolderLinkToOwn << "" << int(kv717::SymbolicLink);
    QTest::newRow("folder of another user") << Planted::FolderOfAnother << "" << int(kv717::OwnedByAnother);
    QTest::newRow("index is a pipe") << Planted::IndexFifo << "index.tsv" << int(kv717::NotRegularFile);
    QTest::newRow("index is a folder") << Planted::IndexFolder << "index.tsv" << int(kv717::NotRegularFile);
    QTest::newRow("index is a socket") << Planted::IndexSocket << "index.tsv" << int(kv717::NotRegularFile);
    QTest::newRow("index is a link") << Planted::IndexLink << "index.tsv" << int(kv717::SymbolicLink);
    QTest::newRow("lock is a pipe") << Planted::LockFifo << ".lock" << int(kv717::NotRegularFile);
    QTest::newRow("lock is a folder") << Planted::LockFolder << ".lock" << int(kv717::NotRegularFile);
    QTest::newRow("lock is a link") << Planted::LockLink << ".lock" << int(kv717::SymbolicLink);
}

void JournalTest::plantedPlacesAreRefused()
{
    QFETCH(Planted, planted);
    QFETCH(QString, refused);
    QFETCH(int, reason);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("journal"));
    Plant(planted, dir.path(), folder);
    const auto mode = [](const QString &path) {
        struct stat node {};
        return ::stat(QFile::encodeName(path).constData(), &node) == 0 ? int(node.st_mode & 07777) : -1;
    };
    // Taken before the journal is used. Recording makes its own folder private, and doing that
    // through a link would change the folder outside.
    const int outsideMode = mode(dir.filePath(QStringLiteral("outside")));
    kv717::Journal journal(folder);
    journal.setClock([] { return Noon; });
    const QString place = refused.isEmpty() ? folder : QDir(folder).filePath(refused);

    // Refused at once, with the place and the reason, whoever records.
    const QString target = dir.filePath(QStringLiteral("customer.cf8"));
    WriteAll(target, "earlier");
    // All three calls are made before the loop body runs. Refusal reports the same place and
    // reason without recording, so a program can ask beforehand.
    for (const std::optional<kv717::FileFailure> &failed :
         {journal.RecordState(Factory("KV717ZC8"), kv717::JournalEvent::Read), journal.RecordOverwritten(target, "later"),
          journal.Refusal()}) {
        QVERIFY(failed);
        QCOMPARE(failed->path, place);
        QCOMPARE(failed->code, reason);
        QVERIFY(!failed->Reason().isEmpty());
    }
    // Nothing was made, appended or changed there.
    QCOMPARE(mode(dir.filePath(QStringLiteral("outside"))), outsideMode);
    // In the two link rows "outside" is a folder and has no contents to compare; the check for
    // files in it covers them.
    if (planted != Planted::FolderLinkToShared && planted != Planted::FolderLinkToOwn)
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("outside"))), QByteArray("outside\n"));
    QVERIFY(QDir(dir.filePath(QStringLiteral("outside"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("2026-12-16 12-30-15.007 KV717ZC8 read.cf8"))));
}

void JournalTest::entryTimesHoldInEveryTimeZone()
{
    // Recorded where the clock reads UTC, at an hour Berlin's clocks skip that night.
    const QDateTime recorded(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC);
    const QByteArray savedZone = qgetenv("TZ");
    // Changing the variable is not enough: tzset makes the C library read it again, and local
    // times are converted by its rules.
    const auto setZone = [](const QByteArray &zone) {
        qputenv("TZ", zone);
        ::tzset();
    };
    QTemporaryDir dir;
    setZone("UTC");
    kv717::Journal journal(dir.path());
    // The clock answers in local time, which is UTC at this point, so the entry's name reads
    // 02-30-00.000.
    journal.setClock([&recorded] { return recorded.toLocalTime(); });
    const std::optional<kv717::FileFailure> failed = journal.RecordState(Factory("KV717LD"), kv717::JournalEvent::Read);
    // And one an earlier version recorded there, whose index line gives no time.
    WriteAll(dir.filePath(QStringLiteral("2024-03-31 02-30-00.000-1 KV717LD read.cf8")), "entry");
    // Appended after the recorded entry's line, so it counts as the later one and heads the list,
    // as its counter also suggests.
    WriteAll(dir.filePath(QStringLiteral("index.tsv")),
             ReadAll(dir.filePath(QStringLiteral("index.tsv"))) + "2024-03-31 02-30-00.000-1 KV717LD read.cf8\tCOM1\n");

    setZone("Europe/Berlin");
    const QList<kv717::JournalEntry> entries = journal.Entries();
    // A local time keeps its clock reading when the zone changes: read it in the zone it was made in.
    const QDateTime instant = entries.value(1).time.toUTC();
    const QString shown = entries.value(1).time.toString(QStringLiteral("HH:mm"));
    setZone(savedZone);
    // An empty variable is not the same as none, so one that was unset before is removed again.
    if (savedZone.isNull())
        qunsetenv("TZ");
    QCOMPARE(failed, std::nullopt);
    QCOMPARE(Names(entries), (QStringList{"2024-03-31 02-30-00.000-1 KV717LD read.cf8",
                                          "2024-03-31 02-30-00.000 KV717LD read.cf8"}));
    // The same instant, shown in the zone the list is read in.
    QCOMPARE(instant, recorded);
    // Berlin goes to summer time at 01:00 UTC that night, so 02:30 UTC is two hours later on its
    // clocks. Reading the name as local time would give 02:30, which does not exist there that
    // day.
    QCOMPARE(shown, QStringLiteral("04:30"));
    QCOMPARE(entries[0].source, QStringLiteral("COM1"));
    // Without a time in its index line the name is all there is, and the hour it gives is skipped
    // in this zone. The entry must still get a usable time.
    QVERIFY(entries[0].time.isValid());
}

void JournalTest::leftoversOfAKilledRecorderGo()
{
    QTemporaryDir dir;
    kv717::Journal journal(dir.path());
    journal.setClock([] { return Noon; });
    const QString old = dir.filePath(QStringLiteral(".entry-Ab12Cd"));
    const QString recent = dir.filePath(QStringLiteral(".entry-Ef34Gh"));
    // The same form without the leading dot is not a name the journal gives its unfinished files,
    // so it stays however old it is.
    const QString foreign = dir.filePath(QStringLiteral("entry-Ij56Kl"));
    for (const QString &path : {old, recent, foreign})
        WriteAll(path, "half an entry");
    SetFileTime(old, -120);
    SetFileTime(foreign, -120);
    // The clearing is part of recording: no separate call is needed, and the entry itself is made
    // as usual.
    QCOMPARE(journal.RecordState(Factory("KV717LD"), kv717::JournalEvent::Read), std::nullopt);

    QVERIFY(!QFile::exists(old));
    // One a minute old may belong to a recorder still at work elsewhere; other files are left alone.
    QVERIFY(QFile::exists(recent));
    QVERIFY(QFile::exists(foreign));
    QCOMPARE(journal.Entries().size(), 1);
}

void JournalTest::pipeInAReplacedFilesPlaceIsNotWaitedOn()
{
    // An output named after a pipe nobody writes to: opening it to keep its bytes must not wait.
    QTemporaryDir dir;
    const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("output")));
    QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
    kv717::Journal journal(dir.filePath(QStringLiteral("journal")));
    // Polled by the main thread while the recorder runs, so it has to be atomic. The failure is a
    // plain value and is read after the join.
    std::atomic<bool> done = false;
    std::optional<kv717::FileFailure> failed;
    std::thread recorder([&] {
        // The native form takes the path as the system's bytes, for names that a QString might not
        // hold.
        failed = journal.RecordOverwrittenNative(pipe, "later");
        done = true;
    });
    QElapsedTimer waited;
    waited.start();
    // Waits in short steps for at most five seconds, so a passing run takes hardly any time and a
    // hanging one is noticed.
    while (!done && waited.elapsed() < 5000)
        QTest::qSleep(20);
    const bool waitedOn = !done;
    if (waitedOn) {
        // Let the stuck open through, so that the test ends.
        const int writer = ::open(pipe.constData(), O_WRONLY);
        if (writer >= 0)
            ::close(writer);
    }
    // Joined before any check: a failed check returns at once, and destroying a thread that is
    // still joinable ends the whole program.
    recorder.join();
    QVERIFY(!waitedOn);
    // A pipe is written to, not replaced: there is nothing to keep.
    QCOMPARE(failed, std::nullopt);
    QVERIFY(journal.Entries().isEmpty());
}

QTEST_MAIN(JournalTest)
#include "tst_journal.moc"
