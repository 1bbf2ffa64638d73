// The document over a program state: loads from a file and from a journal entry (an
// unnamed copy), Save and Save as with the overwritten file kept, the unsaved state
// after edits, the edits kept before they are replaced, the model choice, a Read's
// origin and settings a former session left behind.

#include "documents/ConfigFile.h"
#include "journal/ConfigDocument.h"
#include "journal/Journal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

/// A document over its own state and a journal in a folder of the test's own.
struct Bench {
    // The order of members matters: the journal takes its path from dir, so dir is built first,
    // and it is destroyed last, taking the files with it after the document and the journal are
    // gone.
    QTemporaryDir dir;
    // The constructor makes no folder. keepsEditsBeforeReplacing relies on that when it puts a
    // plain file in this very place before anything is recorded.
    kv717::Journal journal{dir.filePath(QStringLiteral("journal"))};
    kv717::ProgramState state;
    kv717::ConfigDocument document{state, journal};

    QString Path(const QString &name) const { return dir.filePath(name); }
    // A path inside the journal's folder makes the document treat the file as an entry rather than
    // as a file of the user's. The folder need not exist yet, since WriteSite makes it.
    QString JournalPath(const QString &name) const { return QDir(journal.folder()).filePath(name); }
};

/// A site's settings: the model's factory image with one byte changed, and a named card.
kv717::ProgramState Site(const QString &id, const QString &name)
{
    kv717::ProgramState site;
    // A wrong id is a mistake in the test itself, so it ends the run instead of failing one row.
    if (!kv717::LoadDefaultImage(site, id))
        qFatal("no model %s", qPrintable(id));
    // XOR with a mask that is not zero changes the byte whatever the factory put there: 0x00
    // becomes 0x5a, 0xff becomes 0xa5. A test that compares images can therefore tell a site from
    // the bare factory image.
    site.Image(1) ^= 0x5a;
    site.Card.SetField(kv717::CardField::Name, name);
    return site;
}

void WriteSite(const QString &path, const kv717::ProgramState &site)
{
    // WriteConfigFile returns something that is true on failure, so both halves of the condition
    // mean trouble. mkpath comes first because a path inside the journal points into a folder
    // nobody has made yet.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || kv717::WriteConfigFile(path, site))
        qFatal("cannot write the fixture %s", qPrintable(path));
}

QByteArray Image(const kv717::ProgramState &state)
{
    // The constructor copies the bytes, so a result taken before an action stays as it was when
    // the state changes. The size goes into the comparison too, which tells models with images of
    // different length apart.
    return QByteArray(reinterpret_cast<const char *>(state.ConfigImage()), state.ImageSize);
}

/// The journal's events, the latest first.
QStringList Events(const kv717::Journal &journal)
{
    QStringList events;
    for (const kv717::JournalEntry &entry : journal.Entries())
        events << entry.event;
    return events;
}

/// The edits the unsaved mark must follow.
enum class Edit { ImageByte, CardField, ZoneName };

// Brings an entry back as a state, card included, so that both can be compared with what was
// shown. It ends the run on failure because QVERIFY returns without a value and cannot stand in a
// function that returns one.
kv717::ProgramState Entry(const kv717::JournalEntry &entry)
{
    kv717::ProgramState kept;
    if (!kv717::LoadConfigFile(entry.path, kept).ok)
        qFatal("unreadable entry %s", qPrintable(entry.path));
    return kept;
}

} // namespace

class TestConfigDocument : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs a slot ending in _data first and then its namesake once for each row added
    // there. Each test function builds its own Bench, so rows share neither state nor journal.
    void takesFile_data();
    void takesFile();
    void refusedFileChangesNothing();
    void saves_data();
    void saves();
    void failedSaveChangesNothing();
    void unsavedFollowsEdits_data();
    void unsavedFollowsEdits();
    void keepsEditsBeforeReplacing_data();
    void keepsEditsBeforeReplacing();
    void modelChoiceStartsNewSite();
    void readOffersFileShownBefore();
    void leftBehindStaysUnsaved();
};

void TestConfigDocument::takesFile_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("inJournal");
    QTest::newRow("file of the model shown") << QStringLiteral("KV717ZC8") << false;
    // The state shows KV717ZC8 when the file is taken, so here the model and the image size have
    // to follow the file instead of staying with the state.
    QTest::newRow("file of another model") << QStringLiteral("KV717LD") << false;
    QTest::newRow("journal entry") << QStringLiteral("KV717Q8") << true;
}

void TestConfigDocument::takesFile()
{
    QFETCH(QString, model);
    QFETCH(bool, inJournal);
    Bench bench;
    // The three steps from here give the state everything TakeFile has to clear: an address the
    // new card does not have, a device the settings came from and that device's version.
    QVERIFY(bench.document.ChooseModel(QStringLiteral("KV717ZC8")));
    bench.state.Card.SetField(kv717::CardField::Address, QStringLiteral("ул. Прежняя, 1"));
    bench.document.Settle();
    bench.document.TakeRead(QStringLiteral("KV717ZC8 на ttyS0"), 12);
    const kv717::ProgramState site = Site(model, QStringLiteral("Склад"));
    const QString path = inJournal ? bench.JournalPath(QStringLiteral("2026-12-16 12-30-15.007 KV717Q8 read.cf8"))
                                   : bench.Path(QStringLiteral("site.cf8"));
    WriteSite(path, site);

    // Loading has two steps: Read parses the file into a result of its own, and TakeFile puts that
    // result into the state. Between them the state still holds the old settings, so they can be
    // kept or the file refused.
    const kv717::ConfigDocument::Loaded loaded = bench.document.Read(path);
    QVERIFY(loaded.read.ok);
    // Read alone takes nothing.
    QCOMPARE(bench.state.CurrentDevice, QStringLiteral("KV717ZC8"));
    QCOMPARE(bench.document.DeviceRead(), QStringLiteral("KV717ZC8 на ttyS0"));

    bench.document.TakeFile(path, loaded);
    QCOMPARE(bench.state.CurrentDevice, model);
    QCOMPARE(bench.state.ImageSize, site.ImageSize);
    QCOMPARE(Image(bench.state), Image(site));
    // The card shown before belongs to the settings replaced.
    QCOMPARE(bench.state.Card, site.Card);
    QVERIFY(!bench.document.Unsaved());
    // Just one of the two names is set. A file outside the journal becomes the current file; an
    // entry leaves the file name empty, so a plain Save has no entry to write over, and is
    // reported as the journal copy.
    QCOMPARE(bench.document.FileName(), inJournal ? QString() : path);
    QCOMPARE(bench.document.JournalCopy(), inJournal ? path : QString());
    QVERIFY(bench.document.DeviceRead().isEmpty());
    QVERIFY(!bench.document.DeviceVersion());
}

void TestConfigDocument::refusedFileChangesNothing()
{
    Bench bench;
    QVERIFY(bench.document.ChooseModel(QStringLiteral("KV717ZH8")));
    const QByteArray before = Image(bench.state);
    const QString path = bench.Path(QStringLiteral("letter.cf8"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Dear customer, ...");
    // QFile buffers what it writes. Without closing it first, Read could find an empty file
    // instead of the letter.
    file.close();

    const kv717::ConfigDocument::Loaded loaded = bench.document.Read(path);
    QVERIFY(!loaded.read.ok);
    QVERIFY(loaded.read.message);
    QCOMPARE(bench.state.CurrentDevice, QStringLiteral("KV717ZH8"));
    QCOMPARE(Image(bench.state), before);
    // The check looks at the file itself and needs no document. A file that exists but is no
    // configuration is foreign; a name with no file behind it is not.
    QVERIFY(kv717::ConfigDocument::IsForeignFile(path));
    QVERIFY(!kv717::ConfigDocument::IsForeignFile(bench.Path(QStringLiteral("missing.cf8"))));
}

void TestConfigDocument::saves_data()
{
    QTest::addColumn<bool>("fromJournal");
    QTest::addColumn<QString>("there");  // what the file saved over holds: nothing, the same, other settings
    QTest::addColumn<QStringList>("events");
    QTest::newRow("save as, new file") << false << QString() << QStringList();
    QTest::newRow("save over other settings") << false << QStringLiteral("other") << QStringList{QStringLiteral("overwritten")};
    QTest::newRow("save over the same bytes") << false << QStringLiteral("same") << QStringList();
    // Save passes the state's own name.
    QTest::newRow("save, current file") << false << QStringLiteral("current") << QStringList{QStringLiteral("overwritten")};
    // The entry opened is the journal's only one before the save.
    QTest::newRow("save as, journal copy") << true << QString() << QStringList{QStringLiteral("read")};
}

void TestConfigDocument::saves()
{
    QFETCH(bool, fromJournal);
    QFETCH(QString, there);
    QFETCH(QStringList, events);
    Bench bench;
    const QString opened = fromJournal ? bench.JournalPath(QStringLiteral("2026-12-16 12-30-15.007 KV717ZH8 read.cf8"))
                                       : bench.Path(QStringLiteral("opened.cf8"));
    WriteSite(opened, Site(QStringLiteral("KV717ZH8"), QStringLiteral("Склад")));
    bench.document.TakeFile(opened, bench.document.Read(opened));
    const bool current = there == QLatin1String("current");
    const QString target = current ? opened : bench.Path(QStringLiteral("saved.cf8"));
    // Another model than the one opened, so a kept entry with the new settings in it cannot pass
    // for the earlier file.
    kv717::ProgramState other = Site(QStringLiteral("KV717Q2"), QStringLiteral("Гараж"));
    if (there == QLatin1String("other"))
        WriteSite(target, other);
    // Taken before the phone number is edited below, so other equals what the file on disk holds
    // and not what is about to be saved.
    if (current)
        other = bench.state;
    if (there == QLatin1String("same"))
        WriteSite(target, bench.state);
    // For "same" the edit is left out: with it, the bytes to be saved would differ from those just
    // written and an entry would be due.
    if (there != QLatin1String("same"))
        bench.state.Card.SetField(kv717::CardField::Phone, QStringLiteral("555-01-02"));

    // Keeping comes before saving, because after Save the earlier bytes are gone. Both calls
    // return a failure or nothing, so the negation means success.
    QVERIFY(!bench.document.KeepOverwritten(target));
    // In the "current" row the argument is the state's own string, the one that names the file
    // being saved, and not a copy made by the test.
    QVERIFY(!bench.document.Save(current ? bench.state.CurrentFileName : target));
    QVERIFY(!bench.document.Unsaved());
    QCOMPARE(bench.document.FileName(), target);
    QVERIFY(bench.document.JournalCopy().isEmpty());
    kv717::ProgramState saved;
    QVERIFY(kv717::LoadConfigFile(target, saved).ok);
    QCOMPARE(Image(saved), Image(bench.state));
    QCOMPARE(saved.Card, bench.state.Card);
    QCOMPARE(Events(bench.journal), events);
    if (events.contains(QStringLiteral("overwritten"))) {
        // The latest entry is at the front. Comparing the card as well matters in the "current"
        // row, where the phone number is all that differs between the kept and the saved settings.
        const kv717::ProgramState kept = Entry(bench.journal.Entries().front());
        QCOMPARE(Image(kept), Image(other));
        QCOMPARE(kept.Card, other.Card);
    }
}

void TestConfigDocument::failedSaveChangesNothing()
{
    Bench bench;
    const QString opened = bench.Path(QStringLiteral("opened.cf8"));
    WriteSite(opened, Site(QStringLiteral("KV717ZC8"), QStringLiteral("Склад")));
    bench.document.TakeFile(opened, bench.document.Read(opened));
    bench.state.Image(2) ^= 0x01;

    // The folder does not exist and Save does not make it, so the write fails and a failure comes
    // back. The edit must stay marked as unsaved, and the name must stay that of the file opened.
    QVERIFY(bench.document.Save(bench.Path(QStringLiteral("no such folder/saved.cf8"))));
    QVERIFY(bench.document.Unsaved());
    QCOMPARE(bench.document.FileName(), opened);
}

void TestConfigDocument::unsavedFollowsEdits_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::newRow("image byte") << Edit::ImageByte;
    QTest::newRow("card field") << Edit::CardField;
    QTest::newRow("zone name") << Edit::ZoneName;
}

void TestConfigDocument::unsavedFollowsEdits()
{
    QFETCH(Edit, edit);
    Bench bench;
    const QString opened = bench.Path(QStringLiteral("opened.cf8"));
    WriteSite(opened, Site(QStringLiteral("KV717ZC8"), QStringLiteral("Склад")));
    bench.document.TakeFile(opened, bench.document.Read(opened));
    const kv717::ProgramState before = bench.state;
    // Makes the edit or, with back set, undoes it by value. XOR is its own inverse, so the image
    // case needs no branch: 0x00 becomes 0x10 and then 0x00 again. The opened card names no zone,
    // so an empty name restores it.
    const auto change = [&](bool back) {
        switch (edit) {
        case Edit::ImageByte:
            bench.state.Image(3) ^= 0x10;
            break;
        case Edit::CardField:
            bench.state.Card.SetField(kv717::CardField::Name, back ? QStringLiteral("Склад") : QStringLiteral("Склад 2"));
            break;
        case Edit::ZoneName:
            bench.state.Card.SetZoneName(3, back ? QString() : QStringLiteral("Коридор"));
            break;
        }
    };
    change(false);
    QVERIFY(bench.document.Unsaved());
    // The overload judges another state by the same settled settings: the copy made before the
    // edit still matches them.
    QVERIFY(!bench.document.Unsaved(before));
    change(true);
    // The mark comes from comparing contents, not from a flag set by an edit, so undoing the edit
    // by hand clears it.
    QVERIFY(!bench.document.Unsaved());
}

void TestConfigDocument::keepsEditsBeforeReplacing_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("journalRefuses");
    QTest::newRow("nothing edited") << false << false;
    QTest::newRow("edits kept") << true << false;
    QTest::newRow("journal refuses") << true << true;
}

void TestConfigDocument::keepsEditsBeforeReplacing()
{
    QFETCH(bool, edited);
    QFETCH(bool, journalRefuses);
    Bench bench;
    const QString opened = bench.Path(QStringLiteral("opened.cf8"));
    WriteSite(opened, Site(QStringLiteral("KV717Q8"), QStringLiteral("Склад")));
    bench.document.TakeFile(opened, bench.document.Read(opened));
    if (edited)
        bench.state.Image(4) ^= 0x01;
    const kv717::ProgramState shown = bench.state;
    if (journalRefuses) {
        // A plain file in the folder's place makes recording fail whoever runs the test, the
        // superuser included, which permissions would not. The blocker closes at the end of the
        // block, but the file stays.
        QFile blocker(bench.journal.folder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    const std::optional<kv717::FileFailure> failed = bench.document.KeepUnsaved();
    QCOMPARE(bool(failed), journalRefuses);
    // Kept, the edits are settled; refused, they are still the only copy.
    QCOMPARE(bench.document.Unsaved(), journalRefuses);
    if (journalRefuses)
        return;
    const QList<kv717::JournalEntry> entries = bench.journal.Entries();
    QCOMPARE(entries.size(), edited ? 1 : 0);
    if (!edited)
        return;
    QCOMPARE(entries.front().event, QStringLiteral("unsaved"));
    // The entry names the file the edits were made to, so the reader of the journal can tell what
    // they belong to.
    QCOMPARE(entries.front().source, opened);
    QCOMPARE(Image(Entry(entries.front())), Image(shown));
    // Settled now: keeping again records nothing more.
    QVERIFY(!bench.document.KeepUnsaved());
    QCOMPARE(bench.journal.Entries().size(), 1);
}

void TestConfigDocument::modelChoiceStartsNewSite()
{
    Bench bench;
    const QString opened = bench.Path(QStringLiteral("opened.cf8"));
    WriteSite(opened, Site(QStringLiteral("KV717ZC8"), QStringLiteral("Склад")));
    bench.document.TakeFile(opened, bench.document.Read(opened));
    // A Read is announced before its result is taken. The two calls leave a device, a version and
    // a former file behind, all of which a model choice has to clear.
    bench.document.ReadStarts();
    bench.document.TakeRead(QStringLiteral("KV717ZC8 на ttyS1"), 9);
    bench.state.Image(1) ^= 0x02;

    // An unknown model is refused before anything is touched: the model, the origin, version 9 and
    // the unsaved edit all survive.
    QVERIFY(!bench.document.ChooseModel(QStringLiteral("KV717XX")));
    QCOMPARE(bench.state.CurrentDevice, QStringLiteral("KV717ZC8"));
    QCOMPARE(bench.document.DeviceRead(), QStringLiteral("KV717ZC8 на ttyS1"));
    QCOMPARE(bench.document.DeviceVersion(), std::optional<int>(9));
    QVERIFY(bench.document.Unsaved());

    QVERIFY(bench.document.ChooseModel(QStringLiteral("KV717LM")));
    // Loaded independently of the document, so the comparison does not rest on the state under
    // test.
    kv717::ProgramState factory;
    QVERIFY(kv717::LoadDefaultImage(factory, QStringLiteral("KV717LM")));
    QCOMPARE(bench.state.CurrentDevice, QStringLiteral("KV717LM"));
    QCOMPARE(Image(bench.state), Image(factory));
    QCOMPARE(bench.state.Card, kv717::ObjectCard{});
    QVERIFY(!bench.document.Unsaved());
    // The factory image is no file's or device's: Save asks for a name and offers none.
    QVERIFY(bench.document.FileName().isEmpty());
    QVERIFY(bench.document.DeviceRead().isEmpty());
    QVERIFY(bench.document.FormerFile().isEmpty());
    QVERIFY(!bench.document.DeviceVersion());
}

void TestConfigDocument::readOffersFileShownBefore()
{
    Bench bench;
    const QString opened = bench.Path(QStringLiteral("opened.cf8"));
    WriteSite(opened, Site(QStringLiteral("KV717ZC8"), QStringLiteral("Склад")));
    bench.document.TakeFile(opened, bench.document.Read(opened));

    for (int read = 1; read <= 2; ++read) {
        // On the second pass the current file name is already empty. Copying it over the former
        // name each time would lose the opened file here.
        bench.document.ReadStarts();
        bench.state.Image(5) = quint8(read);
        // The image has just changed from the file's, so it is settled before the Read is taken as
        // the settings' origin.
        bench.document.Settle();
        bench.document.TakeRead(QStringLiteral("KV717ZC8 на ttyUSB0"), 30 + read);
        QVERIFY(bench.document.FileName().isEmpty());
        QCOMPARE(bench.document.DeviceRead(), QStringLiteral("KV717ZC8 на ttyUSB0"));
        QCOMPARE(bench.document.DeviceVersion(), std::optional<int>(30 + read));
        // Still the file shown before the first Read: a second one does not lose it.
        QCOMPARE(bench.document.FormerFile(), opened);
    }
    bench.document.TakeFile(opened, bench.document.Read(opened));
    QVERIFY(bench.document.FormerFile().isEmpty());
    QVERIFY(!bench.document.DeviceVersion());
}

void TestConfigDocument::leftBehindStaysUnsaved()
{
    Bench bench;
    QVERIFY(bench.document.ChooseModel(QStringLiteral("KV717ZC8")));
    const QString left = bench.Path(QStringLiteral("2026-12-16 12-30-15 unsaved.cf8"));
    const kv717::ProgramState site = Site(QStringLiteral("KV717Q2"), QStringLiteral("Склад"));
    WriteSite(left, site);

    // Unlike TakeFile it gets no path: the settings arrive without a file name or a journal copy
    // and count as unsaved, because no file chosen by the user holds them.
    bench.document.TakeLeftBehind(bench.document.Read(left));
    QCOMPARE(bench.state.CurrentDevice, QStringLiteral("KV717Q2"));
    QCOMPARE(Image(bench.state), Image(site));
    QCOMPARE(bench.state.Card, site.Card);
    QVERIFY(bench.document.Unsaved());
    QVERIFY(bench.document.FileName().isEmpty());
    QVERIFY(bench.document.JournalCopy().isEmpty());
    // Before they are replaced they go to the journal, under no file.
    QVERIFY(!bench.document.KeepUnsaved());
    QCOMPARE(Events(bench.journal), QStringList{QStringLiteral("unsaved")});
}

// A core application is enough, so the test needs no display. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestConfigDocument)
#include "tst_configdocument.moc"
