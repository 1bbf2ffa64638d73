// The loop rows on the panel view and the zone expander views.

#include "WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

using namespace fixture;

namespace {

/// Switches zone expander n on and shows its loops, as the user does with its check box.
bool ShowExpander(TForm1 &window, int n)
{
    // A box already ticked is left alone, since another click would switch the expander off again.
    auto *onOff = Find<QCheckBox>(&window, "ZoneExpBox", n);
    if (!onOff->isChecked() && !Click(onOff))
        return false;
    // The click alone is not enough: the view counts as shown once the state names n as the active
    // expander.
    return Click(Find<QRadioButton>(&window, "SwExpZone", n)) && window.State().ActiveExpander == n;
}

// The same eight labels serve the panel and each expander, so the texts depend on the view shown
// at the time of the call.
QStringList ZoneLabels(const TForm1 &window)
{
    QStringList labels;
    for (int r = 1; r <= 8; ++r)
        labels << Find<QLabel>(&window, "ZonaLabel", r)->text();
    return labels;
}

} // namespace

// The eight rows on screen are shared by the panel's loops and those of each expander, and each
// loop is a type byte followed by its event byte. The panel's row 1 has its type at offset 4 and
// row r from 2 on at 2r + 3; row r of expander n has it at 16n + 2r + 4. Most tests work a control
// and look at these bytes, while oddImage writes the bytes and looks at the controls.
class WindowLoopsTest : public QObject {
    Q_OBJECT
private slots:
    void typeChoice_data();
    void typeChoice();
    void offKeepsEvent();
    void eventChoice();
    void resetBox_data();
    void resetBox();
    void zoneLabels();
    void entryDelayFollowsLoop1_data();
    void entryDelayFollowsLoop1();
    void oddImage_data();
    void oddImage();
    void panelViewAfterExpanderView();
};

void WindowLoopsTest::typeChoice_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("expander");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("typeOffset");
    QTest::addColumn<int>("typeByte");
    QTest::addColumn<int>("eventByte");
    QTest::addColumn<QString>("eventText");
    QTest::addColumn<bool>("resetChecked");

    // Event codes are those of each type's default event.
    QTest::newRow("panel row 3 fire") << "KV717ZC8" << 0 << 3 << "Пожарный" << 9 << 0x03 << 4 << "110 - ПОЖАР" << true;
    // From row 7 on the fire type also carries bit 7, the reset box's flag: 0x83 is 0x03 with 0x80
    // added. Row 3 above stores the plain 0x03.
    QTest::newRow("panel row 7 fire") << "KV717ZC8" << 0 << 7 << "Пожарный" << 17 << 0x83 << 4 << "110 - ПОЖАР" << true;
    QTest::newRow("panel row 1 door") << "KV717ZC8" << 0 << 1 << "Дверной" << 4 << 7 << 23 << "134 - ВХОД/ВЫХОД" << false;
    QTest::newRow("panel row 2 alarm") << "KV717Q8" << 0 << 2 << "Тревожный" << 7 << 1 << 16 << "123 - Т.К.ГРОМКАЯ" << false;
    QTest::newRow("panel row 8 service") << "KV717ZH8" << 0 << 8 << "Служебный" << 19 << 4 << 37 << "150 - НЕ ОХР.ЗОНА" << false;
    // 16 * 2 + 2 * 1 + 4 = 38. An expander's loops carry the flag from their first row on.
    QTest::newRow("expander 2 row 1 fire") << "KV717ZC8" << 2 << 1 << "Пожарный" << 38 << 0x83 << 4 << "110 - ПОЖАР" << true;
    QTest::newRow("expander 8 row 8 guard") << "KV717ZC8" << 8 << 8 << "Охранный" << 148 << 5 << 20 << "131 - ПЕРИМЕТР" << false;
    QTest::newRow("expander 1 row 4 silent") << "KV717ZC8" << 1 << 4 << "Тихий тревожный" << 28 << 2 << 15 << "122 - Т.К.ТИХАЯ" << false;
    // The 2-loop model shows its loops 1 and 2 in rows 7 and 8 and keeps them at those rows'
    // offsets, 17 and 19.
    QTest::newRow("pair loop 1 fire") << "KV717Q2" << 0 << 7 << "Пожарный" << 17 << 0x83 << 4 << "110 - ПОЖАР" << true;
    QTest::newRow("pair loop 2 alarm") << "KV717Q2" << 0 << 8 << "Тревожный" << 19 << 1 << 16 << "123 - Т.К.ГРОМКАЯ" << false;
}

void WindowLoopsTest::typeChoice()
{
    QFETCH(QString, model);
    QFETCH(int, expander);
    QFETCH(int, row);
    QFETCH(QString, type);
    QFETCH(int, typeOffset);
    QFETCH(int, typeByte);
    QFETCH(int, eventByte);
    QFETCH(QString, eventText);
    QFETCH(bool, resetChecked);

    auto window = StartWindow({{QStringLiteral("devicetype"), model}});
    if (expander > 0)
        QVERIFY(ShowExpander(*window, expander));
    // Taken after the expander is switched on, so that the type choice alone can account for a
    // difference.
    const QByteArray before = ImageBytes(*window);

    QVERIFY(Choose(Find<QComboBox>(window.get(), "FShlfType", row), type));

    const QByteArray after = ImageBytes(*window);
    // QByteArray holds char, which may be signed: without the cast 0x83 could read as -125 and
    // fail against 131.
    QCOMPARE(quint8(after[typeOffset]), quint8(typeByte));
    QCOMPARE(quint8(after[typeOffset + 1]), quint8(eventByte));
    // Choosing a type may touch that loop's two bytes and nothing else in the image.
    for (int offset : Differences(before, after))
        QVERIFY2(offset == typeOffset || offset == typeOffset + 1, qPrintable(QString::number(offset)));
    auto *event = Find<QComboBox>(window.get(), "ShlfEvent", row);
    QCOMPARE(event->currentText(), eventText);
    QVERIFY(event->isEnabled());
    auto *reset = Find<QCheckBox>(window.get(), "CheckBoxFire", row);
    QCOMPARE(reset->isChecked(), resetChecked);
    // The reset box is open to the user just where the type is fire, the same rows in which it
    // comes up ticked.
    QCOMPARE(reset->isEnabled(), resetChecked);
}

void WindowLoopsTest::offKeepsEvent()
{
    auto window = StartWindow();
    QVERIFY(Choose(Find<QComboBox>(window.get(), "FShlfType", 8), QStringLiteral("Отключен")));
    // The whole byte becomes 0, the reset flag included, while the event code 4 in the next byte
    // stays.
    QCOMPARE(quint8(ImageBytes(*window)[19]), quint8(0));
    QCOMPARE(quint8(ImageBytes(*window)[20]), quint8(4));
    QVERIFY(!Find<QComboBox>(window.get(), "ShlfEvent", 8)->isEnabled());
    QVERIFY(!Find<QCheckBox>(window.get(), "CheckBoxFire", 8)->isChecked());
    QVERIFY(!Find<QCheckBox>(window.get(), "CheckBoxFire", 8)->isEnabled());

    // A later type brings the event box back with that type's default.
    QVERIFY(Choose(Find<QComboBox>(window.get(), "FShlfType", 8), QStringLiteral("Охранный")));
    QVERIFY(Find<QComboBox>(window.get(), "ShlfEvent", 8)->isEnabled());
    // The code 4 kept so far is replaced by 20, the guard type's default event.
    QCOMPARE(quint8(ImageBytes(*window)[20]), quint8(20));
}

void WindowLoopsTest::eventChoice()
{
    auto window = StartWindow();
    QVERIFY(Choose(Find<QComboBox>(window.get(), "ShlfEvent", 1), QStringLiteral("110 - ПОЖАР")));
    QCOMPARE(quint8(ImageBytes(*window)[5]), quint8(4));
    QVERIFY(Choose(Find<QComboBox>(window.get(), "ShlfEvent", 5), QStringLiteral("651 - РЕЗЕРВ")));
    // Row 5 has its type at 2 * 5 + 3 = 13, so its event is at 14.
    QCOMPARE(quint8(ImageBytes(*window)[14]), quint8(222));
    QVERIFY(ShowExpander(*window, 3));
    // A switched-off loop takes no event until it has a type.
    QVERIFY(!Choose(Find<QComboBox>(window.get(), "ShlfEvent", 2), QStringLiteral("123 - Т.К.ГРОМКАЯ")));
    QVERIFY(Choose(Find<QComboBox>(window.get(), "FShlfType", 2), QStringLiteral("Охранный")));
    QVERIFY(Choose(Find<QComboBox>(window.get(), "ShlfEvent", 2), QStringLiteral("123 - Т.К.ГРОМКАЯ")));
    // 16 * 3 + 2 * 2 + 4 = 56 is the type of expander 3's loop 2, and its event follows at 57.
    QCOMPARE(quint8(ImageBytes(*window)[16 * 3 + 2 * 2 + 5]), quint8(16));
}

void WindowLoopsTest::resetBox_data()
{
    QTest::addColumn<int>("expander");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("offset");
    QTest::newRow("panel row 8") << 0 << 8 << 19;
    // 16 * 5 + 2 * 6 + 4 = 96, the type byte that holds the flag.
    QTest::newRow("expander 5 row 6") << 5 << 6 << 16 * 5 + 2 * 6 + 4;
}

void WindowLoopsTest::resetBox()
{
    QFETCH(int, expander);
    QFETCH(int, row);
    QFETCH(int, offset);
    auto window = StartWindow();
    if (expander > 0)
        QVERIFY(ShowExpander(*window, expander));
    auto *type = Find<QComboBox>(window.get(), "FShlfType", row);
    // A loop that is fire already is left as it is; choosing fire for another sets the flag, so
    // both cases start from 0x83.
    if (type->currentText() != QStringLiteral("Пожарный"))
        QVERIFY(Choose(type, QStringLiteral("Пожарный")));
    const QByteArray before = ImageBytes(*window);
    QCOMPARE(quint8(before[offset]), quint8(0x83));

    auto *reset = Find<QCheckBox>(window.get(), "CheckBoxFire", row);
    QVERIFY(Click(reset));
    // One click clears bit 7 and leaves the type: 0x83 becomes 0x03, and no other byte moves.
    QCOMPARE(Differences(before, ImageBytes(*window)), QList<int>({offset}));
    QCOMPARE(quint8(ImageBytes(*window)[offset]), quint8(0x03));
    QVERIFY(Click(reset));
    // The second click brings back the whole image, not just this byte.
    QCOMPARE(ImageBytes(*window), before);
}

void WindowLoopsTest::zoneLabels()
{
    auto window = StartWindow();
    QCOMPARE(ZoneLabels(*window), QStringList({"01", "02", "03", "04", "05", "06", "07", "08"}));
    QVERIFY(ShowExpander(*window, 1));
    QCOMPARE(ZoneLabels(*window), QStringList({"09", "10", "11", "12", "13", "14", "15", "16"}));
    QVERIFY(ShowExpander(*window, 8));
    // Row r of expander n is zone 8n + r, so expander 8 starts at 8 * 8 + 1 = 65.
    QCOMPARE(ZoneLabels(*window), QStringList({"65", "66", "67", "68", "69", "70", "71", "72"}));
    QVERIFY(Click(Find<QRadioButton>(window.get(), "SwPanel")));
    QCOMPARE(ZoneLabels(*window).first(), QStringLiteral("01"));
}

void WindowLoopsTest::entryDelayFollowsLoop1_data()
{
    QTest::addColumn<int>("expander");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("enabled");
    // The default image has a door loop 1, so the entry delay starts enabled.
    QTest::newRow("row 1 alarm") << 0 << 1 << "Тревожный" << false;
    QTest::newRow("row 1 off") << 0 << 1 << "Отключен" << false;
    QTest::newRow("row 2 off") << 0 << 2 << "Отключен" << true;
    // Row 1 of an expander uses the same controls as the panel's loop 1 but is another loop, so
    // the entry delay has to stay enabled.
    QTest::newRow("expander row 1 off") << 4 << 1 << "Отключен" << true;
}

void WindowLoopsTest::entryDelayFollowsLoop1()
{
    QFETCH(int, expander);
    QFETCH(int, row);
    QFETCH(QString, type);
    QFETCH(bool, enabled);
    auto window = StartWindow();
    auto *delay = Find<QComboBox>(window.get(), "DelayInBox");
    QVERIFY(delay->isEnabled());
    if (expander > 0)
        QVERIFY(ShowExpander(*window, expander));
    QVERIFY(Choose(Find<QComboBox>(window.get(), "FShlfType", row), type));
    QCOMPARE(delay->isEnabled(), enabled);
    // A locked delay box takes the window's colour as its background, so that it looks locked as
    // well.
    const QColor background = QApplication::palette().color(enabled ? QPalette::Base : QPalette::Window);
    QCOMPARE(delay->palette().color(QPalette::Base), background);

    // Where loop 1 stopped being a door, making it one again has to unlock the box and give it
    // back its normal background.
    if (expander == 0 && row == 1) {
        QVERIFY(Choose(Find<QComboBox>(window.get(), "FShlfType", 1), QStringLiteral("Дверной")));
        QVERIFY(delay->isEnabled());
        QCOMPARE(delay->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    }
}

void WindowLoopsTest::oddImage_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("expander");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("typeByte");
    QTest::addColumn<int>("eventByte");
    QTest::addColumn<QString>("typeShown");
    QTest::addColumn<QString>("eventShown");
    QTest::addColumn<bool>("resetEnabled");
    QTest::addColumn<bool>("resetChecked");

    // In panel rows 1 to 6 bit 7 is no flag. 0x83 is then not the fire type and shows as
    // "Тревожный", just as 200 does in row 4; in row 7 the same byte is a flagged fire.
    QTest::newRow("panel row 3 flag set") << "KV717ZC8" << 0 << 3 << 0x83 << 4 << "Тревожный" << "110 - ПОЖАР" << false << false;
    QTest::newRow("panel row 7 flagged fire") << "KV717ZC8" << 0 << 7 << 0x83 << 4 << "Пожарный" << "110 - ПОЖАР" << true << true;
    // The flag is shown as stored even where the type does not allow it: the box is ticked but
    // locked.
    QTest::newRow("panel row 8 flag on alarm") << "KV717ZC8" << 0 << 8 << 0x81 << 16 << "Тревожный" << "123 - Т.К.ГРОМКАЯ" << false << true;
    // A door type outside row 1 has no entry in the row's list, so the type box stays empty.
    QTest::newRow("panel row 2 door") << "KV717ZC8" << 0 << 2 << 7 << 23 << "" << "134 - ВХОД/ВЫХОД" << false << false;
    QTest::newRow("panel row 4 type 200") << "KV717ZC8" << 0 << 4 << 200 << 20 << "Тревожный" << "131 - ПЕРИМЕТР" << false << false;
    // The events 0, 131 and 139 have no text to show and leave the event box empty, and the type
    // beside them is still shown.
    QTest::newRow("event 0") << "KV717ZC8" << 0 << 5 << 5 << 0 << "Охранный" << "" << false << false;
    QTest::newRow("event 131") << "KV717ZC8" << 0 << 5 << 5 << 131 << "Охранный" << "" << false << false;
    QTest::newRow("event 139") << "KV717ZC8" << 0 << 5 << 5 << 139 << "Охранный" << "" << false << false;
    QTest::newRow("expander type 6") << "KV717ZC8" << 1 << 1 << 6 << 222 << "" << "651 - РЕЗЕРВ" << false << false;
    QTest::newRow("expander type 7") << "KV717ZC8" << 1 << 2 << 7 << 222 << "" << "651 - РЕЗЕРВ" << false << false;
    // 0x13 shows as fire and 0x18 as no type, as the low four bits of each, 3 and 8, would have
    // it.
    QTest::newRow("expander type 0x13") << "KV717ZC8" << 1 << 3 << 0x13 << 4 << "Пожарный" << "110 - ПОЖАР" << true << false;
    QTest::newRow("expander type 0x18") << "KV717ZC8" << 1 << 3 << 0x18 << 222 << "" << "651 - РЕЗЕРВ" << false << false;
    QTest::newRow("expander flagged fire") << "KV717ZC8" << 1 << 4 << 0x83 << 4 << "Пожарный" << "110 - ПОЖАР" << true << true;
    QTest::newRow("expander event 255") << "KV717ZC8" << 1 << 5 << 1 << 255 << "Тревожный" << "" << false << false;
    // The 2-loop expander shows its rows 7 and 8 by the refresh, not by a loop view.
    QTest::newRow("pair loop 1 type 0") << "KV717Q2" << 0 << 7 << 0x00 << 4 << "" << "110 - ПОЖАР" << false << false;
    QTest::newRow("pair loop 1 flag on alarm") << "KV717Q2" << 0 << 7 << 0x81 << 16 << "Тревожный" << "123 - Т.К.ГРОМКАЯ" << false << true;
    // For the pair, bit 3 does not count towards the type: 0x8B without bits 7 and 3 is 3, fire.
    QTest::newRow("pair loop 2 fire, bit 3 set") << "KV717Q2" << 0 << 8 << 0x8B << 4 << "Пожарный" << "110 - ПОЖАР" << true << true;
    QTest::newRow("pair loop 2 door") << "KV717Q2" << 0 << 8 << 0x07 << 23 << "" << "134 - ВХОД/ВЫХОД" << false << false;
    QTest::newRow("pair loop 2 event 0") << "KV717Q2" << 0 << 8 << 0x04 << 0 << "Служебный" << "" << false << false;
}

void WindowLoopsTest::oddImage()
{
    QFETCH(QString, model);
    QFETCH(int, expander);
    QFETCH(int, row);
    QFETCH(int, typeByte);
    QFETCH(int, eventByte);
    QFETCH(QString, typeShown);
    QFETCH(QString, eventShown);
    QFETCH(bool, resetEnabled);
    QFETCH(bool, resetChecked);

    auto window = StartWindow({{QStringLiteral("devicetype"), model}});
    kv717::ProgramState &state = window->State();
    // Row 8 of the panel gives 2 * 8 + 3 = 19, and row 3 of expander 1 gives 16 + 6 + 4 = 26. Row
    // 1 is out of step with the rest of the panel and has its own case.
    const int typeOffset = expander == 0 ? (row == 1 ? 4 : 2 * row + 3) : 16 * expander + 2 * row + 4;
    state.Image(typeOffset) = quint8(typeByte);
    state.Image(typeOffset + 1) = quint8(eventByte);
    // One bit for each expander, from the top: expander 1 is 0x80, expander 3 would be 0x20. The
    // byte is overwritten, so the expander under test is the one switched on.
    if (expander > 0)
        state.Image(21) = quint8(0x80 >> (expander - 1));
    // Taken before anything is refreshed: the comparison at the end proves that showing an odd
    // byte does not correct it in the image.
    const QByteArray image = ImageBytes(*window);
    // The bytes were written behind the controls' back, so they show nothing of them until this
    // call.
    window->RefreshControls();
    if (expander > 0)
        QVERIFY(Click(Find<QRadioButton>(window.get(), "SwExpZone", expander)));

    auto *type = Find<QComboBox>(window.get(), "FShlfType", row);
    auto *event = Find<QComboBox>(window.get(), "ShlfEvent", row);
    QCOMPARE(type->currentText(), typeShown);
    QCOMPARE(event->currentText(), eventShown);
    // An event box is locked only for a loop shown as switched off; an empty type does not lock it.
    QVERIFY(event->isEnabled());
    // In the panel view the reset boxes of rows 1 to 6 are hidden, so the two reset columns are
    // not compared for those rows.
    if (row >= 7 || expander > 0) {
        auto *reset = Find<QCheckBox>(window.get(), "CheckBoxFire", row);
        QCOMPARE(reset->isEnabled(), resetEnabled);
        QCOMPARE(reset->isChecked(), resetChecked);
    }
    QCOMPARE(ImageBytes(*window), image);
}

void WindowLoopsTest::panelViewAfterExpanderView()
{
    auto window = StartWindow();
    // Kept as texts before the view changes, since the same boxes will show the expander's loops
    // in between.
    const QStringList panelTypes = [&] {
        QStringList types;
        for (int r = 1; r <= 8; ++r)
            types << Find<QComboBox>(window.get(), "FShlfType", r)->currentText();
        return types;
    }();
    QVERIFY(ShowExpander(*window, 3));
    for (int r = 1; r <= 8; ++r) {
        // isHidden() and not isVisible(): the window itself is not shown here, and a child of an
        // unshown window is never visible.
        QVERIFY(!Find<QCheckBox>(window.get(), "CheckBoxFire", r)->isHidden());
        QCOMPARE(Find<QComboBox>(window.get(), "FShlfType", r)->currentText(), QStringLiteral("Отключен"));
        QVERIFY(!Find<QComboBox>(window.get(), "ShlfEvent", r)->isEnabled());
        // Six choices in each row, row 1 included, although the panel's row 1 also offers
        // "Дверной". The lists therefore depend on the view and must be right again after the way
        // back.
        QCOMPARE(Find<QComboBox>(window.get(), "FShlfType", r)->count(), 6);
    }
    // Switching the expander on came before this, so from here on nothing but the change of view
    // could alter the image.
    const QByteArray image = ImageBytes(*window);
    QVERIFY(Click(Find<QRadioButton>(window.get(), "SwPanel")));
    QCOMPARE(window->State().ActiveExpander, 0);
    for (int r = 1; r <= 8; ++r) {
        // On the panel just rows 7 and 8 have a visible reset box.
        QCOMPARE(Find<QCheckBox>(window.get(), "CheckBoxFire", r)->isHidden(), r <= 6);
        QCOMPARE(Find<QComboBox>(window.get(), "FShlfType", r)->currentText(), panelTypes[r - 1]);
        QVERIFY(Find<QComboBox>(window.get(), "ShlfEvent", r)->isEnabled());
    }
    QCOMPARE(ImageBytes(*window), image);
}

QTEST_MAIN(WindowLoopsTest)
#include "tst_window_loops.moc"
