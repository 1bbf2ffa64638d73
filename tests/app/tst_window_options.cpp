// Expanders, delays, the radio channel fields and the transmitter options.

#include "WindowFixture.h"

#include "app/widgets/SpinButtons.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace fixture;

namespace {

/// Types text into a field after selecting what it holds, key by key.
void Type(QLineEdit *field, const QString &text)
{
    // The selection makes the first key replace the old text. Empty text needs its own branch,
    // because keyClicks with an empty string sends no keys and would leave the old content in
    // place; Backspace deletes the selection instead.
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

// Runs the field's leave handling by delivering a FocusOut event straight to it. sendEvent is
// synchronous, so the effects can be checked as soon as this returns, and the test doesn't depend
// on the window really holding the keyboard focus.
void LeaveField(QLineEdit *field)
{
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &leave);
}

} // namespace

// Drives the window through widgets found by object name and checks them against the bytes of the
// image in State(). Display tests write image bytes, call RefreshControls() and read the widgets;
// editing tests work a widget and then read the bytes. A test function starts its own window, so
// no image or view state carries over from one to the next.
class WindowOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void zoneExpandersShownFromMask();
    void zoneExpanderOnAndOff();
    void partitionExpander();
    void delaysShown_data();
    // QtTest pairs this slot with delaysShown_data by name and runs it once per row. The names and
    // types given to QFETCH must match the columns added there, or the test fails at run time.
    void delaysShown();
    void delayChoice_data();
    void delayChoice();
    void entryDelayNeedsDoorByte();
    void periodField_data();
    void periodField();
    void periodRaisedOnLeaving_data();
    void periodRaisedOnLeaving();
    void countFields_data();
    void countFields();
    void spinners();
    void refreshLimitsFigures_data();
    void refreshLimitsFigures();
    void transmitterOptionsShown_data();
    void transmitterOptionsShown();
    void transmitterOptionChoice();
    void pairExpanderAfterExpanderView();
};

// Box n belongs to bit 0x80 >> (n - 1) of byte 21, so the highest bit is expander 1. The mask 0x81
// therefore means expanders 1 and 8.
void WindowOptionsTest::zoneExpandersShownFromMask()
{
    auto window = StartWindow();
    // Switching an expander on also moves the view to it, so the refresh below starts from
    // expander 4 and has to bring the view back to the panel.
    QVERIFY(Click(Find<QCheckBox>(window.get(), "ZoneExpBox", 4)));
    window->State().Image(21) = 0x81;
    window->RefreshControls();
    for (int n = 1; n <= 8; ++n) {
        const bool on = n == 1 || n == 8;
        QCOMPARE(Find<QCheckBox>(window.get(), "ZoneExpBox", n)->isChecked(), on);
        QCOMPARE(Find<QRadioButton>(window.get(), "SwExpZone", n)->isEnabled(), on);
    }
    QVERIFY(Find<QRadioButton>(window.get(), "SwPanel")->isChecked());
    QCOMPARE(window->State().ActiveExpander, 0);
    // Setting the check boxes during a refresh must not write back into the mask they were read
    // from.
    QCOMPARE(quint8(window->State().Image(21)), quint8(0x81));
}

void WindowOptionsTest::zoneExpanderOnAndOff()
{
    auto window = StartWindow();
    const QByteArray before = ImageBytes(*window);
    auto *onOff = Find<QCheckBox>(window.get(), "ZoneExpBox", 3);
    auto *view = Find<QRadioButton>(window.get(), "SwExpZone", 3);
    QVERIFY(!view->isEnabled());

    QVERIFY(Click(onOff));
    // Expander 3 is 0x80 >> 2 = 0x20.
    QCOMPARE(quint8(window->State().Image(21)), quint8(0x20));
    QCOMPARE(Differences(before, ImageBytes(*window)), QList<int>({21}));
    QVERIFY(view->isEnabled());
    QVERIFY(view->isChecked());
    QCOMPARE(window->State().ActiveExpander, 3);
    // An expander's eight rows continue the numbering after the panel's own eight zones: expander
    // 3 starts at 3 * 8 + 1 = 25 and ends at 32.
    QCOMPARE(Find<QLabel>(window.get(), "ZonaLabel", 1)->text(), QStringLiteral("25"));
    QCOMPARE(Find<QLabel>(window.get(), "ZonaLabel", 8)->text(), QStringLiteral("32"));

    // Switching off the expander in view must undo all of it: the image returns to its earlier
    // bytes, the view button is disabled again and the rows go back to the panel's zones, since a
    // disabled expander can't stay in view.
    QVERIFY(Click(onOff));
    QCOMPARE(ImageBytes(*window), before);
    QVERIFY(!view->isEnabled());
    QVERIFY(Find<QRadioButton>(window.get(), "SwPanel")->isChecked());
    QCOMPARE(window->State().ActiveExpander, 0);
    QCOMPARE(Find<QLabel>(window.get(), "ZonaLabel", 1)->text(), QStringLiteral("01"));
}

// On this model the expanders have their own boxes, ExpBox, but keep the same bit order in byte
// 21. Box 4 gives 0x10, adding box 1 gives 0x90, and clearing box 4 leaves 0x80, so a click must
// touch just its own bit.
void WindowOptionsTest::partitionExpander()
{
    auto window = StartWindow({{QStringLiteral("devicetype"), QStringLiteral("KV717ZH8")}});
    const QByteArray before = ImageBytes(*window);
    QVERIFY(Click(Find<QCheckBox>(window.get(), "ExpBox", 4)));
    QCOMPARE(quint8(window->State().Image(21)), quint8(0x10));
    QCOMPARE(Differences(before, ImageBytes(*window)), QList<int>({21}));
    QVERIFY(Click(Find<QCheckBox>(window.get(), "ExpBox", 1)));
    QCOMPARE(quint8(window->State().Image(21)), quint8(0x90));
    QVERIFY(Click(Find<QCheckBox>(window.get(), "ExpBox", 4)));
    QCOMPARE(quint8(window->State().Image(21)), quint8(0x80));

    // 0x41 is 0x40 | 0x01, which are boxes 2 and 8.
    window->State().Image(21) = 0x41;
    window->RefreshControls();
    for (int n = 1; n <= 8; ++n)
        QCOMPARE(Find<QCheckBox>(window.get(), "ExpBox", n)->isChecked(), n == 2 || n == 8);
    QCOMPARE(quint8(window->State().Image(21)), quint8(0x41));
}

// The low four bits of the byte are the entry index, in steps of five seconds, and bits 4 and 5
// are the exit index. 0x13 is entry index 3, shown as 15, and exit index 1, shown as 30. An index
// beyond the list, such as entry 13 or exit 3, shows an empty box.
void WindowOptionsTest::delaysShown_data()
{
    QTest::addColumn<int>("delayByte");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("exit");
    QTest::newRow("0x13") << 0x13 << "15" << "30";
    QTest::newRow("0x2C") << 0x2C << "60" << "60";
    QTest::newRow("entry index 13") << 0x0D << "" << "0";
    QTest::newRow("entry index 15, exit index 3") << 0x3F << "" << "";
    QTest::newRow("upper bits ignored") << 0xC5 << "25" << "0";
}

void WindowOptionsTest::delaysShown()
{
    QFETCH(int, delayByte);
    QFETCH(QString, entry);
    QFETCH(QString, exit);
    auto window = StartWindow({{QStringLiteral("devicetype"), QStringLiteral("KV717Q8")}});
    window->State().Image(6) = quint8(delayByte);
    window->RefreshControls();
    QCOMPARE(Find<QComboBox>(window.get(), "DelayInBox")->currentText(), entry);
    QCOMPARE(Find<QComboBox>(window.get(), "DelayOutBox")->currentText(), exit);
    // An index the boxes can't show must survive the refresh; an empty box is no reason to rewrite
    // the byte.
    QCOMPARE(quint8(window->State().Image(6)), quint8(delayByte));
}

// The two boxes treat the rest of the byte differently. An entry choice replaces the low four bits
// and keeps the upper four, so 0xD3 becomes 0xDC. An exit choice keeps the low four bits but
// clears bits 6 and 7, so 0xD3 becomes 0x23 and not 0xE3.
void WindowOptionsTest::delayChoice_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("after");
    QTest::newRow("exit 60 over 0xD3") << 0xD3 << "DelayOutBox" << "60" << 0x23;
    QTest::newRow("entry 60 over 0xD3") << 0xD3 << "DelayInBox" << "60" << 0xDC;
    QTest::newRow("entry 0") << 0x19 << "DelayInBox" << "0" << 0x10;
    QTest::newRow("exit 0") << 0x19 << "DelayOutBox" << "0" << 0x09;
}

void WindowOptionsTest::delayChoice()
{
    QFETCH(int, before);
    QFETCH(QString, box);
    QFETCH(QString, choice);
    QFETCH(int, after);
    auto window = StartWindow();
    window->State().Image(6) = quint8(before);
    // The entry box is enabled when this byte is exactly 7; without it the entry rows could not
    // make their choice.
    window->State().Image(4) = 7;
    window->RefreshControls();
    // Taken after the refresh, so that the comparison shows just what the choice itself changed.
    const QByteArray image = ImageBytes(*window);
    QVERIFY(Choose(Find<QComboBox>(window.get(), box), choice));
    QCOMPARE(quint8(window->State().Image(6)), quint8(after));
    QCOMPARE(Differences(image, ImageBytes(*window)), QList<int>({6}));
}

void WindowOptionsTest::entryDelayNeedsDoorByte()
{
    auto window = StartWindow();
    auto *entry = Find<QComboBox>(window.get(), "DelayInBox");
    // The whole byte counts: a door type with the reset flag set is no door loop here.
    window->State().Image(4) = 0x87;
    window->RefreshControls();
    QVERIFY(!entry->isEnabled());
    // A disabled entry box takes the window's background colour and regains the normal field
    // colour once enabled, so the palette has to be updated along with the enabled state.
    QCOMPARE(entry->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Window));
    QVERIFY(!Choose(entry, QStringLiteral("30")));
    window->State().Image(4) = 7;
    window->RefreshControls();
    QVERIFY(entry->isEnabled());
    QCOMPARE(entry->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
}

// The period is stored low byte first in bytes 2 and 3: 500 is cut to 300 = 0x012C, giving 0x2C
// and 0x01. Text that is no number falls back to 45. The upper limit applies while typing but the
// lower one does not, because 12 may be the start of 120.
void WindowOptionsTest::periodField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::newRow("500") << "500" << "300" << 0x2C << 0x01;
    QTest::newRow("empty") << "" << "45" << 45 << 0;
    QTest::newRow("not a number") << "x" << "45" << 45 << 0;
    QTest::newRow("leading zero") << "045" << "45" << 45 << 0;
    QTest::newRow("below the limit while typing") << "12" << "12" << 12 << 0;
    QTest::newRow("256") << "256" << "256" << 0 << 1;
}

void WindowOptionsTest::periodField()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, low);
    QFETCH(int, high);
    auto window = StartWindow({{QStringLiteral("devicetype"), QStringLiteral("KV717LM")}});
    auto *field = Find<QLineEdit>(window.get(), "RadioCheckBox");
    Type(field, typed);
    QCOMPARE(field->text(), shown);
    QCOMPARE(quint8(window->State().Image(2)), quint8(low));
    QCOMPARE(quint8(window->State().Image(3)), quint8(high));
}

// The lower limit of 30 is applied when the field loses focus, to the text and the stored value
// alike. Values from 30 up pass unchanged.
void WindowOptionsTest::periodRaisedOnLeaving_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("stored");
    QTest::newRow("12") << "12" << "30" << 30;
    QTest::newRow("negative") << "-5" << "30" << 30;
    QTest::newRow("30 stays") << "30" << "30" << 30;
    QTest::newRow("120 stays") << "120" << "120" << 120;
}

void WindowOptionsTest::periodRaisedOnLeaving()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, stored);
    auto window = StartWindow({{QStringLiteral("devicetype"), QStringLiteral("KV717LD")}});
    auto *field = Find<QLineEdit>(window.get(), "RadioCheckBox");
    field->setText(typed);
    LeaveField(field);
    QCOMPARE(field->text(), shown);
    QCOMPARE(window->State().Image(2) | (window->State().Image(3) << 8), stored);
}

// Numbers are limited to 1 to 15, while text that is no number gets the field's default, 8 for
// alarm and 5 for change. A negative number is still a number, so -3 becomes 1 and not 8. Typed by
// key, a lone minus sign would already count as unreadable.
void WindowOptionsTest::countFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("stored");
    QTest::newRow("alarm 0") << "AlarmTxQuant" << 0 << "0" << "1" << 1;
    QTest::newRow("alarm 20") << "AlarmTxQuant" << 0 << "20" << "15" << 15;
    QTest::newRow("alarm ab") << "AlarmTxQuant" << 0 << "ab" << "8" << 8;
    QTest::newRow("alarm empty") << "AlarmTxQuant" << 0 << "" << "8" << 8;
    QTest::newRow("alarm 7") << "AlarmTxQuant" << 0 << "7" << "7" << 7;
    QTest::newRow("alarm negative") << "AlarmTxQuant" << 0 << "-3" << "1" << 1;
    QTest::newRow("change 0") << "ChangeTxQuant" << 1 << "0" << "1" << 1;
    QTest::newRow("change 99") << "ChangeTxQuant" << 1 << "99" << "15" << 15;
    QTest::newRow("change ab") << "ChangeTxQuant" << 1 << "ab" << "5" << 5;
    QTest::newRow("change 12") << "ChangeTxQuant" << 1 << "12" << "12" << 12;
    QTest::newRow("change negative") << "ChangeTxQuant" << 1 << "-40" << "1" << 1;
}

void WindowOptionsTest::countFields()
{
    QFETCH(QString, field);
    QFETCH(int, offset);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, stored);
    auto window = StartWindow({{QStringLiteral("devicetype"), QStringLiteral("KV717LM")}});
    auto *edit = Find<QLineEdit>(window.get(), field);
    // Pasted as a whole, so the text is judged as the user meant it.
    edit->setText(typed);
    QCOMPARE(edit->text(), shown);
    QCOMPARE(int(window->State().Image(offset)), stored);
}

// The buttons work on the number in the field, so a step must start from the text just set, stop
// at the limit and reach the image as well.
void WindowOptionsTest::spinners()
{
    auto window = StartWindow({{QStringLiteral("devicetype"), QStringLiteral("KV717LD")}});
    auto *alarm = Find<kv717app::SpinButtons>(window.get(), "AlarmTxQuantSpin");
    QCOMPARE(alarm->minimum(), 1);
    QCOMPARE(alarm->maximum(), 15);
    auto *field = Find<QLineEdit>(window.get(), "AlarmTxQuant");
    field->setText(QStringLiteral("14"));
    alarm->step(+1);
    QCOMPARE(field->text(), QStringLiteral("15"));
    // A step at the maximum leaves 15 in place; it neither wraps to 1 nor goes past the limit.
    alarm->step(+1);
    QCOMPARE(field->text(), QStringLiteral("15"));
    QCOMPARE(int(window->State().Image(0)), 15);

    auto *period = Find<kv717app::SpinButtons>(window.get(), "RadioCheckSpin");
    QCOMPARE(period->minimum(), 30);
    QCOMPARE(period->maximum(), 300);
    Find<QLineEdit>(window.get(), "RadioCheckBox")->setText(QStringLiteral("31"));
    // From 31 the first step reaches 30 and the second has to stay there, although typing would
    // accept a smaller number for the moment.
    period->step(-1);
    period->step(-1);
    QCOMPARE(Find<QLineEdit>(window.get(), "RadioCheckBox")->text(), QStringLiteral("30"));
    QCOMPARE(int(window->State().Image(2)), 30);
    // QRect::right() is left + width - 1, so adding 1 means the buttons start right at the field's
    // edge with no gap or overlap.
    QCOMPARE(period->geometry().left(), Find<QLineEdit>(window.get(), "RadioCheckBox")->geometry().right() + 1);
}

// The four bytes are the two counts and the period, low byte first. 0xC8 and 0x10 (200 and 16)
// both become 15, and 0x01F4 (500) becomes 0x012C (300). A refresh also raises a short period at
// once, 10 to 30, without waiting for the field to be left. The explicit length of 4 is needed
// because the data holds zero bytes, at which a plain C string would end.
void WindowOptionsTest::refreshLimitsFigures_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("panel, zero counts") << "KV717ZC8" << QByteArray("\x00\x00\x2D\x00", 4) << QByteArray("\x01\x01\x2D\x00", 4);
    QTest::newRow("panel, large figures") << "KV717Q8" << QByteArray("\xC8\x10\xF4\x01", 4) << QByteArray("\x0F\x0F\x2C\x01", 4);
    QTest::newRow("transmitter, short period") << "KV717LD" << QByteArray("\x03\x04\x0A\x00", 4) << QByteArray("\x03\x04\x1E\x00", 4);
    QTest::newRow("transmitter, in range") << "KV717LM" << QByteArray("\x0F\x01\x2C\x01", 4) << QByteArray("\x0F\x01\x2C\x01", 4);
}

void WindowOptionsTest::refreshLimitsFigures()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, stored);
    auto window = StartWindow({{QStringLiteral("devicetype"), model}});
    // Twice: the second time the fields already show the limited figures, and the image
    // must still receive them.
    for (int pass = 0; pass < 2; ++pass) {
        // The first refresh has overwritten these bytes with the limited ones, so the raw figures
        // are put back for the second pass. QLineEdit emits no textChanged when the text stays the
        // same, so the write to the image can't depend on that signal.
        for (int i = 0; i < head.size(); ++i)
            window->State().Image(i) = quint8(head[i]);
        window->RefreshControls();
        QCOMPARE(ImageBytes(*window).left(4), stored);
    }
    QCOMPARE(Find<QLineEdit>(window.get(), "AlarmTxQuant")->text(), QString::number(quint8(stored[0])));
    QCOMPARE(Find<QLineEdit>(window.get(), "RadioCheckBox")->text(),
             QString::number(quint8(stored[2]) | (quint8(stored[3]) << 8)));
}

// Bit 0 selects the level button and bit 1 the slow one. The 0xFF row shows that the other bits
// don't affect the buttons.
void WindowOptionsTest::transmitterOptionsShown_data()
{
    QTest::addColumn<int>("options");
    QTest::addColumn<bool>("levelOne");
    QTest::addColumn<bool>("slow");
    QTest::newRow("0x00") << 0x00 << false << false;
    QTest::newRow("0x01") << 0x01 << true << false;
    QTest::newRow("0x02") << 0x02 << false << true;
    QTest::newRow("0xFF") << 0xFF << true << true;
}

void WindowOptionsTest::transmitterOptionsShown()
{
    QFETCH(int, options);
    QFETCH(bool, levelOne);
    QFETCH(bool, slow);
    auto window = StartWindow({{QStringLiteral("devicetype"), QStringLiteral("KV717LD")}});
    // From the opposite state, so every button has to move.
    window->State().Image(4) = quint8(~options & 0x03);
    window->RefreshControls();
    window->State().Image(4) = quint8(options);
    window->RefreshControls();

    QCOMPARE(Find<QRadioButton>(window.get(), "Active1Butt")->isChecked(), levelOne);
    QCOMPARE(Find<QRadioButton>(window.get(), "Active0Butt")->isChecked(), !levelOne);
    QCOMPARE(Find<QRadioButton>(window.get(), "SlowRCheck")->isChecked(), slow);
    QCOMPARE(Find<QRadioButton>(window.get(), "QuickRCheck")->isChecked(), !slow);
    // With the slow option set, the period has no use, so its field, buttons and labels are
    // disabled together.
    for (const char *name : {"RadioCheckBox", "RadioCheckSpin", "Label9", "Label10"})
        QCOMPARE(Find<QWidget>(window.get(), name)->isEnabled(), !slow);
    // The unused upper bits must come through a refresh unchanged, as with 0xFF.
    QCOMPARE(int(window->State().Image(4)), options);
}

void WindowOptionsTest::transmitterOptionChoice()
{
    auto window = StartWindow({{QStringLiteral("devicetype"), QStringLiteral("KV717LM")}});
    // The upper four bits are set beforehand so that a choice which rewrote the whole byte would
    // show. The clicks then give 0xF1, 0xF3 and finally 0xF0 again, each pair changing its own
    // bit.
    window->State().Image(4) = 0xF0;
    window->RefreshControls();
    const QByteArray before = ImageBytes(*window);

    QVERIFY(Click(Find<QRadioButton>(window.get(), "Active1Butt")));
    QCOMPARE(int(window->State().Image(4)), 0xF1);
    QVERIFY(Click(Find<QRadioButton>(window.get(), "SlowRCheck")));
    QCOMPARE(int(window->State().Image(4)), 0xF3);
    QVERIFY(!Find<QWidget>(window.get(), "RadioCheckBox")->isEnabled());
    QVERIFY(!Find<QWidget>(window.get(), "Label10")->isEnabled());
    QVERIFY(Click(Find<QRadioButton>(window.get(), "Active0Butt")));
    QVERIFY(Click(Find<QRadioButton>(window.get(), "QuickRCheck")));
    QCOMPARE(int(window->State().Image(4)), 0xF0);
    QVERIFY(Find<QWidget>(window.get(), "RadioCheckBox")->isEnabled());
    QCOMPARE(ImageBytes(*window), before);
}

// Checks that changing the model while an expander is in view leaves nothing of that view behind:
// the rows must return to the panel's zones and show the new model's types.
void WindowOptionsTest::pairExpanderAfterExpanderView()
{
    auto window = StartWindow();
    QVERIFY(Click(Find<QCheckBox>(window.get(), "ZoneExpBox", 2)));
    QCOMPARE(window->State().ActiveExpander, 2);
    // Leaves row 7 switched off in the expander view, a state that the change of model has to
    // replace in both the type and the enabled event box.
    QVERIFY(Choose(Find<QComboBox>(window.get(), "FShlfType", 7), QStringLiteral("Отключен")));

    QVERIFY(ChooseModel(*window, QStringLiteral("KV717Q2")));
    QCOMPARE(window->State().ActiveExpander, 0);
    QVERIFY(Find<QComboBox>(window.get(), "ShlfEvent", 7)->isEnabled());
    QVERIFY(Find<QComboBox>(window.get(), "ShlfEvent", 8)->isEnabled());
    // Expander 2 would start its labels at 17, so 01 and 02 prove that the rows were relabelled.
    QCOMPARE(Find<QLabel>(window.get(), "ZonaLabel", 1)->text(), QStringLiteral("01"));
    QCOMPARE(Find<QLabel>(window.get(), "ZonaLabel", 2)->text(), QStringLiteral("02"));
    QCOMPARE(Find<QComboBox>(window.get(), "FShlfType", 7)->currentText(), QStringLiteral("Тревожный"));
    QCOMPARE(Find<QComboBox>(window.get(), "FShlfType", 8)->currentText(), QStringLiteral("Пожарный"));
    QVERIFY(Find<QCheckBox>(window.get(), "CheckBoxFire", 8)->isChecked());

    // Taken after the change of model, so the difference below covers the type choice alone. That
    // choice must change bytes 17 and 18 together; updating one without the other would leave the
    // pair inconsistent.
    const QByteArray before = ImageBytes(*window);
    QVERIFY(Choose(Find<QComboBox>(window.get(), "FShlfType", 7), QStringLiteral("Служебный")));
    QCOMPARE(Differences(before, ImageBytes(*window)), QList<int>({17, 18}));
    QCOMPARE(int(window->State().Image(17)), 4);
    QCOMPARE(int(window->State().Image(18)), 37);
}

// Creates the QApplication that widgets need and runs the private slots. The .moc include has to
// follow because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(WindowOptionsTest)
#include "tst_window_options.moc"
