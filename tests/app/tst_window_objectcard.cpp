// The object card in the window: the "Объект" page with its fields and zone table, the
// zones' names as the loop rows' tool tips, and the card through model choice, Open and Read.

#include "WindowFixture.h"

#include "ExchangeTestData.h"
#include "FakePort.h"

#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/MessageBox.h"
#include "app/pages/ObjectPage.h"
#include "documents/ConfigFile.h"
#include "journal/Journal.h"
#include "model/EventCatalogue.h"
#include "model/ImageLayout.h"
#include "model/ImageSettings.h"
#include "model/Zones.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

using namespace fixture;
using namespace kv717::test;
using Column = kv717app::ZoneTableModel::Column;

namespace {


/// Cancels every question, so that no modal box can hold a test.
class Questions {
public:
    // Registers a program-wide hook that captures this, so the object must stay at its address for
    // as long as the hook is set. That is why copying is deleted, and why the destructor takes the
    // hook away.
    Questions()
    {
        kv717app::SetQuestionHook([this](const kv717::UserMessage &message, const QStringList &buttons) {
            asked.push_back(message);
            // The answer is an index into buttons, and the last one is chosen: with three buttons
            // the hook returns 2. A test that needs another answer has to set its own hook over
            // this one.
            return int(buttons.size()) - 1;
        });
    }
    // Sets an empty hook; whatever was set before this object is not restored. Without this, a
    // question in a later test would call into a destroyed object.
    ~Questions() { kv717app::SetQuestionHook({}); }
    Questions(const Questions &) = delete;
    Questions &operator=(const Questions &) = delete;

    // Questions in the order they were put, without their buttons. It stops growing once a test
    // sets its own question hook.
    std::vector<kv717::UserMessage> asked;
};

// Names zones 3 and 19 on purpose. Zone 3 has a row on both KV717ZH8 and KV717ZC8, while zone 19
// has one on KV717ZC8 but none on KV717ZH8, so the same card serves as a fitting one and as one
// with a name too many.
kv717::ObjectCard SampleCard()
{
    kv717::ObjectCard card;
    card.SetField(kv717::CardField::Name, QStringLiteral("Магазин «Ромашка»"));
    card.SetField(kv717::CardField::Notes, QStringLiteral("Ключ у соседа\nСобака"));
    card.SetZoneName(3, QStringLiteral("Коридор"));
    card.SetZoneName(19, QStringLiteral("Окно кухни"));
    return card;
}

/// A control of the "Объект" page, which is made when the user first turns to it.
template <class T>
T *OnObjectPage(const TForm1 &window, const QString &name)
{
    // Turning to the page has to come before the lookup, because the controls do not exist until
    // then. As a side effect, each call leaves the window on this page.
    Find<QTabWidget>(&window, "PageMain")->setCurrentWidget(Find<QWidget>(&window, "PageObject"));
    return Find<T>(&window, name);
}

// Goes through OnObjectPage, so even a call whose result is dropped makes the page and brings it
// to the front.
QTableView *ZoneTable(const TForm1 &window) { return OnObjectPage<QTableView>(window, QStringLiteral("ZoneTable")); }

// Reads through the table's model, as the view does. Row counts from 0, so zone 3 of an eight-loop
// panel is row 2. A role with no data comes back as an empty string, the same as an empty text.
QString Cell(const TForm1 &window, int row, int column, int role = Qt::DisplayRole)
{
    const QAbstractItemModel *zones = ZoneTable(window)->model();
    return zones->data(zones->index(row, column), role).toString();
}

/// The row of a zone in the zone table; -1 when it has none.
int RowOfZone(const TForm1 &window, int zone)
{
    const QAbstractItemModel *zones = ZoneTable(window)->model();
    for (int row = 0; row < zones->rowCount(); ++row) {
        // The cell holds two-digit text, and toInt reads it as decimal: "03" gives 3 and "19"
        // gives 19.
        if (Cell(window, row, Column::ZoneColumn).toInt() == zone)
            return row;
    }
    // Callers that may ask for a zone the model lacks have to check for this before they build an
    // index from it.
    return -1;
}

// Looks at the title the user sees, not at the state behind it, so the checks also fail when a
// change is noticed but the title is not refreshed.
bool MarkedUnsaved(const TForm1 &window) { return window.windowTitle().endsWith(QLatin1Char('*')); }

} // namespace

// Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row
// declared there. Every test builds its own window, so no card or image passes from one to the
// next.
class WindowObjectCardTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function, and again before each data row.
    void init();

    void zoneTableOfEveryModel_data();
    void zoneTableOfEveryModel();
    void zoneTableFollowsLoopEdits();
    void editsChangeCardAndMarkUnsaved_data();
    void editsChangeCardAndMarkUnsaved();
    void namesTheCardCannotHoldAreRefused_data();
    void namesTheCardCannotHoldAreRefused();
    void fieldTextsFitTheirField_data();
    void fieldTextsFitTheirField();
    void loopRowsNameTheirZone_data();
    void loopRowsNameTheirZone();
    void namesBeyondTheModelAreKept();
    void modelChoiceStartsAnEmptyCard();
    void openTakesTheFilesCard();
    void openWarnsOfADamagedCard();
    void readKeepsTheCard_data();
    void readKeepsTheCard();
    void tabGoesDownThePage();
    void largerWindowGivesThePageRoom();
    void returnMovesDownTheNames();
};

void WindowObjectCardTest::init()
{
    const QString journal = kv717::Journal::DefaultFolder();
    // Journal entries live on disk and would outlast a window. Starting from an empty folder lets
    // modelChoiceStartsAnEmptyCard expect exactly one entry.
    QDir(journal).removeRecursively();
}

void WindowObjectCardTest::zoneTableOfEveryModel_data()
{
    QTest::addColumn<QString>("model");
    // Rows come from the catalogue itself, so a model added there is tested without a change here.
    for (const kv717::DeviceModel &model : kv717::DeviceCatalogue())
        QTest::newRow(model.id) << model.Id();
}

void WindowObjectCardTest::zoneTableOfEveryModel()
{
    QFETCH(QString, model);
    auto window = StartWindow({{QStringLiteral("devicetype"), model}});
    const kv717::DeviceModel &row = *window->State().Model();
    // The table must show exactly these zones in this order: below, row i is compared with
    // zones.at(i).
    const QList<kv717::Zone> zones = kv717::ZonesOf(row);
    QCOMPARE(ZoneTable(*window)->model()->rowCount(), zones.size());

    // Type and event read as every reader of settings reads them; a transmitter's image has none.
    QHash<QString, QString> types;
    // The maps are keyed by the setting's place text, which is the same text as Zone::place. That
    // is what ties a line of the settings description to a row of the table.
    QHash<QString, QString> events;
    QHash<QString, quint8> codes;
    for (const kv717::Setting &setting : kv717::DescribeImage(row, window->State().ConfigImage())) {
        if (setting.name == QStringLiteral("тип"))
            types.insert(setting.place, setting.value);
        if (setting.name == QStringLiteral("событие")) {
            events.insert(setting.place, setting.value);
            // Keeps the raw image byte the event was read from, because the cell is checked
            // against DeviceEventText of the code, while the tool tip is checked against the
            // described value.
            codes.insert(setting.place, window->State().ConfigImage()[setting.offsets.front()]);
        }
    }
    for (int i = 0; i < zones.size(); ++i) {
        const kv717::Zone &zone = zones.at(i);
        // Width 2, base 10, filled with '0': zone 3 is expected as "03", zone 19 as "19".
        QCOMPARE(Cell(*window, i, Column::ZoneColumn), QStringLiteral("%1").arg(zone.number, 2, 10, QLatin1Char('0')));
        QCOMPARE(Cell(*window, i, Column::ZoneColumn, Qt::ToolTipRole), zone.place);
        // Only the ending is checked, since the text may begin with something before the loop: for
        // loop 3 it has to end in "ШС3".
        QVERIFY(Cell(*window, i, Column::LoopColumn).endsWith(QStringLiteral("ШС%1").arg(zone.loop)));
        // value() gives an empty string for a place that has no type, so the same line also checks
        // that a transmitter's cells are blank.
        QCOMPARE(Cell(*window, i, Column::TypeColumn), types.value(zone.place));
        if (events.contains(zone.place)) {
            // As the device speaks it; the tool tip as show prints it.
            QCOMPARE(Cell(*window, i, Column::EventColumn), kv717::DeviceEventText(codes.value(zone.place)));
            QCOMPARE(Cell(*window, i, Column::EventColumn, Qt::ToolTipRole), events.value(zone.place));
        } else {
            QCOMPARE(Cell(*window, i, Column::EventColumn), QString());
        }
        QCOMPARE(Cell(*window, i, Column::NameColumn), QString());
    }
    // Guards the maps themselves: if the name "тип" were no longer found in the description, the
    // comparisons above would pass on empty strings for a panel too. Here an empty map is accepted
    // for a transmitter only.
    QCOMPARE(types.isEmpty(), row.family == kv717::Family::Transmitter);
    // Works in both directions: the two columns are hidden when no zone has a type, and shown
    // otherwise.
    for (int column : {Column::TypeColumn, Column::EventColumn})
        QCOMPARE(ZoneTable(*window)->isColumnHidden(column), types.isEmpty());
}

void WindowObjectCardTest::zoneTableFollowsLoopEdits()
{
    auto window = StartWindow({{QStringLiteral("devicetype"), ZC8}});
    // The factory settings, as the device's own tools print them.
    QCOMPARE(Cell(*window, 0, Column::TypeColumn), QStringLiteral("Дверной"));
    QCOMPARE(Cell(*window, 0, Column::EventColumn), QStringLiteral("ВХОД/ВЫХОД (код 23)"));

    // Only the type box is touched, yet the event cell must change as well, because choosing a
    // type also sets the loop's event in the image.
    QVERIFY(Choose(Find<QComboBox>(window.get(), "FShlfType", 3), QStringLiteral("Пожарный")));
    QCOMPARE(Cell(*window, RowOfZone(*window, 3), Column::TypeColumn), QStringLiteral("Пожарный"));
    QCOMPARE(Cell(*window, RowOfZone(*window, 3), Column::EventColumn), QStringLiteral("ПОЖАР (код 4)"));

    // A zone expander's loop: expander 2, loop 3 is zone 19.
    QVERIFY(Click(Find<QCheckBox>(window.get(), "ZoneExpBox", 2)));
    // The expander is ticked first and selected second. From here the loop boxes edit expander 2,
    // so box 3 stands for zone 2 × 8 + 3 = 19 and no longer for zone 3.
    QVERIFY(Click(Find<QRadioButton>(window.get(), "SwExpZone", 2)));
    auto *event = Find<QComboBox>(window.get(), "ShlfEvent", 3);
    QVERIFY(Choose(Find<QComboBox>(window.get(), "FShlfType", 3), QStringLiteral("Охранный")));
    // The event is picked after the type, since the type choice may change it. Taking the item
    // after the current one makes sure the value really changes, whatever the type has set.
    QVERIFY(Choose(event, event->itemText(event->currentIndex() + 1)));
    const int row = RowOfZone(*window, 19);
    QCOMPARE(Cell(*window, row, Column::TypeColumn), QStringLiteral("Охранный"));
    // The box text is only the beginning of the tool tip, which may go on after it.
    QVERIFY(Cell(*window, row, Column::EventColumn, Qt::ToolTipRole).startsWith(event->currentText()));
    // The panel's loop 3 is left as it was.
    QCOMPARE(Cell(*window, RowOfZone(*window, 3), Column::TypeColumn), QStringLiteral("Пожарный"));
}

void WindowObjectCardTest::editsChangeCardAndMarkUnsaved_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<kv717::ObjectCard>("expected");
    // Builds the expected card from an empty one plus a single edit. As whole cards are compared,
    // each row also proves that the edit reached no other field or zone.
    const auto with = [](auto edit) {
        kv717::ObjectCard card;
        edit(card);
        return card;
    };
    QTest::newRow("name") << "CardName" << "Склад №2" << with([](kv717::ObjectCard &card) {
        card.SetField(kv717::CardField::Name, QStringLiteral("Склад №2"));
    });
    QTest::newRow("phone") << "CardPhone" << "+7 900 000-00-00" << with([](kv717::ObjectCard &card) {
        card.SetField(kv717::CardField::Phone, QStringLiteral("+7 900 000-00-00"));
    });
    QTest::newRow("installer") << "CardInstaller" << "Петров" << with([](kv717::ObjectCard &card) {
        card.SetField(kv717::CardField::Installer, QStringLiteral("Петров"));
    });
    QTest::newRow("zone 19's name") << "ZoneNameEditor" << "Окно кухни: левое" << with([](kv717::ObjectCard &card) {
        card.SetZoneName(19, QStringLiteral("Окно кухни: левое"));
    });
}

void WindowObjectCardTest::editsChangeCardAndMarkUnsaved()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(kv717::ObjectCard, expected);
    auto window = StartWindow({{QStringLiteral("devicetype"), ZC8}});
    window->show();
    Find<QTabWidget>(window.get(), "PageMain")->setCurrentIndex(4);
    QVERIFY(!MarkedUnsaved(*window));
    // The card is kept apart from the device's settings: after the edit the image has to be byte
    // for byte the same.
    const QByteArray image = ImageBytes(*window);

    if (control == QStringLiteral("ZoneNameEditor")) {
        QTableView *table = ZoneTable(*window);
        // The cell editor exists only while a cell is being edited, so it has to be opened before
        // the lookup by name below can find it.
        table->edit(table->model()->index(RowOfZone(*window, 19), Column::NameColumn));
    }
    auto *line = OnObjectPage<QLineEdit>(*window, control);
    line->setFocus();
    // Typed: the text goes through the line's own checks (keyClicks takes only Latin-1).
    line->insert(typed);
    // Return finishes the edit. For the zone name it also makes the table commit and close its
    // editor.
    QTest::keyClick(line, Qt::Key_Return);

    // The table takes its editor's text from the event loop.
    QTRY_COMPARE(window->State().Card, expected);
    QVERIFY(MarkedUnsaved(*window));
    QCOMPARE(ImageBytes(*window), image);
    if (!expected.zoneNames.isEmpty())
        QCOMPARE(Cell(*window, RowOfZone(*window, 19), Column::NameColumn), typed);

    // Back as it was: nothing is unsaved any more.
    if (control == QStringLiteral("ZoneNameEditor")) {
        QTableView *table = ZoneTable(*window);
        // An empty name removes the zone's entry instead of storing an empty string; otherwise the
        // card would not equal a fresh ObjectCard below.
        QVERIFY(table->model()->setData(table->model()->index(RowOfZone(*window, 19), Column::NameColumn), QString()));
    } else {
        line->clear();
    }
    QCOMPARE(window->State().Card, kv717::ObjectCard());
    // The mark depends on comparing with the settled state, not on whether an edit ever took
    // place: typing and then undoing by hand leaves the title clean.
    QVERIFY(!MarkedUnsaved(*window));
}

void WindowObjectCardTest::namesTheCardCannotHoldAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("line break") << "Окно\nкухни";
    QTest::newRow("tab") << "Окно\tкухни";
    // One character over the limit is refused; the test itself ends by checking that a name of
    // exactly ZoneNameMaxLength is taken.
    QTest::newRow("too long") << QString(kv717::ZoneNameMaxLength + 1, QLatin1Char('x'));
}

void WindowObjectCardTest::namesTheCardCannotHoldAreRefused()
{
    QFETCH(QString, name);
    auto window = StartWindow({{QStringLiteral("devicetype"), ZH8}});
    QAbstractItemModel *zones = ZoneTable(*window)->model();
    // A refused name returns false and leaves no trace: neither the card nor the title changes.
    // The name is not cut or repaired here, unlike the text of the card's fields.
    QVERIFY(!zones->setData(zones->index(2, Column::NameColumn), name));
    QCOMPARE(window->State().Card, kv717::ObjectCard());
    QVERIFY(!MarkedUnsaved(*window));
    // Only the name is edited.
    QVERIFY(!zones->setData(zones->index(2, Column::TypeColumn), QStringLiteral("Пожарный")));
    // The same cell takes a good name afterwards, so the refusals above were due to the text and
    // not to the row.
    QVERIFY(zones->setData(zones->index(2, Column::NameColumn), QString(kv717::ZoneNameMaxLength, QLatin1Char('x'))));
}

void WindowObjectCardTest::fieldTextsFitTheirField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<bool>("lineBreaks");
    QTest::addColumn<QString>("fitted");
    QTest::newRow("plain") << "ул. Ленина, 5" << 120 << false << "ул. Ленина, 5";
    QTest::newRow("line break in a line") << "ул. Ленина,\n5" << 120 << false << "ул. Ленина, 5";
    // Tabs and carriage returns turn into spaces even where line breaks are allowed; only '\n' is
    // kept there.
    QTest::newRow("tab and carriage return") << "a\tb\rc" << 120 << true << "a b c";
    QTest::newRow("line break in the notes") << "Ключ у соседа\nСобака" << 2000 << true << "Ключ у соседа\nСобака";
    // Seven letters against a limit of 4 leave the first four, "Кори".
    QTest::newRow("cut at the limit") << "Коридор" << 4 << false << "Кори";
    QTest::newRow("empty") << "" << 4 << false << "";
}

void WindowObjectCardTest::fieldTextsFitTheirField()
{
    QFETCH(QString, text);
    QFETCH(int, maxLength);
    QFETCH(bool, lineBreaks);
    QFETCH(QString, fitted);
    // First the function alone with the row's own limit. The fields below apply the card's limits
    // instead, so maxLength plays no part there.
    QCOMPARE(kv717app::FitCardText(text, maxLength, lineBreaks), fitted);

    // What a field then holds is what the card takes.
    auto window = StartWindow();
    if (lineBreaks) {
        auto *notes = OnObjectPage<QPlainTextEdit>(*window, QStringLiteral("CardNotes"));
        // The row's text plus a full limit's worth of 'x' is too long by exactly the length of the
        // text, so the box has to cut it, and what remains must be exactly the limit.
        notes->setPlainText(text + QString(kv717::CardFieldMaxLength(kv717::CardField::Notes), QLatin1Char('x')));
        QCOMPARE(notes->toPlainText().size(), kv717::CardFieldMaxLength(kv717::CardField::Notes));
        // CardFieldProblem gives something only when the text is not acceptable, so the negation
        // means the card may hold it.
        QVERIFY(!kv717::CardFieldProblem(kv717::CardField::Notes, window->State().Card.Field(kv717::CardField::Notes)));
        QCOMPARE(window->State().Card.Field(kv717::CardField::Notes), notes->toPlainText());
    } else {
        auto *address = OnObjectPage<QLineEdit>(*window, QStringLiteral("CardAddress"));
        address->setFocus();
        // insert() passes through the line's own checks as typing does. A text with '\n' thus
        // arrives as FitCardText leaves it for a single line.
        address->insert(text);
        QVERIFY(!kv717::CardFieldProblem(kv717::CardField::Address, window->State().Card.Field(kv717::CardField::Address)));
        QCOMPARE(window->State().Card.Field(kv717::CardField::Address),
                 kv717app::FitCardText(text, kv717::CardFieldMaxLength(kv717::CardField::Address), false));
    }
}

void WindowObjectCardTest::loopRowsNameTheirZone_data()
{
    QTest::addColumn<QString>("model");
    // 0 is the panel itself, a higher number is the expander whose loops the rows show.
    QTest::addColumn<int>("view");
    // The number in the names of the loop boxes, which is not always the loop's number, as the Q2
    // rows show.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::newRow("ZC8 panel, loop 3") << ZC8 << 0 << 3 << "Коридор";
    QTest::newRow("ZC8 panel, loop 4 unnamed") << ZC8 << 0 << 4 << "";
    QTest::newRow("ZC8 expander 2, loop 3 (zone 19)") << ZC8 << 2 << 3 << "Окно кухни";
    QTest::newRow("ZC8 expander 1, loop 3 (zone 11) unnamed") << ZC8 << 1 << 3 << "";
    QTest::newRow("ZH8 loop 3") << ZH8 << 0 << 3 << "Коридор";
    // The pair shows its loops 1 and 2 in the rows of loops 7 and 8.
    QTest::newRow("Q2 loop 1") << Q2 << 0 << 7 << "Дверь";
    QTest::newRow("Q2 loop 2 unnamed") << Q2 << 0 << 8 << "";
}

void WindowObjectCardTest::loopRowsNameTheirZone()
{
    QFETCH(QString, model);
    QFETCH(int, view);
    QFETCH(int, row);
    QFETCH(QString, name);
    auto window = StartWindow({{QStringLiteral("devicetype"), model}});
    QAbstractItemModel *zones = ZoneTable(*window)->model();
    // Named on the page, as the user names them.
    kv717::ObjectCard card = SampleCard();
    // The sample card has no name for zone 1, the one zone that the Q2 row expects to see named.
    if (model == Q2)
        card.SetZoneName(1, QStringLiteral("Дверь"));
    for (const auto &[zone, zoneName] : card.zoneNames.asKeyValueRange()) {
        // Names for zones this model lacks are passed over, such as zone 19 on KV717ZH8. On
        // KV717ZC8 zone 19 has its row even before expander 2 is ticked, so naming can come before
        // the clicks below.
        const int at = RowOfZone(*window, zone);
        if (at >= 0)
            QVERIFY(zones->setData(zones->index(at, Column::NameColumn), zoneName));
    }
    // Switching the view after naming checks that the tool tips are worked out anew for the loops
    // now shown.
    if (view > 0) {
        QVERIFY(Click(Find<QCheckBox>(window.get(), "ZoneExpBox", view)));
        QVERIFY(Click(Find<QRadioButton>(window.get(), "SwExpZone", view)));
    }
    for (const char *box : {"FShlfType", "ShlfEvent"}) {
        auto *control = Find<QComboBox>(window.get(), box, row);
        const QString text = control->currentText();
        // A named zone gives two lines, the name and then the box's text; an unnamed one gives the
        // text alone, with no empty line above it.
        QCOMPARE(control->toolTip(), name.isEmpty() ? text : name + QLatin1Char('\n') + text);
    }
    // Back on the panel's rows, they name the panel's zones again.
    if (view > 0) {
        QVERIFY(Click(Find<QRadioButton>(window.get(), "SwPanel")));
        auto *type = Find<QComboBox>(window.get(), "FShlfType", row);
        // The data rows with a view above 0 are all KV717ZC8, whose panel loops have the same
        // numbers as their zones, so row serves as the zone. For expander 1, loop 3, the tool tip
        // goes from unnamed back to "Коридор".
        const QString panelName = card.ZoneName(row);
        QCOMPARE(type->toolTip(), panelName.isEmpty() ? type->currentText() : panelName + QLatin1Char('\n') + type->currentText());
    }
}

void WindowObjectCardTest::namesBeyondTheModelAreKept()
{
    // A card made on a KV717ZC8 (zone 19 on an expander) shown with a KV717ZH8's settings.
    auto window = StartWindow({{QStringLiteral("devicetype"), ZH8}});
    // Writing to the state directly tells no control about it, so the page shows the card only
    // after RefreshControls.
    window->State().Card = SampleCard();
    window->RefreshControls();
    QCOMPARE(Cell(*window, RowOfZone(*window, 3), Column::NameColumn), QStringLiteral("Коридор"));
    QCOMPARE(RowOfZone(*window, 19), -1);
    auto *beyond = OnObjectPage<QLabel>(*window, QStringLiteral("NamesBeyondZones"));
    QVERIFY(!beyond->isHidden());
    // The label counts the names that have no row: of zones 3 and 19 only 19 is left over, hence
    // 1.
    QVERIFY(beyond->text().contains(QStringLiteral(": 1 (")));

    // Editing the names the model has leaves the others in the card.
    QAbstractItemModel *zones = ZoneTable(*window)->model();
    QVERIFY(zones->setData(zones->index(RowOfZone(*window, 3), Column::NameColumn), QString()));
    // Clearing zone 3 must take out that entry alone. If the table rebuilt the names from its own
    // rows, zone 19 would be lost here.
    QCOMPARE(window->State().Card.zoneNames.keys(), QList<int>{19});
    QVERIFY(!beyond->isHidden());
}

void WindowObjectCardTest::modelChoiceStartsAnEmptyCard()
{
    // Declared before the window, so it is destroyed after it and a question raised while the
    // window closes is still answered.
    Questions questions;
    auto window = StartWindow({{QStringLiteral("devicetype"), ZC8}});
    QAbstractItemModel *zones = ZoneTable(*window)->model();
    // Zone 19 has no row on the model chosen next, so a name carried over would show up in the
    // card though not in the table.
    QVERIFY(zones->setData(zones->index(RowOfZone(*window, 19), Column::NameColumn), QStringLiteral("Окно кухни")));
    OnObjectPage<QLineEdit>(*window, QStringLiteral("CardName"))->setText(QStringLiteral("Склад"));
    // A precondition for the journal check at the end: a card with nothing unsaved would give no
    // reason for an entry.
    QVERIFY(MarkedUnsaved(*window));

    QVERIFY(ChooseModel(*window, ZH8));
    QCOMPARE(window->State().CurrentDevice, ZH8);
    QCOMPARE(window->State().Card, kv717::ObjectCard());
    QVERIFY(!MarkedUnsaved(*window));
    QCOMPARE(OnObjectPage<QLineEdit>(*window, QStringLiteral("CardName"))->text(), QString());
    // The pointer was taken before the model was changed, so this also requires that the table
    // keeps its model object and refills it in place.
    QCOMPARE(zones->rowCount(), kv717::ZonesOf(*kv717::FindModel(ZH8)).size());
    // With the card emptied, the tool tip is back to the box's text alone.
    QCOMPARE(Find<QComboBox>(window.get(), "FShlfType", 3)->toolTip(),
             Find<QComboBox>(window.get(), "FShlfType", 3)->currentText());
    // The card let go was unsaved: it went to the journal with its image, no question asked.
    QVERIFY(questions.asked.empty());
    const QList<kv717::JournalEntry> entries = kv717::Journal().Entries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.front().event, kv717::JournalEventName(kv717::JournalEvent::Unsaved));
    // The entry belongs to the model being left, not to the one just chosen.
    QCOMPARE(entries.front().model, ZC8);
}

void WindowObjectCardTest::openTakesTheFilesCard()
{
    Questions questions;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString fileName = folder.filePath(QStringLiteral("site.cf8"));
    // A state of its own, with no window behind it, makes the file, so the test does not depend on
    // the window's saving.
    kv717::ProgramState written;
    QVERIFY(kv717::LoadDefaultImage(written, ZH8));
    written.Card.SetField(kv717::CardField::Name, QStringLiteral("Склад"));
    written.Card.SetField(kv717::CardField::Address,
                          QStringLiteral("г. Самара, ул. Ново-Садовая, д. 106, корп. 2, магазин «Ромашка» — торговый зал"));
    written.Card.SetZoneName(3, QStringLiteral("Коридор"));
    // WriteConfigFile gives back a problem if there is one, so the negation means the file was
    // written.
    QVERIFY(!kv717::WriteConfigFile(fileName, written));

    auto window = StartWindow({{QStringLiteral("devicetype"), ZC8}});
    // Differs from the file's card in name, address and zones, so equality after the Open can come
    // from the file alone and not from a card left in place.
    window->State().Card = SampleCard();
    window->show();
    ZoneTable(*window);  // the page is there before the Open
    // The lambda holds fileName by reference, so the hook has to be cleared before the name goes
    // out of scope.
    kv717app::SetFileDialogHook([&fileName](const kv717app::FileDialogRequest &) { return fileName; });
    // Takes the place of the hook set by questions, whose last-button answer would cancel the
    // Open.
    kv717app::SetQuestionHook([](const kv717::UserMessage &, const QStringList &) { return 1; });  // "Не сохранять"
    Find<QAction>(window.get(), "N4")->trigger();
    kv717app::SetQuestionHook({});
    kv717app::SetFileDialogHook({});

    QCOMPARE(window->State().CurrentDevice, ZH8);
    QCOMPARE(window->State().Card, written.Card);
    QCOMPARE(OnObjectPage<QLineEdit>(*window, QStringLiteral("CardName"))->text(), QStringLiteral("Склад"));
    // Row 2 is zone 3. The page was already made, so this checks that it is refreshed, not merely
    // filled on creation.
    QCOMPARE(Cell(*window, 2, Column::NameColumn), QStringLiteral("Коридор"));
    QVERIFY(!MarkedUnsaved(*window));
    // Every field shows its text from the start, a long address too.
    for (QLineEdit *line : Find<QWidget>(window.get(), "PageObject")->findChildren<QLineEdit *>())
        QCOMPARE(line->cursorPosition(), 0);
}

void WindowObjectCardTest::openWarnsOfADamagedCard()
{
    Questions questions;
    std::vector<kv717::UserMessage> shown;
    // Catches plain messages, which go through a hook of their own, apart from questions. It holds
    // shown by reference and is cleared again below.
    kv717app::SetMessageHook([&shown](const kv717::UserMessage &message) { shown.push_back(message); });
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString fileName = folder.filePath(QStringLiteral("site.cf8"));
    kv717::ProgramState written;
    QVERIFY(kv717::LoadDefaultImage(written, ZH8));
    // A value that shows the settings did come from the file: they must be taken even though the
    // card beside them is not.
    written.Image(kv717::layout::AlarmTxCount) = 7;
    written.Card.SetField(kv717::CardField::Name, QStringLiteral("Склад"));
    QByteArray bytes = kv717::ConfigFileBytes(written);
    bytes[bytes.size() - 3] ^= 1;  // the digest no longer matches
    QFile file(fileName);
    // write() returns the number of bytes taken, so a short write fails here and not later as a
    // puzzling Open.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    // Closing flushes the buffer; the window opens the file by name and has to find all of it.
    file.close();

    auto window = StartWindow({{QStringLiteral("devicetype"), ZC8}});
    // With a filled card in the window, the emptiness check below rules out two outcomes at once:
    // the damaged card being loaded and the old card staying with new settings.
    window->State().Card = SampleCard();
    kv717app::SetFileDialogHook([&fileName](const kv717app::FileDialogRequest &) { return fileName; });
    kv717app::SetQuestionHook([](const kv717::UserMessage &, const QStringList &) { return 1; });  // "Не сохранять"
    Find<QAction>(window.get(), "N4")->trigger();
    kv717app::SetQuestionHook({});
    kv717app::SetFileDialogHook({});
    kv717app::SetMessageHook({});

    QCOMPARE(window->State().CurrentDevice, ZH8);
    QCOMPARE(window->State().Image(kv717::layout::AlarmTxCount), quint8(7));
    QVERIFY(window->State().Card.IsEmpty());
    // Exactly one message: the damage is reported, and only once.
    QCOMPARE(shown.size(), std::size_t(1));
    QVERIFY2(shown.front().detail.contains(QDir::toNativeSeparators(fileName)), qPrintable(shown.front().detail));
}

void WindowObjectCardTest::readKeepsTheCard_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("model");
    QTest::newRow("a KV717ZH8 answers") << ReplyOf(ZH8, FactoryImage(ZH8), 10, 1) << ZH8;
    // The answering device is of another model than the window's. Unlike a model chosen by hand,
    // which empties the card, a Read keeps it, because the card describes the site and not the
    // device.
    QTest::newRow("a KV717Q8 answers") << ReplyOf(Q8, FactoryImage(Q8), 11, 1) << Q8;
}

void WindowObjectCardTest::readKeepsTheCard()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, model);
    Questions questions;
    MessageCatcher messages;
    // Declared before the window, which keeps a pointer to it, so the port is destroyed last.
    FakePort port;
    auto window = StartWindow({{QStringLiteral("devicetype"), ZH8}});
    window->SetCommPort(&port);
    // Set before the click, since the exchange started by it is the one that has to run on the
    // shorter times.
    window->Exchange().setTimings(Shortened);
    window->show();

    OnObjectPage<QLineEdit>(*window, QStringLiteral("CardName"))->setText(QStringLiteral("Склад"));
    QAbstractItemModel *zones = ZoneTable(*window)->model();
    QVERIFY(zones->setData(zones->index(2, Column::NameColumn), QStringLiteral("Коридор")));
    // A copy taken before the Read, to compare with the whole card afterwards.
    const kv717::ObjectCard card = window->State().Card;

    QVERIFY(Click(Find<QAbstractButton>(window.get(), "ButtonRead")));
    // The request has to be out before the reply is delivered, or there would be nothing for the
    // reply to answer.
    QVERIFY(!port.sent.isEmpty());
    port.deliver(reply);
    // The exchange ends in the event loop, so the state is looked at only once it is no longer
    // busy.
    QTRY_VERIFY(!window->Exchange().isBusy());

    QCOMPARE(window->State().CurrentDevice, model);
    QCOMPARE(window->State().Card, card);
    // Zone 3 exists on both answering models, so no name is left without a row.
    QVERIFY(OnObjectPage<QLabel>(*window, QStringLiteral("NamesBeyondZones"))->isHidden());
    QCOMPARE(OnObjectPage<QLineEdit>(*window, QStringLiteral("CardName"))->text(), QStringLiteral("Склад"));
    QCOMPARE(Cell(*window, 2, Column::NameColumn), QStringLiteral("Коридор"));
    QVERIFY(Find<QComboBox>(window.get(), "FShlfType", 3)->toolTip().startsWith(QStringLiteral("Коридор\n")));
    // What was read is settled, the card with it.
    QVERIFY(!MarkedUnsaved(*window));
}

void WindowObjectCardTest::tabGoesDownThePage()
{
    auto window = StartWindow({{QStringLiteral("devicetype"), ZC8}});
    window->show();
    // Keyboard focus moves only within an active window, so the Tab presses have to wait for
    // activation.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto *page = Find<QWidget>(window.get(), "PageObject");
    // Made when first turned to: a window that never shows the page never pays for it.
    QVERIFY(page->findChildren<QWidget *>().isEmpty());
    Find<QTabWidget>(window.get(), "PageMain")->setCurrentWidget(page);
    QWidget *name = OnObjectPage<QWidget>(*window, QStringLiteral("CardName"));
    QTRY_VERIFY(name->isVisible());
    name->setFocus();
    QCOMPARE(window->focusWidget(), name);
    // Starts with the field already in focus, so seven presses make a list of eight stops.
    QStringList stops{name->objectName()};
    // Through the fields top to bottom, into the zone table and out of it: each stop one the user sees.
    for (int press = 0; press < 7; ++press) {
        // The key goes to whichever widget has the focus now, so it is asked for anew at each
        // press.
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        QWidget *focused = window->focusWidget();
        QVERIFY(focused);
        QVERIFY2(focused->isVisible(), qPrintable(focused->objectName()));
        stops << focused->objectName();
    }
    // Six presses lead from the name to the zone table; the eighth stop, reached by the seventh
    // press, is left out here and checked below.
    QCOMPARE(stops.mid(0, 7), (QStringList{"CardName", "CardAddress", "CardAccount", "CardPhone", "CardInstaller",
                                           "CardNotes", "ZoneTable"}));
    // Tab must leave the table, not walk from cell to cell, or the user could not get out of it by
    // keyboard.
    QVERIFY2(!page->isAncestorOf(window->focusWidget()), qPrintable(stops.last()));
    QVERIFY(window->focusWidget()->focusPolicy() & Qt::TabFocus);
}

void WindowObjectCardTest::largerWindowGivesThePageRoom()
{
    // The largest model's table: the names take what the events leave.
    auto window = StartWindow({{QStringLiteral("devicetype"), ZC8}});
    for (int e = 1; e <= kv717::layout::Expanders; ++e)
        QVERIFY(Click(Find<QCheckBox>(window.get(), "ZoneExpBox", e)));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *pages = Find<QTabWidget>(window.get(), "PageMain");
    pages->setCurrentWidget(Find<QWidget>(window.get(), "PageObject"));
    const QSize smallest = window->size();
    // The window opens at its minimum size, so the geometry recorded here is the one it must
    // return to at the end.
    QCOMPARE(window->minimumSize(), smallest);
    const QRect pagesAtSmallest = pages->geometry();
    QTableView *table = ZoneTable(*window);
    QTRY_VERIFY(table->isVisible());
    // Lets pending layout work finish, so that the column widths read next are settled.
    QApplication::processEvents();
    const int eventWidth = table->columnWidth(Column::EventColumn);
    const int nameWidth = table->columnWidth(Column::NameColumn);
    // The width the events would need uncut. QTableView makes this method protected while
    // QAbstractItemView has it public, hence the cast; the call is virtual and still reaches the
    // table's version.
    const int eventWhole = static_cast<const QAbstractItemView *>(table)->sizeHintForColumn(Column::EventColumn);
    QVERIFY2(eventWidth <= eventWhole, qPrintable(QStringLiteral("%1 %2").arg(eventWidth).arg(eventWhole)));

    const QSize extra(300, 200);
    window->resize(smallest + extra);
    QTRY_COMPARE(window->size(), smallest + extra);
    // The pages get all of the growth, 300 in width and 200 in height, and their corner stays put.
    QTRY_COMPARE(pages->size(), pagesAtSmallest.size() + extra);
    QCOMPARE(pages->pos(), pagesAtSmallest.topLeft());
    auto *panel = Find<QWidget>(window.get(), "Panel1");
    // QRect::right() is x + width - 1. With the panel's smallest geometry below, that is 548 + 122
    // - 1 = 669, the last pixel column of an area 670 wide; the same must hold after the window
    // grows.
    QCOMPARE(panel->geometry().right(), Find<QWidget>(window.get(), "ClientArea")->width() - 1);
    // Events are widened to their full need first; the names get the rest, so their column must
    // have grown too.
    QTRY_COMPARE(table->columnWidth(Column::EventColumn), eventWhole);
    QVERIFY(table->columnWidth(Column::NameColumn) > nameWidth);

    // Back at the smallest size every control stands where it was placed.
    window->resize(smallest);
    QTRY_COMPARE(pages->geometry(), pagesAtSmallest);
    QCOMPARE(panel->geometry(), QRect(548, 0, 122, 492));
    // The event column gives its extra width back, so resizing to and fro leaves no trace.
    QTRY_COMPARE(table->columnWidth(Column::EventColumn), eventWidth);
}

void WindowObjectCardTest::returnMovesDownTheNames()
{
    auto window = StartWindow({{QStringLiteral("devicetype"), ZC8}});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    Find<QTabWidget>(window.get(), "PageMain")->setCurrentWidget(Find<QWidget>(window.get(), "PageObject"));
    QTableView *table = ZoneTable(*window);
    QTRY_VERIFY(table->isVisible());
    table->setFocus();

    // Looking through the table: Return goes down, in any column.
    table->setCurrentIndex(table->model()->index(0, Column::EventColumn));
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(table->currentIndex(), table->model()->index(1, Column::EventColumn));

    // Naming zone after zone: Return keeps the name and goes to the next zone's.
    const QString name = QStringLiteral("Тревожная кнопка кассы у главного входа");
    table->setCurrentIndex(table->model()->index(1, Column::NameColumn));
    table->edit(table->currentIndex());
    // The editor is a child of the table made by edit(), so it can be looked up only after that
    // call.
    auto *editor = table->findChild<QLineEdit *>(QStringLiteral("ZoneNameEditor"));
    QVERIFY(editor);
    editor->setText(name);
    QTest::keyClick(editor, Qt::Key_Return);
    // Row 1 is zone 2, as rows count from 0. The name is already in the card when the key press
    // returns.
    QCOMPARE(window->State().Card.ZoneName(2), name);
    // The column is kept as the selection moves down, so the next name can be entered without the
    // mouse.
    QCOMPARE(table->currentIndex(), table->model()->index(2, Column::NameColumn));
    // The cell may cut a long name; its tool tip has it whole, and an unnamed zone has none.
    QCOMPARE(Cell(*window, 1, Column::NameColumn, Qt::ToolTipRole), name);
    QCOMPARE(Cell(*window, 2, Column::NameColumn, Qt::ToolTipRole), QString());

    // The last row stays where it is.
    const int last = table->model()->rowCount() - 1;
    table->setCurrentIndex(table->model()->index(last, Column::ZoneColumn));
    // Enter on the keypad has its own key code and must act as Return does. With no row below, the
    // current cell stays and does not wrap to the top.
    QTest::keyClick(table, Qt::Key_Enter);
    QCOMPARE(table->currentIndex(), table->model()->index(last, Column::ZoneColumn));
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(WindowObjectCardTest)
#include "tst_window_objectcard.moc"
