// Input that never edits by accident: the mouse wheel over the drop-downs, and choosing
// the model that is already selected.

#include "WindowFixture.h"

#include <QWheelEvent>

using namespace fixture;

namespace {

/// One notch of the mouse wheel over the middle of a drop-down, turned down.
void TurnWheel(QComboBox *box)
{
    // The event takes the position twice, relative to the widget and to the screen, and both have
    // to name the same point.
    const QPointF centre = QRectF(box->rect()).center();
    // An angle delta of 120 is one standard notch; the negative sign turns the wheel down, which
    // in a plain QComboBox selects the next row.
    QWheelEvent turn(centre, box->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &turn);
}

} // namespace

// Compares the window before and after an input: the current row, the bytes of the settings image
// and the device in the window's state. The wheel and a repeated choice must leave these alone
// where they would be accidents, while a focused settings list and the arrow keys must still work.
class WindowInputTest : public QObject {
    Q_OBJECT
private slots:
    void wheelEditsOnlyFocusedLists_data();
    void wheelEditsOnlyFocusedLists();
    void keysStillChooseModel();
    void choosingSelectedModelChangesNothing();
};

void WindowInputTest::wheelEditsOnlyFocusedLists_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("changes");
    QTest::newRow("model list") << "DeviceTypeList" << false << false;
    // The exception among the lists: even with focus the wheel must not change the model. For the
    // other lists, "changes" equals "focused".
    QTest::newRow("model list with focus") << "DeviceTypeList" << true << false;
    QTest::newRow("loop type") << "FShlfType7" << false << false;
    QTest::newRow("loop type with focus") << "FShlfType7" << true << true;
    QTest::newRow("event") << "ShlfEvent3" << false << false;
    QTest::newRow("event with focus") << "ShlfEvent3" << true << true;
    QTest::newRow("entry delay") << "DelayInBox" << false << false;
    QTest::newRow("entry delay with focus") << "DelayInBox" << true << true;
}

void WindowInputTest::wheelEditsOnlyFocusedLists()
{
    QFETCH(QString, box);
    QFETCH(bool, focused);
    QFETCH(bool, changes);
    auto window = StartWindow();
    window->show();
    // A widget gets the keyboard focus only in an active window, so this wait has to come before
    // setFocus().
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto *list = Find<QComboBox>(window.get(), box);
    // The window starts with the focus on the model list.
    QWidget *focus = focused ? static_cast<QWidget *>(list) : Find<QWidget>(window.get(), "BtnClose");
    focus->setFocus();
    QTRY_VERIFY(focus->hasFocus());
    const int index = list->currentIndex();
    const QByteArray image = ImageBytes(*window);
    const QString device = window->State().CurrentDevice;

    TurnWheel(list);

    // The row and the image have to agree with "changes": a list that moves without editing the
    // image fails, and so does the reverse.
    QCOMPARE(list->currentIndex() != index, changes);
    QCOMPARE(ImageBytes(*window) != image, changes);
    // Expected to stay the same in every row, also where the turn does edit a setting.
    QCOMPARE(window->State().CurrentDevice, device);
    // The turn gave the list no focus either.
    QCOMPARE(list->hasFocus(), focused);
}

void WindowInputTest::keysStillChooseModel()
{
    auto window = StartWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto *models = Find<QComboBox>(window.get(), "DeviceTypeList");
    models->setFocus();
    QTRY_VERIFY(models->hasFocus());
    QTest::keyClick(models, Qt::Key_Down);
    // One press of Down moves one row, so entry 1 is expected because the window starts on entry
    // 0.
    QCOMPARE(window->State().CurrentDevice, kv717::DeviceCatalogue()[1].Id());
    QCOMPARE(Setting(QStringLiteral("devicetype")), kv717::DeviceCatalogue()[1].Id());
}

void WindowInputTest::choosingSelectedModelChangesNothing()
{
    auto window = StartWindow({{QStringLiteral("devicetype"), QStringLiteral("KV717ZH8")}});
    // The edit is what a reload of the model's factory settings would wipe out; without it, such a
    // reload could pass unseen.
    QVERIFY(Choose(Find<QComboBox>(window.get(), "FShlfType", 6), QStringLiteral("Пожарный")));
    const QByteArray edited = ImageBytes(*window);
    // Changed behind the running window, as a marker: if choosing ZH8 again stored the model, this
    // value would turn back to KV717ZH8 and the last check would fail.
    SetSettings({{QStringLiteral("devicetype"), QStringLiteral("KV717Q8")}});

    QVERIFY(ChooseModel(*window, QStringLiteral("KV717ZH8")));

    QCOMPARE(ImageBytes(*window), edited);
    QCOMPARE(Find<QComboBox>(window.get(), "FShlfType", 6)->currentText(), QStringLiteral("Пожарный"));
    // Nothing is stored either.
    QCOMPARE(Setting(QStringLiteral("devicetype")), QStringLiteral("KV717Q8"));
}

QTEST_MAIN(WindowInputTest)
#include "tst_window_input.moc"
