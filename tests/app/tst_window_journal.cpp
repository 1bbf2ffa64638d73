// "Файл" → "Журнал...": the entries, their filters and what can be done with each.

#include "WindowFixture.h"

#include "app/desktop/DesktopOpen.h"
#include "app/dialogs/CompareDialog.h"
#include "app/dialogs/JournalWindow.h"
#include "journal/Journal.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

using namespace fixture;
using JournalTable = kv717app::JournalTableModel;

namespace {


// Gives the default image of the model with one cell changed. Tests that record several entries
// pass different counts, so that the images can be told apart.
kv717::ProgramState Marked(const char *id, quint8 alarmTxCount)
{
    kv717::ProgramState state;
    kv717::LoadDefaultImage(state, QString::fromLatin1(id));
    // Set after the defaults are loaded, so that loading cannot overwrite the mark.
    state.Image(kv717::layout::AlarmTxCount) = alarmTxCount;
    return state;
}

/// A journal stamped by a clock that starts on a fixed day and steps a minute per entry.
kv717::Journal SteppedJournal(QDateTime start = QDateTime(QDate(2026, 12, 16), QTime(13, 0)))
{
    kv717::Journal journal;
    // The lambda owns its copy of the time, so it stays valid after this function returns. It
    // steps before it returns: with the default start of 13:00 the first entry is stamped 13:01,
    // the second 13:02.
    journal.setClock([time = start]() mutable {
        time = time.addSecs(60);
        return time;
    });
    return journal;
}

/// Opens the journal window from the menu.
kv717app::JournalWindow *OpenJournalWindow(TForm1 &window)
{
    // trigger() comes back with the journal window still open, so the window can be looked up
    // afterwards and used while the main window stays reachable.
    Find<QAction>(&window, "JournalItem")->trigger();
    return Find<kv717app::JournalWindow>(&window, "JournalWindow");
}

/// The shown rows, each as "time|model|event|object|source".
QStringList Rows(const kv717app::JournalWindow *journal)
{
    // Taken from the view, so the rows are the ones left by the current filters, in the order
    // shown.
    const QAbstractItemModel *model = Find<QTableView>(journal, "JournalTable")->model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The row counts from the top of the filtered list, where 0 is the newest entry.
void SelectRow(kv717app::JournalWindow *journal, int row)
{
    Find<QTableView>(journal, "JournalTable")->selectRow(row);
}

bool Press(kv717app::JournalWindow *journal, const char *button)
{
    return Click(Find<QPushButton>(journal, QString::fromLatin1(button)));
}

} // namespace

class WindowJournalTest : public QObject {
    Q_OBJECT
private slots:
    void init();

    // Qt Test pairs this slot with eventsInWords by its _data suffix and runs that test once per
    // row added here.
    void eventsInWords_data();
    void eventsInWords();
    void listsNewestFirstAndFilters();
    void openShowsAnUnnamedCopy();
    void compareAndShowInFolder();
    void entryWhoseFileHasGone();
    void folderThatCannotBeRead();
    void fullJournal();
};

// Runs before every test and every data row. The journal path may hold a plain file, left by
// folderThatCannotBeRead, or a folder: QFile::remove deals with the first and fails on the second,
// which removeRecursively then deletes.
void WindowJournalTest::init()
{
    const QString journal = kv717::Journal::DefaultFolder();
    QFile::remove(journal);
    QDir(journal).removeRecursively();
}

void WindowJournalTest::eventsInWords_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("shown");
    QTest::newRow("read") << "read" << "прочитано";
    QTest::newRow("written") << "written" << "записано";
    QTest::newRow("replaced") << "replaced" << "заменено в приборе";
    QTest::newRow("overwritten") << "overwritten" << "перезаписан файл";
    QTest::newRow("unsaved") << "unsaved" << "не сохранено";
    // An event word the table does not know is shown as it stands instead of being dropped or left
    // blank.
    QTest::newRow("unknown") << "later" << "later";
}

// Exercises the table model alone, with a hand-made entry and no window, journal or file on disk.
void WindowJournalTest::eventsInWords()
{
    QFETCH(QString, event);
    QFETCH(QString, shown);
    kv717::JournalEntry entry;
    // The 120 ms are there to be dropped: the time cell ends at whole seconds.
    entry.time = QDateTime(QDate(2026, 12, 16), QTime(13, 5, 7, 120));
    entry.model = QStringLiteral("KV717ZH8");
    entry.event = event;
    entry.path = QStringLiteral("/journal/entry.cf8");
    entry.source = QStringLiteral("/dev/ttyUSB0, версия 3");
    JournalTable table;
    table.SetEntries({entry});
    QCOMPARE(table.rowCount(), 1);
    const auto cell = [&table](int column) { return table.index(0, column).data().toString(); };
    QCOMPARE(cell(JournalTable::TimeColumn), QStringLiteral("16.12.2026 13:05:07"));
    QCOMPARE(cell(JournalTable::ModelColumn), entry.model);
    QCOMPARE(cell(JournalTable::EventColumn), shown);
    QCOMPARE(cell(JournalTable::SourceColumn), entry.source);
    // The path has no column of its own; it is read through PathRole on an index of the row.
    QCOMPARE(table.index(0, JournalTable::SourceColumn).data(JournalTable::PathRole).toString(), entry.path);
}

void WindowJournalTest::listsNewestFirstAndFilters()
{
    kv717::Journal journal = SteppedJournal();
    // RecordState returns an empty optional on success, so each of these comparisons also proves
    // that the entry was written.
    QCOMPARE(journal.RecordState(Marked("KV717ZH8", 3), kv717::JournalEvent::Read), std::nullopt);
    kv717::ProgramState carded = Marked("KV717ZC8", 4);
    // This card name is what appears in the object column. The two entries recorded without one
    // have an empty cell there, and none of the three has a source, hence the "||" and the
    // trailing bar in the expected rows.
    carded.Card.SetField(kv717::CardField::Name, QStringLiteral("Склад «Восток»"));
    QCOMPARE(journal.RecordState(carded, kv717::JournalEvent::Written), std::nullopt);
    QCOMPARE(journal.RecordState(Marked("KV717ZH8", 5), kv717::JournalEvent::Unsaved), std::nullopt);
    auto window = StartWindow();
    kv717app::JournalWindow *shown = OpenJournalWindow(*window);
    QVERIFY(shown->isVisible());
    QCOMPARE(Rows(shown), (QStringList{QStringLiteral("16.12.2026 13:03:00|KV717ZH8|не сохранено||"),
                                       QStringLiteral("16.12.2026 13:02:00|KV717ZC8|записано|Склад «Восток»|"),
                                       QStringLiteral("16.12.2026 13:01:00|KV717ZH8|прочитано||")}));

    // The filters add up: ZH8 leaves the 13:03 and 13:01 entries, and "прочитано" then leaves
    // 13:01 alone. Switching the model to Q8 with the event filter still set leaves nothing.
    QVERIFY(Choose(Find<QComboBox>(shown, "JournalModelChoice"), QStringLiteral("KV717ZH8")));
    QCOMPARE(Rows(shown).size(), 2);
    QVERIFY(Choose(Find<QComboBox>(shown, "JournalEventChoice"), QStringLiteral("прочитано")));
    QCOMPARE(Rows(shown), QStringList{QStringLiteral("16.12.2026 13:01:00|KV717ZH8|прочитано||")});
    QVERIFY(Choose(Find<QComboBox>(shown, "JournalModelChoice"), QStringLiteral("KV717Q8")));
    QVERIFY(Rows(shown).isEmpty());
    // Nothing to act on.
    QVERIFY(!Find<QPushButton>(shown, "JournalOpen")->isEnabled());
    QVERIFY(!Find<QPushButton>(shown, "JournalCompare")->isEnabled());

    // Picked again, the window lists what was recorded meanwhile.
    QCOMPARE(journal.RecordState(Marked("KV717Q8", 6), kv717::JournalEvent::Read), std::nullopt);
    // The same pointer means the window is reused. Its filters, Q8 and "прочитано", stay in force,
    // so the new 13:04 entry is listed and the three older ones remain hidden.
    QCOMPARE(OpenJournalWindow(*window), shown);
    QCOMPARE(Rows(shown), QStringList{QStringLiteral("16.12.2026 13:04:00|KV717Q8|прочитано||")});
}

void WindowJournalTest::openShowsAnUnnamedCopy()
{
    kv717::Journal journal = SteppedJournal();
    QCOMPARE(journal.RecordState(Marked("KV717ZH8", 3), kv717::JournalEvent::Read), std::nullopt);
    QCOMPARE(journal.RecordState(Marked("KV717Q8", 4), kv717::JournalEvent::Written), std::nullopt);
    // Newest first, matching the table: index 0 is the Q8 entry recorded last, index 1 the ZH8
    // one.
    const QList<kv717::JournalEntry> entries = journal.Entries();
    auto window = StartWindow();
    kv717app::JournalWindow *shown = OpenJournalWindow(*window);

    SelectRow(shown, 1);
    QVERIFY(Press(shown, "JournalOpen"));
    QCOMPARE(ImageBytes(*window), FileImage(entries[1].path));
    QCOMPARE(window->State().CurrentDevice, QStringLiteral("KV717ZH8"));
    // The entry does not become the current file; its name appears in the title alone, marked as a
    // copy.
    QVERIFY(window->State().CurrentFileName.isEmpty());
    QCOMPARE(window->windowTitle(),
             Title + QStringLiteral(" : %1 (копия из журнала)").arg(QFileInfo(entries[1].path).fileName()));

    // A double click opens as well.
    auto *table = Find<QTableView>(shown, "JournalTable");
    // visualRect gives viewport coordinates, so the mouse events below go to the viewport and not
    // to the table itself.
    const QRect first = table->visualRect(table->model()->index(0, 0));
    // Row 1 was selected for the button, so a plain click moves to row 0 before the double click
    // opens it.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(window->State().CurrentDevice, QStringLiteral("KV717Q8"));
    QCOMPARE(ImageBytes(*window), FileImage(entries[0].path));
}

// Hooks stand in for the comparison dialog and the desktop, recording what each would have been
// given.
void WindowJournalTest::compareAndShowInFolder()
{
    kv717::Journal journal = SteppedJournal();
    QCOMPARE(journal.RecordState(Marked("KV717ZC8", 3), kv717::JournalEvent::Read), std::nullopt);
    const QString entry = journal.Entries().front().path;
    auto window = StartWindow();
    const QByteArray before = ImageBytes(*window);
    std::vector<kv717app::ComparisonView> compared;
    kv717app::SetComparisonHook([&compared](const kv717app::ComparisonView &view) { compared.push_back(view); });
    QStringList desktop;
    kv717app::SetDesktopOpenHook([&desktop](const QString &fileName) {
        desktop << fileName;
        return QString();
    });
    kv717app::JournalWindow *shown = OpenJournalWindow(*window);

    // No row is selected by the test, so both buttons have to work on the row the window picks by
    // itself when it opens.
    QVERIFY(Press(shown, "JournalCompare"));
    QVERIFY(Press(shown, "JournalShow"));
    // The hooks are set through free functions and hold references to compared and desktop, which
    // are locals. They are reset ahead of the comparisons below, since a failing one returns from
    // the test at once.
    kv717app::SetComparisonHook({});
    kv717app::SetDesktopOpenHook({});

    QCOMPARE(compared.size(), std::size_t(1));
    QCOMPARE(compared[0].fileName, entry);
    QVERIFY(!compared[0].comparison.differences.isEmpty());
    // Comparing must leave the window's own image and title as they were.
    QCOMPARE(ImageBytes(*window), before);
    QCOMPARE(window->windowTitle(), Title);
    // The desktop is handed the folder that holds the entry, not the entry's file.
    QCOMPARE(desktop, QStringList{QFileInfo(entry).absolutePath()});
}

void WindowJournalTest::entryWhoseFileHasGone()
{
    kv717::Journal journal = SteppedJournal();
    QCOMPARE(journal.RecordState(Marked("KV717Q8", 3), kv717::JournalEvent::Read), std::nullopt);
    const QString entry = journal.Entries().front().path;
    auto window = StartWindow();
    const QByteArray before = ImageBytes(*window);
    kv717app::JournalWindow *shown = OpenJournalWindow(*window);
    // Removed after the window has listed it, so the row is still there to be opened.
    QVERIFY(QFile::remove(entry));
    MessageCatcher boxes;

    QVERIFY(Press(shown, "JournalOpen"));
    // One message, naming the missing file, and the window keeps its image and title. The count is
    // checked before messages[0] is read.
    QCOMPARE(boxes.messages.size(), std::size_t(1));
    QVERIFY2(boxes.messages[0].text.contains(QDir::toNativeSeparators(entry)), qPrintable(boxes.messages[0].text));
    QCOMPARE(ImageBytes(*window), before);
    QCOMPARE(window->windowTitle(), Title);
}

// A plain file is put where the journal folder should be, so the path exists but cannot be listed
// as a folder.
void WindowJournalTest::folderThatCannotBeRead()
{
    const QString folder = kv717::Journal::DefaultFolder();
    // Opening a file for writing creates the file but not the directories above it, so the parent
    // has to exist first.
    QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto window = StartWindow();
    kv717app::JournalWindow *shown = OpenJournalWindow(*window);
    auto *note = Find<QLabel>(shown, "JournalNote");
    // The reason is shown inside the journal window, above an empty table, and names the folder.
    QVERIFY(note->isVisible());
    QVERIFY2(note->text().contains(QDir::toNativeSeparators(folder)), qPrintable(note->text()));
    QVERIFY(Rows(shown).isEmpty());
}

void WindowJournalTest::fullJournal()
{
    // Entries only by name and header: the list reads names, opening reads the file.
    const QDir folder(kv717::Journal::DefaultFolder());
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    // Built once and written to every file, including those named ZH8. The model shown in the list
    // comes from the name, so the mismatch does not matter here.
    const QByteArray bytes = kv717::ConfigFileBytes(Marked("KV717ZC8", 3));
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    // One second per entry keeps the names unique. For i = 0 the name is "2026-01-01 00-00-00.000
    // KV717ZH8 unsaved.cf8", for i = 1 "2026-01-01 00-00-01.000 KV717ZC8 read.cf8".
    for (int i = 0; i < kv717::Journal::Kept; ++i) {
        const QString name = start.addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH-mm-ss.zzz"))
                             + (i % 2 ? QStringLiteral(" KV717ZC8 read.cf8") : QStringLiteral(" KV717ZH8 unsaved.cf8"));
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    auto window = StartWindow();
    QElapsedTimer shownIn;
    shownIn.start();
    kv717app::JournalWindow *shown = OpenJournalWindow(*window);
    // Lets the pending paint events run, so that the time logged next covers drawing as well as
    // listing. It is logged and not checked against a limit.
    QApplication::processEvents();
    qInfo() << "1000 entries listed and shown in" << shownIn.elapsed() << "ms";
    const QStringList rows = Rows(shown);
    QCOMPARE(rows.size(), kv717::Journal::Kept);
    // The last file made, i = Kept - 1, has the latest time and so must come first.
    QVERIFY2(rows.front().startsWith(start.addSecs(kv717::Journal::Kept - 1).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))),
             qPrintable(rows.front()));
    QVERIFY(Choose(Find<QComboBox>(shown, "JournalEventChoice"), QStringLiteral("не сохранено")));
    // Even values of i were named "unsaved", which is exactly half of the entries as long as Kept
    // is even.
    QCOMPARE(Rows(shown).size(), kv717::Journal::Kept / 2);
}

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(WindowJournalTest)
#include "tst_window_journal.moc"
