// Windows opened from the menu on a small screen: the offscreen screen is 800×600,
// the room a 1600×1200 screen leaves at 200 %. Each window lies within the screen and
// every one of its buttons within the window.

#include "WindowFixture.h"

#include "app/dialogs/SeriesDialog.h"

#include <QAction>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using namespace fixture;

class WindowScreenFitTest : public QObject {
    Q_OBJECT

private slots:
    void init() { SetSettings({}); }
    void seriesDialogFits();
};

void WindowScreenFitTest::seriesDialogFits()
{
    const auto window = StartWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    Find<QAction>(window.get(), "SeriesItem")->trigger();
    const QList<kv717app::SeriesDialog *> dialogs = window->findChildren<kv717app::SeriesDialog *>();
    QCOMPARE(dialogs.size(), 1);
    QDialog *dialog = dialogs.front();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const QRect screen = dialog->screen()->availableGeometry();
    QVERIFY2(screen.width() < 900, "the screen leaves room enough for any size");
    QVERIFY2(screen.contains(dialog->geometry()),
             qPrintable(QStringLiteral("%1x%2 on %3x%4")
                            .arg(dialog->width()).arg(dialog->height()).arg(screen.width()).arg(screen.height())));
    for (const QPushButton *button : dialog->findChildren<QPushButton *>()) {
        const QRect place(button->mapTo(dialog, QPoint(0, 0)), button->size());
        QVERIFY2(dialog->rect().contains(place), qPrintable(button->text()));
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    }
    dialog->close();
}

QTEST_MAIN(WindowScreenFitTest)
#include "tst_window_screenfit.moc"
