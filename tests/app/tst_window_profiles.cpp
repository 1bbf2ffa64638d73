// How each model shapes the window, which control edits each setting, and the loop-type box helpers.

#include "WindowFixture.h"

#include "app/pages/DeviceProfiles.h"

#include "model/ImageLayout.h"
#include "model/ImageSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <array>

using namespace fixture;

namespace {

// Keeps the box's own order, so comparing the result with a list checks the order of the items as
// well as their texts.
QStringList Items(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The complete content of type list 4, in order. pairExpanderAfterPanel expects it on rows 7 and
// 8, and unknownVariantLeavesItems uses it to show that a filled box was left alone.
const QStringList PairTypes = {QStringLiteral("Тревожный"), QStringLiteral("Тихий тревожный"),
                               QStringLiteral("Пожарный"), QStringLiteral("Служебный")};

struct Shape {
    QStringList tabs;
    // Object name of the page that must be current once the model is chosen, not the text on its
    // tab.
    const char *front;
    bool zoneSwitch;
    bool loopList;
    // Stands for more than the six rows: shape() also expects the labels of places 3 to 8 and the
    // delay controls to follow this flag.
    bool rows1to6;
    // The y() of rows 7 and 8 within their parent widget. These two rows move between models,
    // which is why their places are written out.
    int row7Top;
    int row8Top;
};

/// The shape each model gives the window, written out; a new model does not compile
/// until it has its own.
Shape ExpectedShape(kv717::ModelKey key)
{
    const QStringList loops = {QStringLiteral("Шлейфы")};
    const QStringList radio = {QStringLiteral("Радиоканал"), QStringLiteral("Доп.входы")};
    switch (key) {
    case kv717::ModelKey::ZC8:
        return {loops, "PageShlf", true, true, true, 344, 376};
    case kv717::ModelKey::ZH8:
        return {loops + QStringList{QStringLiteral("Доп.разделы")}, "PageShlf", false, true, true, 344, 376};
    case kv717::ModelKey::Q8:
        return {loops, "PageShlf", false, true, true, 344, 376};
    case kv717::ModelKey::Q2:
        // With rows 1 to 6 hidden, rows 7 and 8 move up to 152 and 184, the same 32 apart as 344
        // and 376 on the other models. There they stand beside the labels of places 1 and 2.
        return {loops, "PageShlf", false, true, false, 152, 184};
    case kv717::ModelKey::LD:
    case kv717::ModelKey::LM:
        // The loop rows keep the places the first model gave them.
        return {radio, "PageRadio", false, false, true, 344, 376};
    }
    // No fallback shape stands behind this: reaching it is undefined behaviour, so each enumerator
    // has to return from the switch.
    Q_UNREACHABLE();
}

/// The control that edits a described setting, or why none does.
struct Editor {
    QString control;    ///< object name; empty when no control edits the setting
    int view;           ///< the zone expander whose loop view shows it; 0 for the rest
    QString noControl;  ///< why no control edits the setting
};

Editor Control(const QString &name, int view = 0) { return {name, view, {}}; }
Editor NoControl(const char *reason) { return {{}, 0, QString::fromUtf8(reason)}; }

/// The loop row (and view) that shows a loop setting, by the byte it is read from; no
/// editor for a byte of no loop.
Editor LoopRowOf(const kv717::Setting &setting, const char *prefix)
{
    namespace L = kv717::layout;
    // Only the first offset picks the row; further offsets of the same setting are not looked at.
    const int offset = setting.offsets.value(0);
    const auto row = [prefix](int n) { return QString::fromLatin1(prefix) + QString::number(n); };
    for (int n = 1; n <= L::PanelLoops; ++n) {
        // The type byte and the event byte of a loop lead to the same row number, and the prefix
        // picks the control in it. The event byte of panel loop 3, asked for with "ShlfEvent",
        // gives ShlfEvent3 in view 0.
        if (offset == L::PanelLoopTypeOffset(n) || offset == L::PanelLoopEventOffset(n))
            return Control(row(n));
    }
    // Expander loops are shown in the same rows as the panel's, so the row name alone is ambiguous
    // and the expander number goes along as the view. The type of loop 5 on expander 2 gives
    // FShlfType5 in view 2.
    for (int e = 1; e <= L::Expanders; ++e) {
        for (int n = 1; n <= L::LoopsPerExpander; ++n) {
            if (offset == L::ExpanderLoopTypeOffset(e, n) || offset == L::ExpanderLoopEventOffset(e, n))
                return Control(row(n), e);
        }
    }
    // Neither a control nor a reason: everySettingHasItsControl fails on such an editor and prints
    // the setting's line.
    return {};
}

/// Every setting the describer names, tied to its control or to the reason it has none;
/// nothing for a setting nobody has placed yet.
Editor EditorOf(const kv717::Setting &setting)
{
    const char *hiddenFigures = "the radio figures are hidden on every model; the refresh only keeps them in range";
    // The size is part of the type, so it changes together with the entries: one entry too many
    // does not compile, while one too few leaves a pair with a null name.
    const std::array<std::pair<const char *, Editor>, 8> byName = {{
        {"число посылок по тревоге", NoControl(hiddenFigures)},
        {"число посылок по изменению", NoControl(hiddenFigures)},
        {"период контроля канала", NoControl(hiddenFigures)},
        {"вход", Control(QStringLiteral("DelayInBox"))},
        {"выход", Control(QStringLiteral("DelayOutBox"))},
        {"контроль канала связи", Control(QStringLiteral("SlowRCheck"))},
        {"уровень входа POW", Control(QStringLiteral("Active1Butt"))},
        {"биты 2-7", NoControl("no option uses them; they are carried as the device holds them")},
    }};
    const std::array<std::pair<const char *, const char *>, 3> loopRows = {{
        {"тип", "FShlfType"}, {"событие", "ShlfEvent"}, {"сброс питания", "CheckBoxFire"}}};
    const std::array<std::pair<const char *, const char *>, 2> expanderSwitches = {{
        {"Зонные расширители", "ZoneExpBox"}, {"Расширители разделов", "ExpBox"}}};

    // The lookups run from here down and the first match wins. Loop settings share one name across
    // all loops, so the name picks only the kind of control and the offset has to find the row.
    for (const auto &[name, prefix] : loopRows) {
        if (setting.name == QString::fromUtf8(name))
            return LoopRowOf(setting, prefix);
    }
    for (const auto &[place, prefix] : expanderSwitches) {
        // The part of the name after its first space becomes the suffix of the control: a one-word
        // name followed by " 3" gives ZoneExpBox3 or ExpBox3. Rewording these names in the
        // describer therefore breaks the link to the control.
        if (setting.place == QString::fromUtf8(place))
            return Control(QString::fromLatin1(prefix) + setting.name.section(QLatin1Char(' '), 1));
    }
    // Matched by place, so these bytes need no entry of their own in byName, whatever they are
    // called.
    if (setting.place == QStringLiteral("Прочие байты"))
        return NoControl("a byte no setting uses, carried unedited");
    for (const auto &[name, editor] : byName) {
        if (setting.name == QString::fromUtf8(name))
            return editor;
    }
    return {};
}

} // namespace

// Tests with a _data partner that walks DeviceCatalogue() run once for each model, so a model
// added there is covered without a new test. The window tests each start a window of their own, so
// no state passes from one to the next; the two type box tests need only a bare QComboBox and the
// static helpers of TForm1.
class WindowProfilesTest : public QObject {
    Q_OBJECT
private slots:
    void shape_data();
    void shape();
    void everySettingHasItsControl_data();
    void everySettingHasItsControl();
    void loopRowsAreTheOwnLoops_data();
    void loopRowsAreTheOwnLoops();
    void pairExpanderAfterPanel();
    void panelAfterPairExpander();
    void transmitterAfterPairExpander();
    void setShlfTypeBox_data();
    void setShlfTypeBox();
    void unknownVariantLeavesItems();
    void unknownModelIsReported();
};

void WindowProfilesTest::shape_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("front");
    QTest::addColumn<bool>("zoneSwitch");
    QTest::addColumn<bool>("loopList");
    QTest::addColumn<bool>("rows1to6");
    QTest::addColumn<int>("row7Top");
    QTest::addColumn<int>("row8Top");
    for (const kv717::DeviceModel &model : kv717::DeviceCatalogue()) {
        const Shape shape = ExpectedShape(model.key);
        // Values are matched to the columns by position. Qt Test checks the type of each, but the
        // three bools in a row could change places unnoticed, so keep this order equal to the
        // addColumn calls.
        QTest::newRow(model.id) << model.Id() << shape.tabs << shape.front << shape.zoneSwitch << shape.loopList
                                << shape.rows1to6 << shape.row7Top << shape.row8Top;
    }
}

void WindowProfilesTest::shape()
{
    QFETCH(QString, id);
    QFETCH(QStringList, tabs);
    QFETCH(QString, front);
    QFETCH(bool, zoneSwitch);
    QFETCH(bool, loopList);
    QFETCH(bool, rows1to6);
    QFETCH(int, row7Top);
    QFETCH(int, row8Top);

    // Reached the way the user does: from the first model, by the model list.
    auto window = StartWindow();
    QVERIFY(ChooseModel(*window, id));
    QCOMPARE(window->State().CurrentDevice, id);
    QCOMPARE(window->State().ImageSize, kv717::FindModel(id)->imageSize);

    auto *pages = Find<QTabWidget>(window.get(), "PageMain");
    QStringList shown;
    // Pages a model does not use stay in the tab widget with their tab hidden, so count() covers
    // them too and the visible ones have to be picked out.
    for (int i = 0; i < pages->count(); ++i) {
        if (pages->isTabVisible(i))
            shown << pages->tabText(i);
    }
    // Every model has a site: the object card's page follows the model's own.
    QCOMPARE(shown, tabs + QStringList{QStringLiteral("Объект")});
    QCOMPARE(pages->currentWidget()->objectName(), front);
    // isHidden() reads the widget's own flag, so the answer does not depend on whether its page is
    // in front or the window is on screen.
    QCOMPARE(!Find<QGroupBox>(window.get(), "ZonesShlfSwitch")->isHidden(), zoneSwitch);
    QCOMPARE(Find<QAction>(window.get(), "N10")->isEnabled(), loopList);
    QCOMPARE(Find<QAction>(window.get(), "SaveLoopListItem")->isEnabled(), loopList);

    for (int r = 1; r <= 6; ++r) {
        QCOMPARE(!Find<QWidget>(window.get(), "FShlfType", r)->isHidden(), rows1to6);
        QCOMPARE(!Find<QWidget>(window.get(), "ShlfEvent", r)->isHidden(), rows1to6);
        // Reset boxes of rows 1 to 6 only appear in a zone expander view.
        QVERIFY(Find<QWidget>(window.get(), "CheckBoxFire", r)->isHidden());
    }
    // Labels run by place, not by row: places 1 and 2 keep theirs on every model, as checked
    // below, because a model with only rows 7 and 8 puts them there.
    for (int r = 3; r <= 8; ++r) {
        QCOMPARE(!Find<QWidget>(window.get(), "LabelShlf", r)->isHidden(), rows1to6);
        QCOMPARE(!Find<QWidget>(window.get(), "ZonaLabel", r)->isHidden(), rows1to6);
    }
    for (const char *name : {"Label16", "Label7", "Label8", "DelayInBox", "DelayOutBox"})
        QCOMPARE(!Find<QWidget>(window.get(), name)->isHidden(), rows1to6);
    for (const char *prefix : {"FShlfType", "ShlfEvent"}) {
        QCOMPARE(Find<QWidget>(window.get(), prefix, 7)->y(), row7Top);
        QCOMPARE(Find<QWidget>(window.get(), prefix, 8)->y(), row8Top);
    }
    // The reset box sits one pixel below the top of its row: 345 where row 7 is at 344, 153 where
    // it is at 152.
    QCOMPARE(Find<QWidget>(window.get(), "CheckBoxFire", 7)->y(), row7Top + 1);
    for (const char *name : {"LabelShlf1", "LabelShlf2", "ZonaLabel1", "ZonaLabel2", "Label17", "Label3", "Label4"})
        QVERIFY(!Find<QWidget>(window.get(), name)->isHidden());

    const bool transmitter = kv717::FindModel(id)->family == kv717::Family::Transmitter;
    // The comparison works both ways: a transmitter must hide each of these, and any other model
    // must leave the hidden flag clear.
    for (const char *name : {"Label9", "Label10", "Label11", "Label12", "Label13", "Label14", "RadioCheckBox",
                             "AlarmTxQuant", "ChangeTxQuant", "RadioCheckSpin", "AlarmTxQuantSpin", "ChangeTxQuantSpin"})
        QCOMPARE(Find<QWidget>(window.get(), name)->isHidden(), transmitter);
    if (transmitter)
        QVERIFY(!Find<QWidget>(window.get(), "RadioCheckGroup")->isHidden());
}

void WindowProfilesTest::everySettingHasItsControl_data()
{
    QTest::addColumn<QString>("id");
    for (const kv717::DeviceModel &model : kv717::DeviceCatalogue())
        QTest::newRow(model.id) << model.Id();
}

void WindowProfilesTest::everySettingHasItsControl()
{
    // A setting the describer names but no control of the model's window shows fails here,
    // unless the reason it has none is written down beside it.
    QFETCH(QString, id);
    auto window = StartWindow();
    QVERIFY(ChooseModel(*window, id));
    auto *pages = Find<QTabWidget>(window.get(), "PageMain");
    const kv717::ProgramState &state = window->State();
    // The core's list of what the window sets (the card document prints it) is exactly
    // the settings with a control here.
    QStringList windowSets;
    for (const kv717::Setting &setting : kv717::WindowSettings(*state.Model(), state.ConfigImage()))
        windowSets << kv717::SettingLine(setting);
    // The loop view now on show. 0 is the panel's own loops, so no switch is clicked until a
    // setting of a zone expander comes up.
    int view = 0;
    for (const kv717::Setting &setting : kv717::DescribeImage(*state.Model(), state.ConfigImage())) {
        const QByteArray line = kv717::SettingLine(setting).toUtf8();
        const Editor editor = EditorOf(setting);
        // Fails in both directions: a setting listed by the core without a control here, and a
        // control here for a setting the core leaves out.
        QVERIFY2(windowSets.contains(kv717::SettingLine(setting)) == !editor.control.isEmpty(),
                 "the window's settings in the core disagree with the window: " + line);
        if (editor.control.isEmpty()) {
            QVERIFY2(!editor.noControl.isEmpty(), "no control and no reason: " + line);
            continue;
        }
        if (editor.view != view) {
            auto *onOff = Find<QCheckBox>(window.get(), "ZoneExpBox", editor.view);
            // The expander is switched on before its view is chosen. The click is skipped when the
            // box is already checked, since it would switch the expander off again.
            QVERIFY2(onOff->isChecked() || Click(onOff), line);
            QVERIFY2(Click(Find<QRadioButton>(window.get(), "SwExpZone", editor.view)), line);
            view = editor.view;
        }
        // Looked up again for each setting; a null result is reported together with the setting's
        // line, which tells which entry of EditorOf names a wrong control.
        auto *control = window->findChild<QWidget *>(editor.control);
        QVERIFY2(control, "no control " + editor.control.toUtf8() + " for " + line);
        int page = 0;
        // Finds the page by ancestry, since the control may sit inside group boxes. If no page
        // holds it, page ends equal to count(), so the check below tests the bound before it uses
        // the index.
        while (page < pages->count() && !pages->widget(page)->isAncestorOf(control))
            ++page;
        QVERIFY2(page < pages->count() && pages->isTabVisible(page), "its page is hidden: " + line);
        // isVisibleTo() asks whether the control would show if its page did, so controls on pages
        // behind the current one pass too.
        QVERIFY2(control->isVisibleTo(pages->widget(page)), editor.control.toUtf8() + " is hidden: " + line);
    }
}

void WindowProfilesTest::loopRowsAreTheOwnLoops_data() { everySettingHasItsControl_data(); }

void WindowProfilesTest::loopRowsAreTheOwnLoops()
{
    // Row r edits panel loop r of the layout, so a loop set's row table must list exactly
    // the model's own loops, each once, and stand each beside the labels of its zone.
    QFETCH(QString, id);
    const kv717::DeviceModel &model = *kv717::FindModel(id);
    const kv717::LoopArrangement own = model.Arrangement();
    const std::span<const kv717app::LoopRowPlace> rows = kv717app::LoopRowsOf(model.loops);
    // Equal counts, no row listed twice and each row held by the model together prove that the two
    // sets are the same; any one of these checks alone would let a missing loop through.
    QCOMPARE(int(rows.size()), own.loopCount);
    QList<int> seen;
    for (const kv717app::LoopRowPlace &place : rows) {
        const QByteArray row = QByteArray::number(place.row);
        QVERIFY2(own.Holds(place.row), "row " + row + " edits a loop the model does not have");
        QVERIFY2(!seen.contains(place.row), "row " + row + " is listed twice");
        seen << place.row;
        QCOMPARE(place.position, own.ZoneOf(place.row));
        // A range check, so it relies on AllTypesList being the lowest and PairTypesList the
        // highest of the list constants.
        QVERIFY2(place.types >= kv717app::AllTypesList && place.types <= kv717app::PairTypesList,
                 "row " + row + " has no type list");
    }
}

void WindowProfilesTest::pairExpanderAfterPanel()
{
    auto window = StartWindow();
    QVERIFY(ChooseModel(*window, QStringLiteral("KV717Q2")));
    QCOMPARE(Items(Find<QComboBox>(window.get(), "FShlfType", 7)), PairTypes);
    QCOMPARE(Items(Find<QComboBox>(window.get(), "FShlfType", 8)), PairTypes);
    QCOMPARE(Find<QLabel>(window.get(), "LabelShlf1")->text(), QStringLiteral("ШС1:"));
    QCOMPARE(Find<QLabel>(window.get(), "LabelShlf2")->text(), QStringLiteral("ШС2:"));
    // Rows 7 and 8 are compared with labels 1 and 2 instead of fixed numbers, so this holds as
    // long as each row and its label move together.
    QCOMPARE(Find<QLabel>(window.get(), "LabelShlf1")->y(), Find<QWidget>(window.get(), "FShlfType", 7)->y());
    QCOMPARE(Find<QLabel>(window.get(), "LabelShlf2")->y(), Find<QWidget>(window.get(), "FShlfType", 8)->y());
}

void WindowProfilesTest::panelAfterPairExpander()
{
    // Opens straight on the pair expander through the stored setting, so the rows begin in the
    // moved and hidden state that the switch to the panel has to undo.
    auto window = StartWindow({{QStringLiteral("devicetype"), QStringLiteral("KV717Q2")}});
    QVERIFY(ChooseModel(*window, QStringLiteral("KV717ZC8")));
    QCOMPARE(Find<QWidget>(window.get(), "FShlfType", 7)->y(), 344);
    QCOMPARE(Find<QWidget>(window.get(), "ShlfEvent", 8)->y(), 376);
    for (int r = 1; r <= 6; ++r)
        QVERIFY(!Find<QWidget>(window.get(), "FShlfType", r)->isHidden());
    for (int r = 3; r <= 8; ++r)
        QVERIFY(!Find<QWidget>(window.get(), "LabelShlf", r)->isHidden());
    QVERIFY(!Find<QWidget>(window.get(), "DelayInBox")->isHidden());
    // Back to the panel's lists: every type on row 1, no door loop on the others.
    QCOMPARE(Find<QComboBox>(window.get(), "FShlfType", 1)->count(), 8);
    QCOMPARE(Find<QComboBox>(window.get(), "FShlfType", 7)->count(), 7);
}

void WindowProfilesTest::transmitterAfterPairExpander()
{
    // A transmitter leaves the loop rows as the previous model had them; the page is hidden anyway.
    auto window = StartWindow({{QStringLiteral("devicetype"), QStringLiteral("KV717Q2")}});
    QVERIFY(ChooseModel(*window, QStringLiteral("KV717LM")));
    QVERIFY(Find<QWidget>(window.get(), "FShlfType", 1)->isHidden());
    // 152 is the place the pair expander gave row 7. A value of 344 here would mean that the
    // transmitter had rearranged the loop rows.
    QCOMPARE(Find<QWidget>(window.get(), "FShlfType", 7)->y(), 152);
    auto *pages = Find<QTabWidget>(window.get(), "PageMain");
    QVERIFY(!pages->isTabVisible(pages->indexOf(Find<QWidget>(window.get(), "PageShlf"))));
}

void WindowProfilesTest::setShlfTypeBox_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("code");
    // An empty string means that no item may be selected, not that an item with empty text is
    // expected.
    QTest::addColumn<QString>("shown");
    QTest::newRow("door on the full list") << 1 << 7 << "Дверной";
    QTest::newRow("code 8 shows alarm") << 1 << 8 << "Тревожный";
    QTest::newRow("code 131 shows alarm") << 2 << 131 << "Тревожный";
    QTest::newRow("door missing from list 2") << 2 << 7 << "";
    QTest::newRow("internal missing from list 3") << 3 << 6 << "";
    QTest::newRow("off missing from list 4") << 4 << 0 << "";
    QTest::newRow("service on list 4") << 4 << 4 << "Служебный";
}

void WindowProfilesTest::setShlfTypeBox()
{
    QFETCH(int, variant);
    QFETCH(int, code);
    QFETCH(QString, shown);
    QComboBox box;
    TForm1::TypeBoxItemsSet(&box, variant);
    // Starts from a real selection, so a code missing from the list has to clear it. Code 7 on
    // list 2 must end at index -1; a helper that did nothing would leave item 0 and fail.
    box.setCurrentIndex(0);
    TForm1::SetShlfTypeBox(&box, code);
    QCOMPARE(box.currentText(), shown);
    // Checked apart from the text, so that an empty text counts only when it comes from having no
    // selection.
    QCOMPARE(box.currentIndex() < 0, shown.isEmpty());
}

void WindowProfilesTest::unknownVariantLeavesItems()
{
    QComboBox box;
    TForm1::TypeBoxItemsSet(&box, 4);
    // 0 and 5 lie just outside the variants 1 to 4 used above. The box is filled first, because an
    // empty one could not tell "left alone" from "cleared".
    for (int variant : {0, 5})
        TForm1::TypeBoxItemsSet(&box, variant);
    QCOMPARE(Items(&box), PairTypes);
}

void WindowProfilesTest::unknownModelIsReported()
{
    // Starts on a model other than the first in the list, so falling back to the first one would
    // show up in the checks below.
    auto window = StartWindow({{QStringLiteral("devicetype"), QStringLiteral("KV717ZH8")}});
    auto *pages = Find<QTabWidget>(window.get(), "PageMain");
    // Taken before the call, so the comparison at the end shows that the refused model changed no
    // byte of the settings.
    const QByteArray image = ImageBytes(*window);
    MessageCatcher catcher;
    window->SetDevice(QStringLiteral("KV717XX"));

    QCOMPARE(catcher.messages.size(), std::size_t(1));
    QCOMPARE(catcher.messages.front().caption, QStringLiteral("Внутренняя ошибка 2"));
    QCOMPARE(catcher.messages.front().text,
             QStringLiteral("Ошибка. Прибор в списке не найден:newDevice)\r\nОбратитесь к разработчику"));
    QCOMPARE(catcher.messages.front().icon, kv717::MessageIcon::Error);
    QCOMPARE(window->State().CurrentDevice, QStringLiteral("KV717ZH8"));
    QCOMPARE(window->State().ImageSize, 23);
    QCOMPARE(ImageBytes(*window), image);
    // The tabs must keep the old model's shape as well, not only the state and the image.
    QVERIFY(pages->isTabVisible(pages->indexOf(Find<QWidget>(window.get(), "PageRazd"))));
}

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(WindowProfilesTest)
#include "tst_window_profiles.moc"
