// "Файл" → "Объекты...": the site library in the window, and the library kept up to
// date by the window's own saves.

#include "WindowFixture.h"
#include "ArchiveFixture.h"
#include "ExchangeTestData.h"
#include "FakePort.h"
#include "SiteFixture.h"

#include "app/dialogs/CompareDialog.h"
#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/SitesWindow.h"
#include "journal/Journal.h"
#include "library/IndexUpkeep.h"
#include "library/SiteIndex.h"
#include "model/Settings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace fixture;
using namespace kv717::test;

namespace {

// Two of the sites in MakeSites carry this one name, so a name alone does not pick out a site
// here: the tests choose by address instead.
const QString Shop = QStringLiteral("Магазин");
// The kind byte a KV717Q8 answers with.
constexpr int Q8Kind = 11;

/// The window's sites or versions, each row as its cells joined by "|".
QStringList Rows(const QTreeWidget *table, QList<int> columns)
{
    // Reads top-level rows only, in the order they are listed, so a comparison checks the sorting
    // too. An empty cell still gets its separator: columns {3, 5} of a row with nothing in column
    // 5 give "KV717Q8|".
    QStringList rows;
    for (int row = 0; row < table->topLevelItemCount(); ++row) {
        QStringList cells;
        for (int column : columns)
            cells << table->topLevelItem(row)->text(column);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Name, address and account, for instance "Магазин|ул. Ленина, 5|101". Three cells are enough to
// tell apart the two sites that share a name.
QStringList Sites(const kv717app::SitesWindow *sites) { return Rows(Find<QTreeWidget>(sites, "SitesList"), {0, 1, 2}); }

kv717app::SitesWindow *OpenSites(TForm1 &window)
{
    // trigger() runs the action's slots before it returns, so the library's window can be looked
    // up by its object name on the next line.
    Find<QAction>(&window, "SitesItem")->trigger();
    return Find<kv717app::SitesWindow>(&window, "SitesWindow");
}

/// Picks the site listed with this address.
void ChooseSite(kv717app::SitesWindow *sites, const QString &address)
{
    auto *list = Find<QTreeWidget>(sites, "SitesList");
    // Column 1 is the address, matched whole and not as a part. With "ул. Мира, 5" a partial match
    // could also take "ул. Мира, 50".
    const QList<QTreeWidgetItem *> found = list->findItems(address, Qt::MatchExactly, 1);
    // A failed check here returns from this helper, not from the test that called it: the failure
    // is recorded and the test runs on with its old selection. It also guards front() below
    // against an empty list.
    QCOMPARE(found.size(), 1);
    list->setCurrentItem(found.front());
}

/// Sites named "Склад №N" with an address and account of their own, one saved version
/// each on a day of its own, straight into the library.
void AddSites(const QList<std::tuple<int, QString, QString, int>> &sites)
{
    // Goes past the window and the journal, so a test can have a thousand sites without a thousand
    // exchanges. Call it before OpenSites, as the tests here do, for the window to find the sites
    // in its first listing.
    kv717::SiteIndex index;
    // The index's calls answer with something that is false on success, hence the negation here
    // and around AddAll and AddSavedFile.
    QVERIFY(!kv717::OpenFilled(index));
    QList<kv717::VersionInput> inputs;
    for (const auto &[number, address, account, day] : sites) {
        const QString name = QStringLiteral("Склад №%1").arg(number);
        // Read at the device that day: a read is a visit, a saved file is not.
        inputs.append({Bytes(State(Card(name, address, account))), Day(day), kv717::JournalEventName(kv717::JournalEvent::Read),
                       QStringLiteral("/nowhere/%1.cf8").arg(number), false, {}, {}});
    }
    // The whole list goes in with one call. longListSaysHowManyAndGoesOn hands over 1029 versions
    // this way.
    QVERIFY(!index.AddAll(inputs));
}

/// Clicks the header of the sites' column.
void ClickHeader(kv717app::SitesWindow *sites, int column)
{
    QHeaderView *header = Find<QTreeWidget>(sites, "SitesList")->header();
    // The click must land on the header's viewport, where the sections are, and in the middle of
    // the section: near an edge a header takes the press as the start of a resize and does not
    // sort. sectionViewportPosition allows for sideways scrolling.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
}

/// Scrolls the sites to their end, as the installer does.
void ScrollToEnd(kv717app::SitesWindow *sites)
{
    // The list lays out the rows added last before its scroll bar knows its end.
    QApplication::processEvents();
    QScrollBar *bar = Find<QTreeWidget>(sites, "SitesList")->verticalScrollBar();
    // Reaching the maximum makes the window list its next portion, which moves the maximum further
    // down. One call therefore brings one portion, and a list of 1029 needs two calls after the
    // first 500.
    bar->setValue(bar->maximum());
}

void RemoveIndex()
{
    // Takes the whole folder and not just the database, so copies set aside by an earlier test go
    // too: damagedIndexIsMadeAgain counts exactly one. It also clears the folder that
    // unwritableIndexWarnsOnce makes at the database's own path.
    const QString file = kv717::SiteIndex::DefaultFile();
    QDir(QFileInfo(file).absolutePath()).removeRecursively();
}

} // namespace

// Qt Test runs init() and cleanup() around every test function and around every row of its _data
// function, so the search rows each get a library made afresh. The object itself is one for the
// whole run, and its fields carry over between tests.
class WindowSitesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void search_data();
    void search();
    void historyAndChanges();
    void entryDeletedByHand();
    void openCompareAndKeys();
    void compareWithDevice();
    void damagedIndexIsMadeAgain();
    void saveAsAddsAVersionAtOnce();
    void unwritableIndexWarnsOnce();
    void longListSaysHowManyAndGoesOn();
    void columnsSort_data();
    void columnsSort();
    void sizeShowsTwentySitesAndStays();
    void exportAndImport();
    void badArchiveRefused_data();
    void badArchiveRefused();
    void fileFailureInRussian_data();
    void fileFailureInRussian();

private:
    /// Three sites over a few days, two of them "Магазин": their journal, and one file
    /// saved with a zone's type and name changed.
    void MakeSites();

    // Lives as long as the test object, not as long as one test, so files left here are still
    // there for the next test or data row. Names must not clash, or the file must be rewritten or
    // removed first.
    QTemporaryDir m_files;
    // This path and the two below are set by MakeSites and mean nothing in a test that has not
    // called it.
    QString m_saved;       // the file saved on the second day
    QString m_leninaRead;  // the journal's entries of the first site
    QString m_leninaWritten;
};

void WindowSitesTest::init()
{
    // MakeSites checks for exactly five journal entries, so whatever the previous test stored has
    // to be gone before a test body starts.
    RemoveIndex();
    // The hook belongs to the Journal class and not to an instance, so one set during a test would
    // outlive that test's window. With it empty, the entries MakeSites records reach the index
    // through OpenFilled alone.
    kv717::Journal::SetRecordedHook({});
    SetSettings({});
}

void WindowSitesTest::cleanup()
{
    // The hooks the tests set capture their local variables by reference. They have to be dropped
    // here, before another test could make the program call into a finished one.
    kv717::Journal::SetRecordedHook({});
    kv717app::SetFileDialogHook({});
    kv717app::SetComparisonHook({});
}

void WindowSitesTest::MakeSites()
{
    const kv717::ObjectCard lenina = Card(Shop, QStringLiteral("ул. Ленина, 5"), QStringLiteral("101"),
                                          {{3, QStringLiteral("Склад")}});
    // A copy with zone 3 renamed from "Склад" to "Холл". The original stays as it was for the
    // first day's Read, which gives the history a change of name to show.
    kv717::ObjectCard renamed = lenina;
    renamed.SetZoneName(3, QStringLiteral("Холл"));
    const kv717::ObjectCard mira = Card(Shop, QStringLiteral("пр. Мира, 12"), QStringLiteral("202"));
    const kv717::ObjectCard pharmacy = Card(QStringLiteral("Аптека"), QStringLiteral("ул. Садовая, 1"),
                                            QStringLiteral("303"), {{1, QStringLiteral("Торговый зал")}});
    {
        // The block ends this journal before the entries are read back below through a separate
        // Journal object.
        TimedJournal journal(kv717::Journal::DefaultFolder());
        journal.Record(Day(1), State(lenina), kv717::JournalEvent::Read, QStringLiteral("/dev/ttyUSB0"));
        // The second argument puts this later on the same day than the entry above, so the order
        // of the two is fixed and the entry at(4) below is surely the first site's Read.
        journal.Record(Day(1, 30), State(mira), kv717::JournalEvent::Read, QStringLiteral("/dev/ttyUSB0"));
        journal.Record(Day(2), State(pharmacy), kv717::JournalEvent::Read, QStringLiteral("/dev/ttyUSB0"));
        journal.Record(Day(3), State(renamed, {Zone3Type(QStringLiteral("Пожарный"))}), kv717::JournalEvent::Written,
                       QStringLiteral("/dev/ttyUSB0"));
        // The pharmacy's last version is an edit that was neither saved nor written. That is what
        // earns the site its not-written mark in historyAndChanges.
        kv717::ProgramState edited = State(pharmacy, {Zone3Type(QStringLiteral("Пожарный"))});
        journal.Record(Day(4), edited, kv717::JournalEvent::Unsaved);
    }
    // The second day's file: between the Read and the Write.
    m_saved = m_files.filePath(QStringLiteral("lenina.cf8"));
    QFile file(m_saved);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The same settings as the Write of the third day. All the changes therefore show at this
    // version, and the Write after it shows none.
    file.write(Bytes(State(renamed, {Zone3Type(QStringLiteral("Пожарный"))})));
    file.close();
    kv717::SiteIndex index;
    // Filling has to come before the removal at the end. The pharmacy's edit is then already in
    // the library as a version, and losing its journal file leaves a version without a file rather
    // than no version.
    QVERIFY(!kv717::OpenFilled(index));
    QVERIFY(!index.AddSavedFile(m_saved, Day(2, 30)));
    const QList<kv717::JournalEntry> entries = kv717::Journal().Entries();
    // Entries come newest first: 0 is the pharmacy's edit, 1 the Write, 2 the pharmacy's Read, 3
    // the Read at "пр. Мира, 12" and 4 the first site's Read. The fixed positions below rest on
    // this count and order.
    QCOMPARE(entries.size(), 5);
    m_leninaWritten = entries.at(1).path;
    m_leninaRead = entries.at(4).path;
    // The newest, the pharmacy's edit, deleted by hand.
    QVERIFY(QFile::remove(entries.front().path));
}

void WindowSitesTest::search_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QStringList>("found");
    const QString lenina = Shop + QStringLiteral("|ул. Ленина, 5|101");
    const QString mira = Shop + QStringLiteral("|пр. Мира, 12|202");
    const QString pharmacy = QStringLiteral("Аптека|ул. Садовая, 1|303");
    // The expected order is by name and then by address: "Аптека" comes before "Магазин", and of
    // the two shops "пр. Мира" comes before "ул. Ленина". It is not by date, which would put the
    // site written on the third day ahead of the one read on the first.
    QTest::newRow("all") << QString() << QStringList{pharmacy, mira, lenina};
    QTest::newRow("a word of the address") << QStringLiteral("ленин") << QStringList{lenina};
    // "Холл" is the later name of zone 3, typed here in another case. SQLite by itself folds the
    // case of ASCII letters only, so Cyrillic has to be matched without leaning on that.
    QTest::newRow("a zone's name, in capitals") << QStringLiteral("ХОЛЛ") << QStringList{lenina};
    // The words are looked for separately and may lie in different places: "торговый" is in the
    // zone's name, "садов" is the start of a word in the address. Both belong to the pharmacy.
    QTest::newRow("a zone's name with the address") << QStringLiteral("торговый садов") << QStringList{pharmacy};
    QTest::newRow("one name, two sites") << QStringLiteral("магаз") << QStringList{mira, lenina};
    QTest::newRow("the account") << QStringLiteral("202") << QStringList{mira};
    QTest::newRow("nothing") << QStringLiteral("вокзал") << QStringList{};
}

void WindowSitesTest::search()
{
    QFETCH(QString, words);
    QFETCH(QStringList, found);
    MakeSites();
    const auto window = StartWindow();
    kv717app::SitesWindow *sites = OpenSites(*window);
    QVERIFY(Find<QLabel>(sites, "SitesNote")->isHidden());
    // All three sites are listed before a letter is typed, so a shorter list below is the search's
    // doing.
    QCOMPARE(Sites(sites).size(), 3);
    // As typed, one letter after another: the list follows once the typing stops.
    auto *search = Find<QLineEdit>(sites, "SitesSearch");
    // In the row "all" there are no letters, the loop does nothing and the full list has to stay
    // as it was.
    for (const QChar letter : words)
        search->insert(letter);
    QTRY_COMPARE(Sites(sites), found);
}

void WindowSitesTest::historyAndChanges()
{
    MakeSites();
    const auto window = StartWindow();
    kv717app::SitesWindow *sites = OpenSites(*window);
    // The pharmacy comes first and is marked, as its edit never reached a device. The first shop's
    // file was saved on day 2 but a Write followed on day 3, so it has no mark, and the other shop
    // was only read.
    QCOMPARE(Rows(Find<QTreeWidget>(sites, "SitesList"), {3, 5}),
             (QStringList{QStringLiteral("KV717Q8|") + kv717::NotWrittenMark(), QStringLiteral("KV717Q8|"),
                          QStringLiteral("KV717Q8|")}));
    ChooseSite(sites, QStringLiteral("ул. Ленина, 5"));
    auto *history = Find<QTreeWidget>(sites, "SitesHistory");
    const QString day = Day(1).toString(QStringLiteral("dd.MM.yyyy"));
    // Newest first: the Write of day 3, the file of day 2, the Read of day 1. A journal version
    // shows its file's name, a saved file its full path with the system's separators; column 5
    // stays empty while the version's file exists.
    QCOMPARE(Rows(history, {1, 2, 3, 5}),
             (QStringList{QStringLiteral("записано|KV717Q8|журнал: %1|").arg(QFileInfo(m_leninaWritten).fileName()),
                          QStringLiteral("сохранено в файл|KV717Q8|%1|").arg(QDir::toNativeSeparators(m_saved)),
                          QStringLiteral("прочитано|KV717Q8|журнал: %1|").arg(QFileInfo(m_leninaRead).fileName())}));
    QVERIFY(history->topLevelItem(2)->text(0).startsWith(day));
    auto *changes = Find<QPlainTextEdit>(sites, "SitesChanges");
    // The newest is chosen first: the Write sent what was saved.
    QCOMPARE(changes->toPlainText(), QStringLiteral("С предыдущей версии ничего не изменилось."));
    const QString zone3 = QString::fromUtf8(Zone3);
    history->setCurrentItem(history->topLevelItem(1));
    // Two edits give three lines: setting the zone's type to fire also changes its event from code
    // 21 to code 4, and the new name is a line of its own.
    const QStringList lines{QStringLiteral("Изменилось с предыдущей версии:"),
                            zone3 + QStringLiteral(": тип: Внутренний → Пожарный"),
                            zone3 + QStringLiteral(": событие: 132 - ВНУТРЕННЯЯ (код 21) → 110 - ПОЖАР (код 4)"),
                            zone3 + QStringLiteral(": название: Склад → Холл")};
    QCOMPARE(changes->toPlainText(), lines.join(QLatin1Char('\n')));
    history->setCurrentItem(history->topLevelItem(2));
    QCOMPARE(changes->toPlainText(), QStringLiteral("Первая версия прибора KV717Q8 этого объекта."));
    // Two chosen: from the earlier to the later, whichever was chosen first.
    history->clearSelection();
    // Row 0 is the newer version and is selected first, yet the text has to start with the time of
    // row 2, the older one. The renaming still reads "Склад → Холл" and not the other way round.
    history->topLevelItem(0)->setSelected(true);
    history->topLevelItem(2)->setSelected(true);
    QVERIFY(changes->toPlainText().startsWith(QStringLiteral("Изменилось от %1").arg(history->topLevelItem(2)->text(0))));
    QVERIFY(changes->toPlainText().endsWith(zone3 + QStringLiteral(": название: Склад → Холл")));
    // Opening takes a single version, so with two selected the button has to be off.
    QVERIFY(!Find<QPushButton>(sites, "SitesOpen")->isEnabled());
}

void WindowSitesTest::entryDeletedByHand()
{
    MakeSites();
    MessageCatcher boxes;
    const auto window = StartWindow();
    kv717app::SitesWindow *sites = OpenSites(*window);
    // A journal file removed by hand is no damage to the library, so the note about damage stays
    // hidden.
    QVERIFY(Find<QLabel>(sites, "SitesNote")->isHidden());
    ChooseSite(sites, QStringLiteral("ул. Садовая, 1"));
    auto *history = Find<QTreeWidget>(sites, "SitesHistory");
    // The version stays in the history with its event, and column 5 says that its file is gone.
    // The Read below it still has its file and an empty cell.
    QCOMPARE(Rows(history, {1, 5}), (QStringList{QStringLiteral("не сохранено|нет файла"), QStringLiteral("прочитано|")}));
    QCOMPARE(Find<QPlainTextEdit>(sites, "SitesChanges")->toPlainText(),
             QStringLiteral("Файла этой или предыдущей версии нет: что изменилось, не показать."));
    // Each of the three actions needs the contents of the chosen version, and the one chosen on
    // opening is the newest, whose file was removed.
    for (const char *button : {"SitesOpen", "SitesCompare", "SitesCompareDevice"})
        QVERIFY(!Find<QPushButton>(sites, QString::fromLatin1(button))->isEnabled());
    QVERIFY(boxes.messages.empty());
}

void WindowSitesTest::openCompareAndKeys()
{
    MakeSites();
    const auto window = StartWindow();
    QVERIFY(ChooseModel(*window, QString::fromLatin1(Model)));
    kv717app::SitesWindow *sites = OpenSites(*window);
    ChooseSite(sites, QStringLiteral("ул. Ленина, 5"));
    auto *history = Find<QTreeWidget>(sites, "SitesHistory");

    history->setCurrentItem(history->topLevelItem(1));
    // Empty until the hook is called, which separates "no comparison was shown" from "a comparison
    // with nothing in it".
    std::optional<kv717app::ComparisonView> shown;
    kv717app::SetComparisonHook([&shown](const kv717app::ComparisonView &view) { shown = view; });
    QVERIFY(Click(Find<QPushButton>(sites, "SitesCompare")));
    QVERIFY(shown);
    QCOMPARE(shown->fileName, m_saved);
    // The window holds the chosen model's own settings, with zone 3 still internal, and the saved
    // file has it as fire. The arrow therefore runs from the window to the version.
    QVERIFY(kv717::ComparisonLines(shown->comparison)
                .contains(QString::fromUtf8(Zone3) + QStringLiteral(": тип: Внутренний → Пожарный")));

    // Return in the versions opens the one chosen; a journal entry as an unnamed copy.
    history->setCurrentItem(history->topLevelItem(2));
    // Without the focus the key press would not test what the installer does: choose a row and
    // press Return there.
    history->setFocus();
    QTest::keyClick(history, Qt::Key_Return);
    QVERIFY(window->windowTitle().contains(QStringLiteral("(копия из журнала)")));
    // With no current file name, the copy is not tied to the journal's file, and the journal's
    // record of that day stays a record.
    QVERIFY(window->State().CurrentFileName.isEmpty());
    QCOMPARE(window->State().Card.ZoneName(3), QStringLiteral("Склад"));
    // The whole image is compared, not just the zone name above, so the settings as well as the
    // card must have come over.
    QCOMPARE(FileImage(m_leninaRead), ImageBytes(*window));

    // A file opens as itself.
    history->setCurrentItem(history->topLevelItem(1));
    QVERIFY(Click(Find<QPushButton>(sites, "SitesOpen")));
    QCOMPARE(window->State().CurrentFileName, m_saved);
}

void WindowSitesTest::compareWithDevice()
{
    MakeSites();
    MessageCatcher boxes;
    QuestionCloser questions(boxes);
    // Declared before the window because the window keeps a pointer to it: locals are destroyed in
    // reverse order, so the port is still there while the window goes.
    FakePort port;
    const auto window = StartWindow();
    QVERIFY(ChooseModel(*window, Q8));
    window->SetCommPort(&port);
    window->Exchange().setTimings(Shortened);
    // Taken before the exchange, to show at the end that reading the device for a comparison
    // leaves the window's settings alone.
    const QByteArray before = ImageBytes(*window);
    kv717app::SitesWindow *sites = OpenSites(*window);
    ChooseSite(sites, QStringLiteral("ул. Ленина, 5"));
    auto *history = Find<QTreeWidget>(sites, "SitesHistory");
    history->setCurrentItem(history->topLevelItem(2));
    std::optional<kv717app::ComparisonView> shown;
    kv717app::SetComparisonHook([&shown](const kv717app::ComparisonView &view) { shown = view; });

    // The first day's Read against a device that now holds the fire zone.
    auto *compare = Find<QPushButton>(sites, "SitesCompareDevice");
    QVERIFY(Click(compare));
    // No reply has been delivered yet, so the exchange is still running, and the button is off
    // until it ends. The bytes in port.sent show that the request has gone out.
    QVERIFY(!compare->isEnabled());
    QVERIFY(!port.sent.isEmpty());
    // No card is given here: the device's answer is built from the configuration image alone.
    kv717::ProgramState fire = State({}, {Zone3Type(QStringLiteral("Пожарный"))});
    const QByteArray reply =
        ReplyOf(Q8, QByteArray(reinterpret_cast<const char *>(fire.ConfigImage()), fire.ImageSize), Q8Kind, 3);
    port.deliver(reply);
    // QTRY_VERIFY runs the event loop while it waits; the exchange needs that to take in the reply
    // and finish.
    QTRY_VERIFY(!window->Exchange().isBusy());
    QVERIFY(compare->isEnabled());
    QVERIFY(shown);
    QCOMPARE(shown->source, kv717app::ComparisonView::Source::Device);
    QCOMPARE(shown->firstFile, m_leninaRead);
    // Two lines, not the three of historyAndChanges: the type and its event differ, while zone
    // names belong to the card and not to what the device sends.
    QCOMPARE(kv717::ComparisonLines(shown->comparison),
             (QStringList{QString::fromUtf8(Zone3) + QStringLiteral(": тип: Внутренний → Пожарный"),
                          QString::fromUtf8(Zone3) + QStringLiteral(": событие: 132 - ВНУТРЕННЯЯ (код 21) → 110 - ПОЖАР (код 4)")}));
    // The window's own settings were not what was compared, and stay; what the device
    // holds is kept under the site of the version, where the installer is.
    QCOMPARE(ImageBytes(*window), before);
    QVERIFY(window->State().Card.Field(kv717::CardField::Name).isEmpty());
    // The reply carried no name and the window's card has none, so the name of this newest entry
    // can only come from the chosen version's site.
    QCOMPARE(kv717::Journal().Entries().front().objectName, Shop);

    // The menu's comparison takes the window's settings again.
    shown.reset();
    Find<QAction>(window.get(), "CompareDeviceItem")->trigger();
    port.deliver(reply);
    QTRY_VERIFY(!window->Exchange().isBusy());
    QVERIFY(shown);
    // An empty firstFile means that the first side of the comparison was the window's settings and
    // not a version's file.
    QVERIFY(shown->firstFile.isEmpty());
    QVERIFY(boxes.messages.empty());
}

void WindowSitesTest::damagedIndexIsMadeAgain()
{
    MakeSites();
    const QString file = kv717::SiteIndex::DefaultFile();
    QFile damaged(file);
    // MakeSites has already built a working database here; it is overwritten with bytes that are
    // no database and closed before the window opens it.
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(QByteArray(8192, 'x'));
    damaged.close();
    const auto window = StartWindow();
    kv717app::SitesWindow *sites = OpenSites(*window);
    const QLabel *note = Find<QLabel>(sites, "SitesNote");
    QVERIFY(!note->isHidden());
    QVERIFY(note->text().contains(QStringLiteral("повреждена")));
    // The damaged file is kept under a new name beside the old one, and the note has to tell the
    // installer that name.
    const QStringList aside = QFileInfo(file).dir().entryList({QStringLiteral("sites.sqlite.aside-*")});
    QCOMPARE(aside.size(), 1);
    QVERIFY(note->text().contains(aside.front()));
    // Made again from the journal: the sites are there, the saved file is not known any more.
    QCOMPARE(Sites(sites).size(), 3);
}

void WindowSitesTest::saveAsAddsAVersionAtOnce()
{
    const auto window = StartWindow();
    // Called before the save, as in unwritableIndexWarnsOnce: these two tests check that the
    // library follows the window's own saves.
    window->KeepSiteIndex();
    MessageCatcher boxes;
    window->State().Card = Card(QStringLiteral("Склад"), QStringLiteral("ул. Заводская, 3"), QStringLiteral("404"));
    kv717app::SitesWindow *sites = OpenSites(*window);
    QVERIFY(Sites(sites).isEmpty());
    const QString path = m_files.filePath(QStringLiteral("zavod.cf8"));
    // The hook answers in place of the file dialog, so the test does not stop at a window waiting
    // for a person.
    kv717app::SetFileDialogHook([&path](const kv717app::FileDialogRequest &) { return path; });
    Find<QAction>(window.get(), "N3")->trigger();
    QVERIFY(QFileInfo::exists(path));
    // Back in the library's window, the site is there.
    QEvent back(QEvent::WindowActivate);
    // Sent straight to the window rather than by switching windows, which depends on the
    // platform's window manager. sendEvent returns after the event is handled, so the list can be
    // checked at once.
    QApplication::sendEvent(sites, &back);
    QCOMPARE(Sites(sites), QStringList{QStringLiteral("Склад|ул. Заводская, 3|404")});

    kv717::SiteIndex index;
    // Open and not OpenFilled, which would bring in the journal's entries: the version found below
    // must have been put there by the window's save.
    QVERIFY(!index.Open());
    const QList<kv717::SiteSummary> found = index.Search(QStringLiteral("заводская"));
    QCOMPARE(found.size(), 1);
    const QList<kv717::SiteVersion> versions = index.History(found.front().id);
    QCOMPARE(versions.size(), 1);
    QCOMPARE(versions.front().event, kv717::SavedEvent());
    QCOMPARE(versions.front().place, path);
    // The settings went to a file and to no device, so the site counts as not written.
    QVERIFY(found.front().notWritten);
    // Lets events already queued run first, since a warning may come after the save has returned,
    // as it does in unwritableIndexWarnsOnce.
    QTest::qWait(0);
    QVERIFY(boxes.messages.empty());
}

void WindowSitesTest::unwritableIndexWarnsOnce()
{
    // A folder where the database should be: nothing can open it.
    QVERIFY(QDir().mkpath(kv717::SiteIndex::DefaultFile()));
    const auto window = StartWindow();
    window->KeepSiteIndex();
    MessageCatcher boxes;
    const QString path = m_files.filePath(QStringLiteral("unindexed.cf8"));
    kv717app::SetFileDialogHook([&path](const kv717app::FileDialogRequest &) { return path; });
    QVERIFY(ChooseModel(*window, QString::fromLatin1(Model)));
    Find<QAction>(window.get(), "N3")->trigger();
    QVERIFY(QFileInfo::exists(path));
    // The file was saved, and the status line says so: trouble with the library must not pass for
    // a failed save.
    QCOMPARE(window->StatusText(), QStringLiteral("Файл сохранен"));
    // The warning comes later than the save, through the event loop, hence the waiting comparison.
    QTRY_COMPARE(boxes.messages.size(), size_t(1));
    QCOMPARE(boxes.messages.front().caption, QStringLiteral("Объекты"));
    QVERIFY(boxes.messages.front().text.startsWith(QStringLiteral("Библиотека объектов не обновлена")));

    // Saved again over different settings: the journal keeps the old file, neither says it again.
    window->State().Card = Card(QStringLiteral("Склад"), QStringLiteral("ул. Заводская, 3"), QStringLiteral("404"));
    Find<QAction>(window.get(), "N2")->trigger();
    // The first save had nothing to keep; the second replaced a file with other settings, and that
    // gives the one entry.
    QCOMPARE(kv717::Journal().Entries().size(), 1);
    // A second warning would also come late, so the test gives it time before checking that the
    // count is still one.
    QTest::qWait(50);
    QCOMPARE(boxes.messages.size(), size_t(1));
    QCOMPARE(FileImage(path), ImageBytes(*window));
}

void WindowSitesTest::longListSaysHowManyAndGoesOn()
{
    QList<std::tuple<int, QString, QString, int>> many;
    // Added from the highest number down, so the ascending order expected below cannot come from
    // the order of adding.
    for (int number = 1029; number >= 1; --number)
        many.append({number, QStringLiteral("ул. Садовая, %1").arg(number), QString::number(number), 1 + number % 20});
    AddSites(many);
    const auto window = StartWindow();
    kv717app::SitesWindow *sites = OpenSites(*window);
    const auto *list = Find<QTreeWidget>(sites, "SitesList");
    const QLabel *count = Find<QLabel>(sites, "SitesCount");
    // The list starts with a portion of 500 and grows when scrolled to its end: 500, then 1000,
    // then the last 29 to make 1029.
    QCOMPARE(list->topLevelItemCount(), 500);
    QVERIFY(count->isVisible());
    QCOMPARE(count->text(), QStringLiteral("показаны 500 из 1029"));
    // Numbers in names as numbers.
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Склад №1"));
    // Row 16 holds №17 because the numbers are compared by value. Compared as text, №10 and №100
    // would come before №2.
    QCOMPARE(list->topLevelItem(16)->text(0), QStringLiteral("Склад №17"));
    QCOMPARE(list->topLevelItem(100)->text(0), QStringLiteral("Склад №101"));
    QCOMPARE(list->topLevelItem(499)->text(0), QStringLiteral("Склад №500"));

    ScrollToEnd(sites);
    QCOMPARE(list->topLevelItemCount(), 1000);
    QCOMPARE(count->text(), QStringLiteral("показаны 1000 из 1029"));
    ScrollToEnd(sites);
    QCOMPARE(list->topLevelItemCount(), 1029);
    // The count is there to say that more is to come, so it goes once all are listed.
    QVERIFY(count->isHidden());
    QCOMPARE(list->topLevelItem(1028)->text(0), QStringLiteral("Склад №1029"));

    // The order turned round goes over all of them, not the ones listed.
    ClickHeader(sites, 0);
    QCOMPARE(list->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Склад №1029"));
    // The site chosen stays chosen, listed where the order puts it.
    QCOMPARE(list->currentItem()->text(0), QStringLiteral("Склад №1"));
    // Index 1028 is the last of 1029 rows. The turned list therefore has to reach down to the
    // chosen site and not stop after its first 500.
    QCOMPARE(list->indexOfTopLevelItem(list->currentItem()), 1028);
    // A search narrower than a screenful says nothing of it.
    Find<QLineEdit>(sites, "SitesSearch")->setText(QStringLiteral("102"));
    // "102" is found in 102 and in 1020 to 1029, eleven sites in all. They stay in descending
    // order: the search keeps the sorting chosen by the click above.
    QTRY_COMPARE(Sites(sites), (QStringList{QStringLiteral("Склад №1029|ул. Садовая, 1029|1029"),
                                            QStringLiteral("Склад №1028|ул. Садовая, 1028|1028"),
                                            QStringLiteral("Склад №1027|ул. Садовая, 1027|1027"),
                                            QStringLiteral("Склад №1026|ул. Садовая, 1026|1026"),
                                            QStringLiteral("Склад №1025|ул. Садовая, 1025|1025"),
                                            QStringLiteral("Склад №1024|ул. Садовая, 1024|1024"),
                                            QStringLiteral("Склад №1023|ул. Садовая, 1023|1023"),
                                            QStringLiteral("Склад №1022|ул. Садовая, 1022|1022"),
                                            QStringLiteral("Склад №1021|ул. Садовая, 1021|1021"),
                                            QStringLiteral("Склад №1020|ул. Садовая, 1020|1020"),
                                            QStringLiteral("Склад №102|ул. Садовая, 102|102")}));
    QVERIFY(count->isHidden());
}

void WindowSitesTest::columnsSort_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("names");
    // The list opens sorted by name, so no click already gives 9, 17, 101, and the first click on
    // that column turns it round. In the other columns the first click sorts upwards and the
    // second turns it round.
    QTest::newRow("name") << 0 << 0 << QStringList{QStringLiteral("9"), QStringLiteral("17"), QStringLiteral("101")};
    QTest::newRow("name, turned round") << 0 << 1 << QStringList{QStringLiteral("101"), QStringLiteral("17"), QStringLiteral("9")};
    QTest::newRow("address, numbers as numbers")
        << 1 << 1 << QStringList{QStringLiteral("101"), QStringLiteral("9"), QStringLiteral("17")};
    // The accounts are 99, 250 and 1000, in the order of their values. As text "1000" would come
    // first and the result would be 101, 9, 17.
    QTest::newRow("account") << 2 << 1 << QStringList{QStringLiteral("17"), QStringLiteral("9"), QStringLiteral("101")};
    // Site 17 was read on day 1, 101 on day 2 and 9 on day 3, so one click puts the longest
    // unvisited site first.
    QTest::newRow("last visit") << 4 << 1 << QStringList{QStringLiteral("17"), QStringLiteral("101"), QStringLiteral("9")};
    QTest::newRow("last visit, turned round")
        << 4 << 2 << QStringList{QStringLiteral("9"), QStringLiteral("101"), QStringLiteral("17")};
}

void WindowSitesTest::columnsSort()
{
    QFETCH(int, column);
    QFETCH(int, clicks);
    QFETCH(QStringList, names);
    // The three sites come in a different order in each sorted column, so sorting by the wrong one
    // cannot pass. The addresses 5, 12 and 100 give 101, 9, 17.
    AddSites({{101, QStringLiteral("ул. Мира, 5"), QStringLiteral("1000"), 2},
              {17, QStringLiteral("ул. Мира, 100"), QStringLiteral("99"), 1},
              {9, QStringLiteral("ул. Мира, 12"), QStringLiteral("250"), 3}});
    const auto window = StartWindow();
    kv717app::SitesWindow *sites = OpenSites(*window);
    // Chosen before the clicks, so that the checks at the end show the selection surviving each
    // new sorting.
    ChooseSite(sites, QStringLiteral("ул. Мира, 12"));
    for (int click = 0; click < clicks; ++click)
        ClickHeader(sites, column);
    QStringList listed;
    // Cuts a row down to the site's number: "Склад №17|ул. Мира, 100|99" gives "Склад №17" up to
    // the first bar, then "17" after the sign.
    for (const QString &row : Sites(sites))
        listed << row.section(QLatin1Char('|'), 0, 0).section(QStringLiteral("№"), 1);
    QCOMPARE(listed, names);
    // The site chosen stays chosen, its versions shown.
    auto *list = Find<QTreeWidget>(sites, "SitesList");
    QCOMPARE(list->currentItem()->text(1), QStringLiteral("ул. Мира, 12"));
    QCOMPARE(Find<QTreeWidget>(sites, "SitesHistory")->topLevelItemCount(), 1);
}

void WindowSitesTest::sizeShowsTwentySitesAndStays()
{
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    if (screen.width() < 1600 || screen.height() < 1200)
        QSKIP("the size is for a screen of 1600 x 1200 or more");
    QList<std::tuple<int, QString, QString, int>> thirty;
    for (int number = 1; number <= 30; ++number)
        thirty.append({number, QStringLiteral("ул. Мира, %1").arg(number), QString::number(number), 1});
    AddSites(thirty);
    {
        const auto window = StartWindow();
        kv717app::SitesWindow *sites = OpenSites(*window);
        // Row positions mean something only after the window is shown and laid out, so this wait
        // must come before the counting.
        QVERIFY(QTest::qWaitForWindowExposed(sites));
        auto *list = Find<QTreeWidget>(sites, "SitesList");
        // A row counts only if its whole rectangle lies inside the viewport; one cut off at the
        // bottom edge does not.
        const QRect room = list->viewport()->rect();
        int whole = 0;
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            whole += room.contains(list->visualItemRect(list->topLevelItem(row))) ? 1 : 0;
        QVERIFY2(whole >= 20, qPrintable(QString::number(whole)));
        QVERIFY(sites->frameGeometry().height() <= screen.height());
        // Made smaller by the installer, and closed.
        sites->resize(900, 640);
        sites->close();
        // The size is in the settings as soon as the window closes, written as width, "x" and
        // height. The next main window has just this setting to go by.
        QCOMPARE(Setting(QString::fromLatin1(kv717::SettingSitesWindowSize)), QStringLiteral("900x640"));
    }
    TForm1 again;
    Find<QAction>(&again, "SitesItem")->trigger();
    QCOMPARE(Find<kv717app::SitesWindow>(&again, "SitesWindow")->size(), QSize(900, 640));
    // A size kept by hand past any screen still fits this one.
    SetSettings({{QString::fromLatin1(kv717::SettingSitesWindowSize), QStringLiteral("90000x70000")}});
    TForm1 third;
    Find<QAction>(&third, "SitesItem")->trigger();
    QVERIFY(Find<kv717app::SitesWindow>(&third, "SitesWindow")->height() <= screen.height());
}

void WindowSitesTest::exportAndImport()
{
    MakeSites();
    MessageCatcher boxes;
    const QString archive = m_files.filePath(QStringLiteral("Магазин.zip"));
    kv717app::FileDialogRequest asked;
    // Records the latest request and gives the same path to both saving and opening, so the import
    // reads the very archive the export made.
    kv717app::SetFileDialogHook([&](const kv717app::FileDialogRequest &request) {
        asked = request;
        return archive;
    });
    {
        const auto window = StartWindow();
        kv717app::SitesWindow *sites = OpenSites(*window);
        ChooseSite(sites, QStringLiteral("ул. Ленина, 5"));
        QVERIFY(Click(Find<QPushButton>(sites, "SitesExport")));
        QCOMPARE(asked.purpose, kv717app::FileDialogRequest::Purpose::Save);
        QCOMPARE(asked.name, Shop + QStringLiteral(".zip"));
        QCOMPARE(boxes.messages.size(), size_t(1));
        QCOMPARE(boxes.messages.back().text, QStringLiteral("Объект сохранён в архив:\r\n%1").arg(QDir::toNativeSeparators(archive)));
        // Three versions: the Read, the saved file and the Write. The file kept outside the
        // journal goes into the archive as well.
        QCOMPARE(boxes.messages.back().detail, QStringLiteral("Версий в архиве: 3."));
    }
    // On a colleague's laptop: nothing of it yet, and words typed that find none of it.
    QVERIFY(QDir(QFileInfo(kv717::SiteIndex::DefaultFile()).absolutePath()).removeRecursively());
    const auto window = StartWindow();
    kv717app::SitesWindow *sites = OpenSites(*window);
    QVERIFY(Sites(sites).isEmpty());
    auto *search = Find<QLineEdit>(sites, "SitesSearch");
    // These words match nothing in the archive. If the import left them in the search, the new
    // site would be in the library but not in the list, so the field has to be cleared.
    search->setText(QStringLiteral("вокзал"));
    QVERIFY(Click(Find<QPushButton>(sites, "SitesImport")));
    QCOMPARE(asked.purpose, kv717app::FileDialogRequest::Purpose::Open);
    // The catcher keeps every box since the start of the test: one from the export, one from the
    // import.
    QCOMPARE(boxes.messages.size(), size_t(2));
    QCOMPARE(boxes.messages.back().text, QStringLiteral("Объект «Магазин» из архива в библиотеке."));
    QCOMPARE(boxes.messages.back().detail, QStringLiteral("Добавлено версий: 3; уже были в библиотеке: 0."));
    QVERIFY(search->text().isEmpty());
    auto *list = Find<QTreeWidget>(sites, "SitesList");
    QCOMPARE(list->currentItem()->text(1), QStringLiteral("ул. Ленина, 5"));
    // The events and their order come through the archive unchanged, so the history reads as it
    // did on the first computer.
    QCOMPARE(Rows(Find<QTreeWidget>(sites, "SitesHistory"), {1}),
             (QStringList{QStringLiteral("записано"), QStringLiteral("сохранено в файл"), QStringLiteral("прочитано")}));
    // Twice is once.
    QVERIFY(Click(Find<QPushButton>(sites, "SitesImport")));
    // Versions already in the library are recognised and counted, not added again, and the site
    // stays one.
    QCOMPARE(boxes.messages.back().detail, QStringLiteral("Добавлено версий: 0; уже были в библиотеке: 3."));
    QCOMPARE(Sites(sites).size(), 1);
}

void WindowSitesTest::badArchiveRefused_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("why");
    QTest::newRow("a text file") << QStringLiteral("text") << QStringLiteral("Это не архив zip, или он повреждён.");
    QTest::newRow("a zip cut short") << QStringLiteral("cut") << QStringLiteral("Это не архив zip, или он повреждён.");
    QTest::newRow("a path that climbs out")
        << QStringLiteral("climb") << QStringLiteral("В архиве есть файл, путь которого ведёт за пределы архива.");
    QTest::newRow("a zip of something else") << QStringLiteral("other") << QStringLiteral("В архиве нет объекта этой программы.");
}

void WindowSitesTest::badArchiveRefused()
{
    QFETCH(QString, content);
    QFETCH(QString, why);
    MakeSites();
    // A Latin name: the fixture's archive writer takes the system's 8-bit code page on Windows.
    const QString archive = m_files.filePath(QStringLiteral("other.zip"));
    // m_files is shared by all the rows, so the archive of the row before has to go first.
    QFile::remove(archive);
    const QByteArray bytes = Bytes(State(Card(QStringLiteral("Склад"), {}, {})));
    if (content == QLatin1String("text")) {
        QFile file(archive);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("Объект: Склад\n") > 0);
    } else if (content == QLatin1String("climb")) {
        QVERIFY(WriteArchive(archive, {{QStringLiteral("../../escape.cf8"), bytes}}));
    } else {
        QVERIFY(WriteArchive(archive, {{QStringLiteral("readme.txt"), QByteArray(4000, 'x')}}));
        // A zip keeps its directory at the end of the file, so cutting off the second half takes
        // the directory away while the beginning still looks like a zip. Without the cut, the same
        // archive serves the row "a zip of something else".
        if (content == QLatin1String("cut"))
            QVERIFY(QFile(archive).resize(QFileInfo(archive).size() / 2));
    }
    MessageCatcher boxes;
    kv717app::SetFileDialogHook([&archive](const kv717app::FileDialogRequest &) { return archive; });
    const auto window = StartWindow();
    kv717app::SitesWindow *sites = OpenSites(*window);
    const QStringList before = Sites(sites);
    QVERIFY(Click(Find<QPushButton>(sites, "SitesImport")));
    QCOMPARE(boxes.messages.size(), size_t(1));
    QCOMPARE(boxes.messages.front().text,
             QStringLiteral("Архив не принят, в библиотеку ничего не добавлено:\r\n%1").arg(QDir::toNativeSeparators(archive)));
    QCOMPARE(boxes.messages.front().detail, why);
    QCOMPARE(boxes.messages.front().caption, QStringLiteral("Объекты"));
    QVERIFY(!boxes.messages.front().detailedText.isEmpty());
    // A refusal is all or nothing: the list is the same as before the import.
    QCOMPARE(Sites(sites), before);
    QVERIFY(!QFileInfo::exists(m_files.filePath(QStringLiteral("../escape.cf8"))));
}

void WindowSitesTest::fileFailureInRussian_data()
{
    QTest::addColumn<bool>("exporting");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("detail");
    // Both rows meet the same cause, a folder that does not exist, and differ in which action
    // fails. The %1 is left for the test to fill with the archive's path, known only when it runs.
    QTest::newRow("export into a missing folder")
        << true << QStringLiteral("Архив объекта не сохранён:\r\n%1") << QStringLiteral("Файл не записан: папка не найдена.");
    QTest::newRow("import of an archive gone")
        << false << QStringLiteral("Архив не принят, в библиотеку ничего не добавлено:\r\n%1")
        << QStringLiteral("Архив не прочитан: папка не найдена.");
}

// The system's reason is said in Russian, in the box and under its details.
void WindowSitesTest::fileFailureInRussian()
{
    QFETCH(bool, exporting);
    QFETCH(QString, text);
    QFETCH(QString, detail);
    MakeSites();
    // The folder in this path is never made, so one path fails for writing as well as for reading.
    const QString archive = m_files.filePath(QStringLiteral("нет такой папки/Магазин.zip"));
    MessageCatcher boxes;
    kv717app::SetFileDialogHook([&archive](const kv717app::FileDialogRequest &) { return archive; });
    const auto window = StartWindow();
    kv717app::SitesWindow *sites = OpenSites(*window);
    // The export works on the chosen site; for the import the choice makes no difference.
    ChooseSite(sites, QStringLiteral("ул. Ленина, 5"));
    QVERIFY(Click(Find<QPushButton>(sites, exporting ? "SitesExport" : "SitesImport")));
    QCOMPARE(boxes.messages.size(), size_t(1));
    QCOMPARE(boxes.messages.front().text, text.arg(QDir::toNativeSeparators(archive)));
    QCOMPARE(boxes.messages.front().detail, detail);
    QCOMPARE(boxes.messages.front().detailedText,
             QStringLiteral("%1: папка не найдена.").arg(QDir::toNativeSeparators(archive)));
    // A failed export must not make the folder or leave a part of the archive behind.
    QVERIFY(!QFileInfo::exists(archive));
}

// Supplies main() with an application object for the widgets. The moc file is included below
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(WindowSitesTest)
#include "tst_window_sites.moc"
