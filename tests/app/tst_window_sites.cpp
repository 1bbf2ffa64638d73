// "Файл" → "Объекты...": the site library in the window, and the library kept up to
// date by the window's own saves.

#include "WindowFixture.h"
#include "ExchangeTestData.h"
#include "FakePort.h"
#include "SiteFixture.h"

#include "app/dialogs/CompareDialog.h"
#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/SitesWindow.h"
#include "library/IndexUpkeep.h"
#include "library/SiteIndex.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace fixture;
using namespace kv717::test;

namespace {

// Two of the sites carry this name, so the tests tell them apart by address, never by name.
const QString Shop = QStringLiteral("Магазин");
// The kind byte a KV717Q8 answers with.
constexpr int Q8Kind = 11;

/// The window's sites or versions, each row as its cells joined by "|".
QStringList Rows(const QTreeWidget *table, QList<int> columns)
{
    QStringList rows;
    // Rows come out in the order the widget shows them, so a comparison with the result checks the
    // sorting as well as the texts.
    for (int row = 0; row < table->topLevelItemCount(); ++row) {
        QStringList cells;
        for (int column : columns)
            cells << table->topLevelItem(row)->text(column);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Columns 0 to 2 are the name, the address and the account, for example "Магазин|ул. Ленина,
// 5|101".
QStringList Sites(const kv717app::SitesWindow *sites) { return Rows(Find<QTreeWidget>(sites, "SitesList"), {0, 1, 2}); }

// Goes through the menu action as a user would. The lookup follows the trigger with no wait
// between them, so the window has to exist by the time the action returns.
kv717app::SitesWindow *OpenSites(TForm1 &window)
{
    Find<QAction>(&window, "SitesItem")->trigger();
    return Find<kv717app::SitesWindow>(&window, "SitesWindow");
}

/// Picks the site listed with this address.
void ChooseSite(kv717app::SitesWindow *sites, const QString &address)
{
    auto *list = Find<QTreeWidget>(sites, "SitesList");
    // Column 1 holds the address, and it must match whole. The count check below keeps front()
    // from being called on an empty list.
    const QList<QTreeWidgetItem *> found = list->findItems(address, Qt::MatchExactly, 1);
    QCOMPARE(found.size(), 1);
    list->setCurrentItem(found.front());
}

// Takes away the whole folder around the index, not just the database. That also clears the
// "aside" copies of a damaged index, of which damagedIndexIsMadeAgain expects exactly one, and the
// folder that unwritableIndexWarnsOnce puts in the database's place.
void RemoveIndex()
{
    const QString file = kv717::SiteIndex::DefaultFile();
    QDir(QFileInfo(file).absolutePath()).removeRecursively();
}

} // namespace

// Most tests first lay down the journal, the saved file and the index with MakeSites, then start a
// window and drive its library through the widgets; the last two start with no sites and let the
// window's own save do the work. The order matters: whatever is on disk has to be there before the
// library is opened. Hooks for dialogs and comparisons stand in for the interactive parts and are
// shared by the whole process, so init and cleanup reset state around each test.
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

private:
    /// Three sites over a few days, two of them "Магазин": their journal, and one file
    /// saved with a zone's type and name changed.
    void MakeSites();

    // One folder serves all the tests, so each uses its own file names; only MakeSites writes the
    // same file again.
    QTemporaryDir m_files;
    QString m_saved;       // the file saved on the second day
    QString m_leninaRead;  // the journal's entries of the first site
    QString m_leninaWritten;
};

void WindowSitesTest::init()
{
    RemoveIndex();
    // The hook belongs to the Journal class and not to one journal, so without this it would carry
    // over from one test to the next.
    kv717::Journal::SetRecordedHook({});
    SetSettings({});
}

void WindowSitesTest::cleanup()
{
    // Runs after a failed test too. The dialog and comparison hooks capture locals of the test by
    // reference and must not outlive it.
    kv717::Journal::SetRecordedHook({});
    kv717app::SetFileDialogHook({});
    kv717app::SetComparisonHook({});
}

// Needs an empty journal, since it counts exactly five entries at the end. The index is filled
// while all five files still exist; the pharmacy's last entry is deleted only afterwards, which
// leaves a version the index knows but whose file is gone.
void WindowSitesTest::MakeSites()
{
    const kv717::ObjectCard lenina = Card(Shop, QStringLiteral("ул. Ленина, 5"), QStringLiteral("101"),
                                          {{3, QStringLiteral("Склад")}});
    // Same name, address and account as the first card, so its versions fall under the same site;
    // only the zone's name differs.
    kv717::ObjectCard renamed = lenina;
    renamed.SetZoneName(3, QStringLiteral("Холл"));
    const kv717::ObjectCard mira = Card(Shop, QStringLiteral("пр. Мира, 12"), QStringLiteral("202"));
    const kv717::ObjectCard pharmacy = Card(QStringLiteral("Аптека"), QStringLiteral("ул. Садовая, 1"),
                                            QStringLiteral("303"), {{1, QStringLiteral("Торговый зал")}});
    {
        // The block ends the timed journal before the index is filled from what it recorded.
        TimedJournal journal(kv717::Journal::DefaultFolder());
        journal.Record(Day(1), State(lenina), kv717::JournalEvent::Read, QStringLiteral("/dev/ttyUSB0"));
        journal.Record(Day(1, 30), State(mira), kv717::JournalEvent::Read, QStringLiteral("/dev/ttyUSB0"));
        journal.Record(Day(2), State(pharmacy), kv717::JournalEvent::Read, QStringLiteral("/dev/ttyUSB0"));
        journal.Record(Day(3), State(renamed, {Zone3Type(QStringLiteral("Пожарный"))}), kv717::JournalEvent::Written,
                       QStringLiteral("/dev/ttyUSB0"));
        // Recorded as unsaved and never followed by a write, which is why the pharmacy alone
        // carries the "not written" mark in historyAndChanges.
        kv717::ProgramState edited = State(pharmacy, {Zone3Type(QStringLiteral("Пожарный"))});
        journal.Record(Day(4), edited, kv717::JournalEvent::Unsaved);
    }
    // The second day's file: between the Read and the Write.
    m_saved = m_files.filePath(QStringLiteral("lenina.cf8"));
    QFile file(m_saved);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Exactly the state that the later Write recorded, so that the Write shows no change against
    // this file. The file is closed before the index is given it.
    file.write(Bytes(State(renamed, {Zone3Type(QStringLiteral("Пожарный"))})));
    file.close();
    kv717::SiteIndex index;
    // Both calls give a value that tests false on success. The saved file is added last but dated
    // between the Read and the Write, so the history has to sort by time and not by the order of
    // adding.
    QVERIFY(!kv717::OpenFilled(index));
    QVERIFY(!index.AddSavedFile(m_saved, Day(2, 30)));
    // Entries come newest first: 0 is the pharmacy's edit, 1 the Write of the first site, 2 the
    // pharmacy's Read, 3 the Read at "пр. Мира, 12", 4 the first site's Read.
    const QList<kv717::JournalEntry> entries = kv717::Journal().Entries();
    QCOMPARE(entries.size(), 5);
    m_leninaWritten = entries.at(1).path;
    m_leninaRead = entries.at(4).path;
    // The newest, the pharmacy's edit, deleted by hand.
    QVERIFY(QFile::remove(entries.front().path));
}

// Qt Test runs search() once for each row here, with init before and cleanup after, so every row
// gets its sites made anew.
void WindowSitesTest::search_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QStringList>("found");
    const QString lenina = Shop + QStringLiteral("|ул. Ленина, 5|101");
    const QString mira = Shop + QStringLiteral("|пр. Мира, 12|202");
    const QString pharmacy = QStringLiteral("Аптека|ул. Садовая, 1|303");
    // The order follows name and then address, not the latest event: "пр. Мира" comes before "ул.
    // Ленина" although the latter was written two days later.
    QTest::newRow("all") << QString() << QStringList{pharmacy, mira, lenina};
    QTest::newRow("a word of the address") << QStringLiteral("ленин") << QStringList{lenina};
    // Case does not count, and the name comes from a later version: the first Read of this site
    // still had "Склад" for the zone.
    QTest::newRow("a zone's name, in capitals") << QStringLiteral("ХОЛЛ") << QStringList{lenina};
    // Each word may match a different field, in any order, and the beginning of a word is enough:
    // "торговый" is in the zone's name, "садов" in the address.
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
    QCOMPARE(Sites(sites).size(), 3);
    // As typed, one letter after another: the list follows once the typing stops.
    auto *search = Find<QLineEdit>(sites, "SitesSearch");
    // The empty row types nothing and so expects the full list to stay as it is.
    for (const QChar letter : words)
        search->insert(letter);
    QTRY_COMPARE(Sites(sites), found);
}

void WindowSitesTest::historyAndChanges()
{
    MakeSites();
    const auto window = StartWindow();
    kv717app::SitesWindow *sites = OpenSites(*window);
    // Columns 3 and 5 are the model and the mark. The pharmacy's newest entry is an unsaved edit,
    // while the other two sites end with a Write and a Read, so only the first row is marked.
    QCOMPARE(Rows(Find<QTreeWidget>(sites, "SitesList"), {3, 5}),
             (QStringList{QStringLiteral("KV717Q8|") + kv717::NotWrittenMark(), QStringLiteral("KV717Q8|"),
                          QStringLiteral("KV717Q8|")}));
    ChooseSite(sites, QStringLiteral("ул. Ленина, 5"));
    auto *history = Find<QTreeWidget>(sites, "SitesHistory");
    const QString day = Day(1).toString(QStringLiteral("dd.MM.yyyy"));
    // Newest first. A journal entry is shown by its file name alone, a saved file by its full
    // path; the empty last cell means the file is there.
    QCOMPARE(Rows(history, {1, 2, 3, 5}),
             (QStringList{QStringLiteral("записано|KV717Q8|журнал: %1|").arg(QFileInfo(m_leninaWritten).fileName()),
                          QStringLiteral("сохранено в файл|KV717Q8|%1|").arg(QDir::toNativeSeparators(m_saved)),
                          QStringLiteral("прочитано|KV717Q8|журнал: %1|").arg(QFileInfo(m_leninaRead).fileName())}));
    QVERIFY(history->topLevelItem(2)->text(0).startsWith(day));
    auto *changes = Find<QPlainTextEdit>(sites, "SitesChanges");
    // The newest is chosen first: the Write sent what was saved.
    QCOMPARE(changes->toPlainText(), QStringLiteral("С предыдущей версии ничего не изменилось."));
    const QString zone3 = QString::fromUtf8(Zone3);
    // The saved file against the Read before it. Only the zone's type and name were set, but the
    // event follows the type, so three lines are expected and not two.
    history->setCurrentItem(history->topLevelItem(1));
    const QStringList lines{QStringLiteral("Изменилось с предыдущей версии:"),
                            zone3 + QStringLiteral(": тип: Внутренний → Пожарный"),
                            zone3 + QStringLiteral(": событие: 132 - ВНУТРЕННЯЯ (код 21) → 110 - ПОЖАР (код 4)"),
                            zone3 + QStringLiteral(": название: Склад → Холл")};
    QCOMPARE(changes->toPlainText(), lines.join(QLatin1Char('\n')));
    history->setCurrentItem(history->topLevelItem(2));
    QCOMPARE(changes->toPlainText(), QStringLiteral("Первая версия прибора KV717Q8 этого объекта."));
    // Two chosen: from the earlier to the later, whichever was chosen first.
    history->clearSelection();
    // The later version is selected first on purpose: the text must still start from the time of
    // row 2, the Read.
    history->topLevelItem(0)->setSelected(true);
    history->topLevelItem(2)->setSelected(true);
    QVERIFY(changes->toPlainText().startsWith(QStringLiteral("Изменилось от %1").arg(history->topLevelItem(2)->text(0))));
    QVERIFY(changes->toPlainText().endsWith(zone3 + QStringLiteral(": название: Склад → Холл")));
    // Opening takes a single version, so two selected rows leave the button off.
    QVERIFY(!Find<QPushButton>(sites, "SitesOpen")->isEnabled());
}

void WindowSitesTest::entryDeletedByHand()
{
    MakeSites();
    MessageCatcher boxes;
    const auto window = StartWindow();
    kv717app::SitesWindow *sites = OpenSites(*window);
    // A missing journal file concerns one version only; the library as a whole has nothing to
    // report.
    QVERIFY(Find<QLabel>(sites, "SitesNote")->isHidden());
    ChooseSite(sites, QStringLiteral("ул. Садовая, 1"));
    auto *history = Find<QTreeWidget>(sites, "SitesHistory");
    // The version stays in the history although its file is gone, and only its last cell says so.
    // The Read below it still has its file.
    QCOMPARE(Rows(history, {1, 5}), (QStringList{QStringLiteral("не сохранено|нет файла"), QStringLiteral("прочитано|")}));
    QCOMPARE(Find<QPlainTextEdit>(sites, "SitesChanges")->toPlainText(),
             QStringLiteral("Файла этой или предыдущей версии нет: что изменилось, не показать."));
    // The newest version is the one chosen at first, and it is the one without a file, so nothing
    // that needs its contents may be offered.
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
    std::optional<kv717app::ComparisonView> shown;
    // Receives the comparison in place of a dialog, so the click returns and the test can look at
    // what would have been shown.
    kv717app::SetComparisonHook([&shown](const kv717app::ComparisonView &view) { shown = view; });
    QVERIFY(Click(Find<QPushButton>(sites, "SitesCompare")));
    QVERIFY(shown);
    QCOMPARE(shown->fileName, m_saved);
    // The window holds the freshly chosen model, with the zone still "Внутренний", so the change
    // runs from the window's settings to the file's.
    QVERIFY(kv717::ComparisonLines(shown->comparison)
                .contains(QString::fromUtf8(Zone3) + QStringLiteral(": тип: Внутренний → Пожарный")));

    // Return in the versions opens the one chosen; a journal entry as an unnamed copy.
    history->setCurrentItem(history->topLevelItem(2));
    history->setFocus();
    QTest::keyClick(history, Qt::Key_Return);
    QVERIFY(window->windowTitle().contains(QStringLiteral("(копия из журнала)")));
    // With no file name set, the window does not treat the journal's entry as its own file.
    QVERIFY(window->State().CurrentFileName.isEmpty());
    QCOMPARE(window->State().Card.ZoneName(3), QStringLiteral("Склад"));
    QCOMPARE(FileImage(m_leninaRead), ImageBytes(*window));

    // A file opens as itself.
    history->setCurrentItem(history->topLevelItem(1));
    // Unlike the journal copy, a saved file brings its name along.
    QVERIFY(Click(Find<QPushButton>(sites, "SitesOpen")));
    QCOMPARE(window->State().CurrentFileName, m_saved);
}

void WindowSitesTest::compareWithDevice()
{
    MakeSites();
    MessageCatcher boxes;
    QuestionCloser questions(boxes);
    FakePort port;
    const auto window = StartWindow();
    QVERIFY(ChooseModel(*window, Q8));
    window->SetCommPort(&port);
    // Shortened timings keep the exchange from holding the test up for as long as a real device
    // would.
    window->Exchange().setTimings(Shortened);
    // Kept to show at the end that comparing with the device left the window's settings alone.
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
    // The button stays off while the exchange runs. The request must already have gone out,
    // because the reply is delivered by hand below.
    QVERIFY(!compare->isEnabled());
    QVERIFY(!port.sent.isEmpty());
    // The card is left empty: the reply is built from the configuration image alone, and the
    // expected lines accordingly hold no change of the zone's name.
    kv717::ProgramState fire = State({}, {Zone3Type(QStringLiteral("Пожарный"))});
    const QByteArray reply =
        ReplyOf(Q8, QByteArray(reinterpret_cast<const char *>(fire.ConfigImage()), fire.ImageSize), Q8Kind, 3);
    port.deliver(reply);
    QTRY_VERIFY(!window->Exchange().isBusy());
    QVERIFY(compare->isEnabled());
    QVERIFY(shown);
    QCOMPARE(shown->source, kv717app::ComparisonView::Source::Device);
    QCOMPARE(shown->firstFile, m_leninaRead);
    QCOMPARE(kv717::ComparisonLines(shown->comparison),
             (QStringList{QString::fromUtf8(Zone3) + QStringLiteral(": тип: Внутренний → Пожарный"),
                          QString::fromUtf8(Zone3) + QStringLiteral(": событие: 132 - ВНУТРЕННЯЯ (код 21) → 110 - ПОЖАР (код 4)")}));
    // The window's own settings were not what was compared, and stay; what the device
    // holds is kept under the site of the version, where the installer is.
    QCOMPARE(ImageBytes(*window), before);
    QVERIFY(window->State().Card.Field(kv717::CardField::Name).isEmpty());
    QCOMPARE(kv717::Journal().Entries().front().objectName, Shop);

    // The menu's comparison takes the window's settings again.
    shown.reset();
    Find<QAction>(window.get(), "CompareDeviceItem")->trigger();
    port.deliver(reply);
    QTRY_VERIFY(!window->Exchange().isBusy());
    QVERIFY(shown);
    QVERIFY(shown->firstFile.isEmpty());
    QVERIFY(boxes.messages.empty());
}

void WindowSitesTest::damagedIndexIsMadeAgain()
{
    MakeSites();
    const QString file = kv717::SiteIndex::DefaultFile();
    QFile damaged(file);
    // Replaces the whole database with bytes that are no database. MakeSites has let go of its own
    // index by now, and the window has not yet started.
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(QByteArray(8192, 'x'));
    damaged.close();
    const auto window = StartWindow();
    kv717app::SitesWindow *sites = OpenSites(*window);
    const QLabel *note = Find<QLabel>(sites, "SitesNote");
    QVERIFY(!note->isHidden());
    QVERIFY(note->text().contains(QStringLiteral("повреждена")));
    // The damaged file is moved aside under a new name and not deleted, and the note has to name
    // it so that the user can find it.
    const QStringList aside = QFileInfo(file).dir().entryList({QStringLiteral("sites.sqlite.aside-*")});
    QCOMPARE(aside.size(), 1);
    QVERIFY(note->text().contains(aside.front()));
    // Made again from the journal: the sites are there, the saved file is not known any more.
    QCOMPARE(Sites(sites).size(), 3);
}

void WindowSitesTest::saveAsAddsAVersionAtOnce()
{
    const auto window = StartWindow();
    // Asked for before the save, so that the window's saves reach the index.
    window->KeepSiteIndex();
    MessageCatcher boxes;
    window->State().Card = Card(QStringLiteral("Склад"), QStringLiteral("ул. Заводская, 3"), QStringLiteral("404"));
    kv717app::SitesWindow *sites = OpenSites(*window);
    QVERIFY(Sites(sites).isEmpty());
    const QString path = m_files.filePath(QStringLiteral("zavod.cf8"));
    // Answers the save dialog with the path, so no real dialog opens.
    kv717app::SetFileDialogHook([&path](const kv717app::FileDialogRequest &) { return path; });
    Find<QAction>(window.get(), "N3")->trigger();
    QVERIFY(QFileInfo::exists(path));
    // Back in the library's window, the site is there.
    QEvent back(QEvent::WindowActivate);
    // Sent by hand, so the refresh does not depend on the window system really activating the
    // window. sendEvent delivers at once, and the list can be read on the next line.
    QApplication::sendEvent(sites, &back);
    QCOMPARE(Sites(sites), QStringList{QStringLiteral("Склад|ул. Заводская, 3|404")});

    // A second, separate index reads the database itself, proving that the version was stored and
    // not merely shown.
    kv717::SiteIndex index;
    QVERIFY(!index.Open());
    const QList<kv717::SiteSummary> found = index.Search(QStringLiteral("заводская"));
    QCOMPARE(found.size(), 1);
    const QList<kv717::SiteVersion> versions = index.History(found.front().id);
    QCOMPARE(versions.size(), 1);
    QCOMPARE(versions.front().event, kv717::SavedEvent());
    QCOMPARE(versions.front().place, path);
    // The settings went to a file but never to a device, so the site counts as not written.
    QVERIFY(found.front().notWritten);
    // Lets queued events run first, so a warning posted by the save would be caught before the
    // check.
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
    // The save itself succeeds and says so; trouble with the library must not turn it into a
    // failure.
    QCOMPARE(window->StatusText(), QStringLiteral("Файл сохранен"));
    // The warning may come only once the event loop runs, hence the retrying comparison.
    QTRY_COMPARE(boxes.messages.size(), size_t(1));
    QCOMPARE(boxes.messages.front().caption, QStringLiteral("Объекты"));
    QVERIFY(boxes.messages.front().text.startsWith(QStringLiteral("Библиотека объектов не обновлена")));

    // Saved again over different settings: the journal keeps the old file, neither says it again.
    window->State().Card = Card(QStringLiteral("Склад"), QStringLiteral("ул. Заводская, 3"), QStringLiteral("404"));
    // Saves over the same path without a dialog. The settings differ from those in the file, so
    // the old contents go to the journal as its single entry.
    Find<QAction>(window.get(), "N2")->trigger();
    QCOMPARE(kv717::Journal().Entries().size(), 1);
    // Gives a second warning time to appear; without the wait the count would still be one even if
    // another were on its way.
    QTest::qWait(50);
    QCOMPARE(boxes.messages.size(), size_t(1));
    QCOMPARE(FileImage(path), ImageBytes(*window));
}

// Supplies main with an application object for the widgets. The class is declared in a source
// file, so the moc output has to be included after it.
QTEST_MAIN(WindowSitesTest)
#include "tst_window_sites.moc"
