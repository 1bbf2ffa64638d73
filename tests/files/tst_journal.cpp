// The journal in its folder: entry names and contents, unique names in one millisecond
// and after the clock went back, newest first, pruning beside foreign files, overwritten
// files copied as they were, and a folder that cannot be written.

#include "WithoutPrivileges.h"

#include "files/ConfigFile.h"
#include "files/Journal.h"
#include "model/DeviceCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Read and enter for everyone, write for nobody. Used as it stands it makes a folder read-only;
// the temporary folder itself gets WriteOwner on top.
const auto Visible = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                     | QFile::ExeOther;

// The 7 ms are there to show the padding: names must hold 15.007, not 15.7.
const QDateTime Noon(QDate(2026, 12, 16), QTime(12, 30, 15, 7));

// Gives empty bytes both for an empty file and for one that cannot be opened, so a comparison with
// empty bytes does not prove that the file exists; check its name first.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Ends the whole program on failure: a QVERIFY in here would only return from this helper and let
// the test go on with a broken fixture. The file is closed on return, so the bytes can be read
// back at once.
void WriteAll(const QString &path, const QByteArray &bytes)
{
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

// Keeps the order of the list, so comparing the names also checks the sorting.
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
    void defaultFolderIsUserDataFolder();
};

// Each row pairs a model with an event and spells out the whole expected name. The fourth event
// word, overwritten, has its own test because it starts from a file instead of a state.
void JournalTest::entryIsConfigFileNamedByTimeModelEvent_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<kv717::JournalEvent>("event");
    QTest::addColumn<QString>("name");
    QTest::newRow("read") << "KV717ZC8" << kv717::JournalEvent::Read << "2026-12-16 12-30-15.007 KV717ZC8 read.cf8";
    QTest::newRow("written") << "KV717LD" << kv717::JournalEvent::Written << "2026-12-16 12-30-15.007 KV717LD written.cf8";
    QTest::newRow("unsaved") << "KV717Q2" << kv717::JournalEvent::Unsaved << "2026-12-16 12-30-15.007 KV717Q2 unsaved.cf8";
}

void JournalTest::entryIsConfigFileNamedByTimeModelEvent()
{
    QFETCH(QString, model);
    QFETCH(kv717::JournalEvent, event);
    QFETCH(QString, name);
    QTemporaryDir dir;
    // This subfolder does not exist yet, so the first record has to create it.
    kv717::Journal journal(dir.filePath(QStringLiteral("journal")));
    journal.setClock([] { return Noon; });
    kv717::ProgramState state = Factory(model.toLatin1().constData());
    // A value to recognise once the entry has been read into a fresh state.
    state.Image(0) = 0x5A;

    // No value means success; a failure comes back as text, as unwritableFolderIsReported checks.
    QCOMPARE(journal.RecordState(state, event), std::nullopt);
    const QList<kv717::JournalEntry> entries = journal.Entries();
    // Comparing the whole list also proves that there is exactly one entry, which the calls of
    // front() below rely on.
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
    // The clock reads now by reference, so assigning to now moves the journal's time; now has to
    // stay alive as long as the journal records.
    journal.setClock([&now] { return now; });
    const kv717::ProgramState state = Factory("KV717ZH8");

    QCOMPARE(journal.RecordState(state, kv717::JournalEvent::Read), std::nullopt);
    QCOMPARE(journal.RecordState(state, kv717::JournalEvent::Read), std::nullopt);
    // Another event in the same millisecond still takes the next counter, -2: the counter belongs
    // to the time stamp, not to the whole name.
    QCOMPARE(journal.RecordState(state, kv717::JournalEvent::Unsaved), std::nullopt);
    now = Noon.addMSecs(1);
    QCOMPARE(journal.RecordState(state, kv717::JournalEvent::Written), std::nullopt);
    now = Noon;  // the clock went back
    // At .007 the plain name, -1 and -2 are taken, so this entry becomes -3 and replaces nothing.
    QCOMPARE(journal.RecordState(state, kv717::JournalEvent::Read), std::nullopt);

    // Sorted by the time and counter in the name, not by the order of recording: the entry
    // recorded last stands second, behind the one stamped .008.
    QCOMPARE(Names(journal.Entries()), (QStringList{
                                           "2026-12-16 12-30-15.008 KV717ZH8 written.cf8",
                                           "2026-12-16 12-30-15.007-3 KV717ZH8 read.cf8",
                                           "2026-12-16 12-30-15.007-2 KV717ZH8 unsaved.cf8",
                                           "2026-12-16 12-30-15.007-1 KV717ZH8 read.cf8",
                                           "2026-12-16 12-30-15.007 KV717ZH8 read.cf8",
                                       }));
}

void JournalTest::prunesOldestBeyondLimitLeavingForeignFiles()
{
    QTemporaryDir dir;
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    // Fills the journal exactly to its limit, one entry per second from midnight, so that entry 0
    // is the oldest. The content is no configuration, yet these files count as entries: the name
    // decides.
    for (int i = 0; i < kv717::Journal::Kept; ++i) {
        const QString stamp = start.addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH-mm-ss.zzz"));
        WriteAll(dir.filePath(stamp + QStringLiteral(" KV717LD read.cf8")), "entry");
    }
    // Near misses that must be neither counted nor deleted: two names without a time stamp, one
    // with an event word that does not exist, and one with month 13. The 2020 name would be the
    // first to go if it were taken for an entry.
    const QStringList foreign{QStringLiteral("notes.txt"), QStringLiteral("customer.cf8"),
                              QStringLiteral("2020-01-01 00-00-00.000 KV717LD lost.cf8"),
                              QStringLiteral("2026-13-01 00-00-00.000 KV717LD read.cf8")};
    for (const QString &name : foreign)
        WriteAll(dir.filePath(name), "foreign");

    kv717::Journal journal(dir.path());
    journal.setClock([] { return Noon; });
    // Makes one entry more than the limit, so just the one of 00:00:00 goes and 00:00:01 becomes
    // the last.
    QCOMPARE(journal.RecordState(Factory("KV717LD"), kv717::JournalEvent::Written), std::nullopt);

    const QList<kv717::JournalEntry> entries = journal.Entries();
    QCOMPARE(entries.size(), kv717::Journal::Kept);
    QCOMPARE(QFileInfo(entries.front().path).fileName(), QStringLiteral("2026-12-16 12-30-15.007 KV717LD written.cf8"));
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
    for (const char *counter : {"", "-2", "-10"})
        WriteAll(dir.filePath(oldest + QLatin1String(counter) + QStringLiteral(" KV717LD read.cf8")), "entry");
    // Starts at 1 because second 0 belongs to the three files above. With these there are 3 +
    // (Kept - 2) = Kept + 1 entries, and the one recorded below makes Kept + 2, so two must go.
    for (int i = 1; i <= kv717::Journal::Kept - 2; ++i) {
        const QString stamp = start.addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH-mm-ss.zzz"));
        WriteAll(dir.filePath(stamp + QStringLiteral(" KV717LD read.cf8")), "entry");
    }

    kv717::Journal journal(dir.path());
    journal.setClock([] { return Noon; });
    QCOMPARE(journal.RecordState(Factory("KV717LD"), kv717::JournalEvent::Written), std::nullopt);

    QVERIFY(!QFile::exists(dir.filePath(oldest + QStringLiteral(" KV717LD read.cf8"))));
    // Tells counting from text order: as text, -10 sorts before -2, and the wrong one of the two
    // would be kept.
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
    // Flips a single bit, which is enough to make the earlier bytes differ from those being saved.
    edited[200] = char(edited[200] ^ 0x01);
    QTest::newRow("same bytes") << zc8 << QString();
    QTest::newRow("another image") << edited << "2026-12-16 12-30-15.007 KV717ZC8 overwritten.cf8";
    // The name carries the model of the file being replaced, KV717LM, although the new bytes are
    // those of a KV717ZC8.
    QTest::newRow("another model") << kv717::ConfigFileBytes(Factory("KV717LM"))
                                   << "2026-12-16 12-30-15.007 KV717LM overwritten.cf8";
    QTest::newRow("not a configuration") << QByteArray("shopping list\n")
                                         << "2026-12-16 12-30-15.007 unknown overwritten.cf8";
    // An empty file still exists, so it gets an entry, unlike the missing file at the end of the
    // test.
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

    // Called while the target still holds its earlier bytes; the second argument is what would
    // replace them.
    QCOMPARE(journal.RecordOverwritten(target, kv717::ConfigFileBytes(Factory("KV717ZC8"))), std::nullopt);
    const QList<kv717::JournalEntry> entries = journal.Entries();
    if (entry.isEmpty()) {
        QVERIFY(entries.isEmpty());
        return;
    }
    QCOMPARE(Names(entries), QStringList{entry});
    // Holds for the shopping list too: the bytes are copied raw, not read and written again as a
    // configuration.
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

// Both calls must return a message, list no entries and leave the existing files as they were,
// whether the folder cannot be created or cannot be written.
void JournalTest::unwritableFolderIsReported()
{
    QFETCH(bool, folderIsFile);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("journal"));
    if (folderIsFile) {
        WriteAll(folder, "in the way");
    } else {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, Visible));
    }
    const QString target = dir.filePath(QStringLiteral("customer.cf8"));
    WriteAll(target, "earlier");
    // Looked into by the ordinary user, who keeps the superuser's group.
    QVERIFY(QFile::setPermissions(dir.path(), Visible | QFile::WriteOwner));
    // Readable by everyone, so that a failure to record the overwritten file comes from the
    // journal folder and not from reading the target.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    kv717::Journal journal(folder);
    std::optional<QString> recorded;
    std::optional<QString> overwritten;
    {
        // Permission bits do not stop the superuser, so the read-only row would record happily
        // without this. The results are declared outside the block so that they can be checked
        // after it ends.
        const WithoutPrivileges user;
        recorded = journal.RecordState(Factory("KV717ZC8"), kv717::JournalEvent::Read);
        overwritten = journal.RecordOverwritten(target, "later");
    }
    QVERIFY(recorded && !recorded->isEmpty());
    QVERIFY(overwritten && !overwritten->isEmpty());
    QVERIFY(journal.Entries().isEmpty());
    QCOMPARE(ReadAll(target), QByteArray("earlier"));
    if (folderIsFile)
        QCOMPARE(ReadAll(folder), QByteArray("in the way"));
}

// Relies on XDG_DATA_HOME being set: without it the expected path would start at the root.
void JournalTest::defaultFolderIsUserDataFolder()
{
    // CTest gives each test its own data folder.
    QCOMPARE(kv717::Journal::DefaultFolder(),
             qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Merovata/ProgKV717/journal"));
}

QTEST_MAIN(JournalTest)
#include "tst_journal.moc"
