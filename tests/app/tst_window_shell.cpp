// Start-up, the port box, the menu, the About box, the status bar and the ways out.

#include "WindowFixture.h"

#include "app/shell/AppTitle.h"
#include "app/dialogs/DialogListModel.h"
#include "app/widgets/LoopTypeIcons.h"
#include "app/widgets/PortBox.h"
#include "app/widgets/ProgramIcon.h"
#include "app/desktop/ToolkitTranslation.h"
#include "link/PortName.h"
#include "link/SerialPort.h"
#include "link/SerialPortList.h"
#include "model/EventCatalogue.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QImageReader>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QDate>
#include <QDateTime>
#include <QFileSystemModel>
#include <QLocale>
#include <QMimeDatabase>

using namespace fixture;

namespace {

/// A port that only remembers what was done to it.
class RecordingPort : public kv717::SerialPort {
public:
    // The name is stored exactly as given, so a test can compare the full device path the window
    // passed on.
    void setPortName(const QString &name) override { m_name = name; }
    QString portName() const override { return m_name; }
    // Opening cannot fail here: the flag is set and the same true is returned. It stays set until
    // close() is called, which is what exitClosesPort relies on.
    bool open() override { return m_open = true; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    void flush() override {}
    // Reports the full length as sent, though the bytes go nowhere and nothing is ever received in
    // return.
    qint64 send(const QByteArray &bytes) override { return bytes.size(); }

private:
    QString m_name;
    bool m_open = false;
};


} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot named with _data
// supplies the rows for the test of the same name. toolkitTextsInRussian changes the translator
// and the default locale of the whole application, so it undoes both at its end.
class WindowShellTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartWithoutSettings();
    void storedModelIsSelected_data();
    void storedModelIsSelected();
    void badStoredValues_data();
    void badStoredValues();
    void startsWhenSettingsCannotBeStored();
    void pickingAnotherModelDiscardsEdits();
    void windowShape();
    void groupFramesLeaveTheirControlsClear();
    void captionsShownWhole_data();
    void captionsShownWhole();
    void loopRowsAsLaidOut();
    void eventTextsShownWhole();
    void windowFitsTheScreen_data();
    void windowFitsTheScreen();
    void messageBoxCaptionShownWhole();
    void loopTypePictures();
    void iconFileForWindows();
    void menu_data();
    void menu();
    void mnemonicsUniquePerLevel();
    void aboutBox();
    void typingPortNameFormsNameOnEachChange();
    void choosingPortFromList();
    void openingPortListAddsSystemPorts();
    void portNameReachesThePort();
    void portListOffersSystemPortsWhenOpened();
    void portListShowsDescriptions();
    void exitClosesPort_data();
    void exitClosesPort();
    void statusBar();
    void toolkitTextsInRussian();
};

// Starts without stored values and checks the defaults in three places that must agree: the
// controls, the state behind them and the settings, which hold the default port and model once the
// window has started.
void WindowShellTest::firstStartWithoutSettings()
{
    auto window = StartWindow();
    QCOMPARE(Find<QComboBox>(window.get(), "PortNameBox")->currentText(), QStringLiteral("COM1"));
    // The box and the setting hold the short name, PortName() the Windows device path made from
    // it. With the C++ escapes read, COM1 becomes \\.\COM1.
    QCOMPARE(window->PortName(), QStringLiteral("\\\\.\\COM1"));
    QCOMPARE(Find<QComboBox>(window.get(), "DeviceTypeList")->currentIndex(), 0);
    QCOMPARE(window->State().CurrentDevice, QStringLiteral("KV717ZC8"));
    QCOMPARE(window->State().ImageSize, 167);
    const auto defaults = kv717::FindModel(QStringLiteral("KV717ZC8"))->defaultImage;
    // The length is passed along with the pointer because an image is binary: without it
    // QByteArray would stop at the first zero byte.
    QCOMPARE(ImageBytes(*window), QByteArray(reinterpret_cast<const char *>(defaults.data()), int(defaults.size())));
    QCOMPARE(Setting(QStringLiteral("comportname")), QStringLiteral("COM1"));
    QCOMPARE(Setting(QStringLiteral("devicetype")), QStringLiteral("KV717ZC8"));
    // isNull() is stricter than isEmpty(): a path stored as an empty, non-null text would fail
    // here.
    QVERIFY(Setting(QStringLiteral("filepath")).isNull());

    QCOMPARE(window->windowTitle(), Title);
    QCOMPARE(kv717app::ApplicationTitle(), Title);
    QVERIFY(window->State().CurrentFileName.isEmpty());
    QCOMPARE(Find<QTabWidget>(window.get(), "PageMain")->currentWidget()->objectName(), QStringLiteral("PageShlf"));

    const QStringList events = kv717::EventCatalogue();
    for (int r = 1; r <= 8; ++r) {
        auto *box = Find<QComboBox>(window.get(), "ShlfEvent", r);
        // The indexes run from 0 to 177. The count and both ends are compared, so a missing, added
        // or shifted text shows up without going through the whole list.
        QCOMPARE(box->count(), 178);
        QCOMPARE(box->itemText(0), events.first());
        QCOMPARE(box->itemText(177), events.last());
    }
    auto *ports = Find<QComboBox>(window.get(), "PortNameBox");
    QVERIFY(ports->isEditable());
    // A lower bound, because the list may hold more names after the fixed sixteen. COMn has to
    // stand at index n - 1.
    QVERIFY(ports->count() >= 16);
    for (int n = 1; n <= 16; ++n)
        QCOMPARE(ports->itemText(n - 1), QStringLiteral("COM%1").arg(n));
}

void WindowShellTest::storedModelIsSelected_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(kv717::DeviceCatalogue().size()); ++i)
        QTest::newRow(kv717::DeviceCatalogue()[i].id) << i;
}

// The row carries an index and not an id, because the same number is used for the catalogue and
// for the list in the window: the two must keep the same order.
void WindowShellTest::storedModelIsSelected()
{
    QFETCH(int, index);
    const kv717::DeviceModel &model = kv717::DeviceCatalogue()[index];
    auto window = StartWindow({{QStringLiteral("devicetype"), model.Id()}});
    QCOMPARE(Find<QComboBox>(window.get(), "DeviceTypeList")->currentIndex(), index);
    QCOMPARE(window->State().CurrentDevice, model.Id());
    QCOMPARE(window->State().ImageSize, model.imageSize);
    QCOMPARE(ImageBytes(*window),
             QByteArray(reinterpret_cast<const char *>(model.defaultImage.data()), int(model.defaultImage.size())));
    // Starting must leave the stored model as it was, not put the default in its place.
    QCOMPARE(Setting(QStringLiteral("devicetype")), model.Id());
}

// The box text and the port name are separate columns because they can differ: a text that forms
// no port name stays in the box while the port keeps an earlier name.
void WindowShellTest::badStoredValues_data()
{
    QTest::addColumn<QString>("storedPort");
    QTest::addColumn<QString>("storedDevice");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<QString>("portName");
    QTest::addColumn<QString>("device");

    const QString com1 = QStringLiteral("\\\\.\\COM1");
    QTest::newRow("model id in lower case") << "COM1" << "kv717zc8" << "COM1" << com1 << "KV717ZC8";
    QTest::newRow("empty model id") << "COM1" << "" << "COM1" << com1 << "KV717ZC8";
    QTest::newRow("unknown model id") << "COM1" << "KV717XX" << "COM1" << com1 << "KV717ZC8";
    // "com3" stays in the box and in the settings as it was stored, but in lower case it forms no
    // port name, so PortName() is still that of COM1.
    QTest::newRow("lower-case port") << "com3" << "KV717Q8" << "com3" << com1 << "KV717Q8";
    QTest::newRow("two-digit port") << "COM12" << "KV717LM" << "COM12" << "\\\\.\\COM12" << "KV717LM";
    // A device path needs no prefix and passes through unchanged, so all three forms of it are
    // equal.
    QTest::newRow("device path") << "/dev/ttyUSB0" << "KV717Q2" << "/dev/ttyUSB0" << "/dev/ttyUSB0" << "KV717Q2";
    // An empty port is replaced in the box too, unlike "com3", which is kept there.
    QTest::newRow("empty port") << "" << "KV717ZH8" << "COM1" << com1 << "KV717ZH8";
}

void WindowShellTest::badStoredValues()
{
    QFETCH(QString, storedPort);
    QFETCH(QString, storedDevice);
    QFETCH(QString, boxText);
    QFETCH(QString, portName);
    QFETCH(QString, device);
    auto window = StartWindow({{QStringLiteral("comportname"), storedPort}, {QStringLiteral("devicetype"), storedDevice}});
    QCOMPARE(Find<QComboBox>(window.get(), "PortNameBox")->currentText(), boxText);
    QCOMPARE(window->PortName(), portName);
    QCOMPARE(window->State().CurrentDevice, device);
    QCOMPARE(Find<QComboBox>(window.get(), "DeviceTypeList")->currentIndex(), kv717::CatalogueIndexOf(device));
    // What was settled on is written back: after "KV717XX" the setting reads KV717ZC8, so the next
    // start finds a known model. The port setting follows the box text, not the port name.
    QCOMPARE(Setting(QStringLiteral("devicetype")), device);
    QCOMPARE(Setting(QStringLiteral("comportname")), boxText);
}

// The window must start with its defaults and stay usable when its settings have nowhere to go.
// The order matters: the settings are emptied while their folder can still be written, and only
// then is the folder blocked.
void WindowShellTest::startsWhenSettingsCannotBeStored()
{
    SetSettings({});
    // A plain file where the settings folder belongs: nothing can be stored.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Merovata");
    // The folder has to go first, since a file cannot be opened for writing under the name of an
    // existing directory.
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    // The file stays empty. Its presence alone keeps a folder of that name from being created.
    blocker.close();

    TForm1 window;
    QCOMPARE(window.State().CurrentDevice, QStringLiteral("KV717ZC8"));
    QCOMPARE(window.PortName(), QStringLiteral("\\\\.\\COM1"));
    // The change of model has to take effect in the window even though the choice cannot be
    // stored.
    QVERIFY(ChooseModel(window, QStringLiteral("KV717LD")));
    QCOMPARE(window.State().CurrentDevice, QStringLiteral("KV717LD"));

    // Clears the way for the settings of the tests that follow. QFile::remove fails on a
    // directory, so this also shows that the window left the plain file in place.
    QVERIFY(QFile::remove(folder));
}

// Changing the model loads the factory image of the new one, so edits and the file name do not
// survive going to another model and back.
void WindowShellTest::pickingAnotherModelDiscardsEdits()
{
    auto window = StartWindow();
    QVERIFY(Choose(Find<QComboBox>(window.get(), "FShlfType", 2), QStringLiteral("Пожарный")));
    // Shows that the edit reached the image, where byte 7 now holds 3. Without this the comparison
    // with the factory image below would pass even if nothing had been edited.
    QVERIFY(ImageBytes(*window)[7] == 3);
    // Only the name is set and no file is read, so the path need not exist.
    window->State().CurrentFileName = QStringLiteral("/tmp/site.cf8");

    // It takes two changes, because choosing the model already shown would not change the list's
    // index. The trip through KV717Q8 makes the second choice a real change.
    QVERIFY(ChooseModel(*window, QStringLiteral("KV717Q8")));
    QVERIFY(ChooseModel(*window, QStringLiteral("KV717ZC8")));
    const auto defaults = kv717::FindModel(QStringLiteral("KV717ZC8"))->defaultImage;
    QCOMPARE(ImageBytes(*window), QByteArray(reinterpret_cast<const char *>(defaults.data()), int(defaults.size())));
    QCOMPARE(Find<QComboBox>(window.get(), "FShlfType", 2)->currentText(), QStringLiteral("Внутренний"));
    // The factory image is no file's: the window names none, so Save cannot overwrite one.
    QVERIFY(window->State().CurrentFileName.isEmpty());
    QCOMPARE(window->windowTitle(), Title);
}

void WindowShellTest::windowShape()
{
    auto window = StartWindow();
    window->show();
    // The specified size is the smallest; the window may be made larger.
    QCOMPARE(window->minimumSize(), window->size());
    // Both limits must exceed the present size, otherwise the window could not be enlarged in that
    // direction.
    QVERIFY(window->maximumWidth() > window->width() && window->maximumHeight() > window->height());
    QCOMPARE(window->centralWidget()->width(), 670);
    // The sum is fixed at 511 pixels, so a taller status bar has to be paid for by the central
    // area and not by the height of the window.
    QCOMPARE(window->centralWidget()->height() + window->statusBar()->height(), 511);
    // The window can be enlarged by its edges, yet it asks for no maximize button.
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));

    auto *panel = Find<QWidget>(window.get(), "Panel1");
    // QRect::right() is left + width - 1, so 669 is the last column of an area 670 pixels wide.
    QCOMPARE(panel->geometry().right(), 669);
    // Find looks a control up by name alone. The parent is checked as well because positions are
    // relative to it: a control moved to another parent would land elsewhere.
    for (const char *name : {"BtnClose", "ButtonRead", "ButtonWrite", "PortNameBox", "Label1", "Edit1"})
        QCOMPARE(Find<QWidget>(window.get(), name)->parentWidget(), panel);
    auto *debug = Find<QLineEdit>(window.get(), "Edit1");
    QCOMPARE(debug->text(), QStringLiteral("Отладка"));
    // This says something only because the window has been shown: before show() no child counts as
    // visible.
    QVERIFY(!debug->isVisible());
    QCOMPARE(Find<QPushButton>(window.get(), "BtnClose")->text(), QStringLiteral("Выход"));
    QCOMPARE(Find<QPushButton>(window.get(), "ButtonRead")->text(), QStringLiteral("&Прочитать"));
    QCOMPARE(Find<QPushButton>(window.get(), "ButtonWrite")->text(), QStringLiteral("&Записать"));

    auto *pages = Find<QTabWidget>(window.get(), "PageMain");
    // The object card's page follows the specified four.
    const QStringList tabs = {QStringLiteral("Шлейфы"), QStringLiteral("Радиоканал"), QStringLiteral("Доп.входы"),
                              QStringLiteral("Доп.разделы"), QStringLiteral("Объект")};
    QCOMPARE(pages->count(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(pages->tabText(i), tabs[i]);
}

void WindowShellTest::groupFramesLeaveTheirControlsClear()
{
    // The controls of a group stand where the window places them; the group's frame line
    // must run above them, not through them.
    auto window = StartWindow();
    window->show();
    for (QGroupBox *group : window->findChildren<QGroupBox *>()) {
        // Only direct children are taken, because y() is relative to the parent and can be
        // compared with a row of the group's picture only if the group is that parent.
        const QList<QWidget *> controls = group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        // Hidden for the picture, so that a control reaching the right edge is not taken for the
        // frame. Each is shown again after its own check.
        for (QWidget *control : controls)
            control->hide();
        // Down the right edge, where no title reaches, the first pixel unlike the one
        // above the frame is its top line.
        const QImage picture = group->grab().toImage();
        // The row found in the picture is compared with y() below, which assumes that one picture
        // pixel is one widget pixel.
        const int x = picture.width() - 4;
        int line = 0;
        // Row 0 gives the background colour and the walk ends at the first pixel that differs.
        // With the frame line on row 8 the result is 8, so a control at y 8 fails and one at y 9
        // passes. If no pixel differs, the result is the picture's height and a control placed
        // inside the group fails.
        while (line < picture.height() && picture.pixel(x, line) == picture.pixel(x, 0))
            ++line;
        for (QWidget *control : controls) {
            QVERIFY2(control->y() > line, qPrintable(QStringLiteral("%1/%2 at %3, frame line at %4")
                                                         .arg(group->objectName(), control->objectName())
                                                         .arg(control->y())
                                                         .arg(line)));
            control->show();
        }
    }
}

void WindowShellTest::captionsShownWhole_data()
{
    QTest::addColumn<QString>("model");
    for (const kv717::DeviceModel &model : kv717::DeviceCatalogue())
        QTest::newRow(qPrintable(model.id)) << model.id;
}

namespace {

/// Checks the captions the window shows now: none runs out of its place or is cut.
void CheckShownCaptions(const TForm1 &window)
{
    // isVisibleTo asks whether a widget would show along with the window. Pages behind the current
    // tab are hidden and so skipped; captionsShownWhole calls this once for each page it brings to
    // the front.
    for (QGroupBox *group : window.findChildren<QGroupBox *>()) {
        if (!group->isVisibleTo(&window))
            continue;
        // The title with a blank and a stub of the frame on either side.
        const int title = group->fontMetrics().horizontalAdvance(QStringLiteral("  %1  ").arg(group->title()));
        QVERIFY2(group->width() >= title, qPrintable(QStringLiteral("%1 needs %2").arg(group->objectName()).arg(title)));
    }
    for (QLabel *label : window.findChildren<QLabel *>()) {
        const QWidget *place = label->parentWidget();
        // Labels without a name, those placed straight in the status bar and those that do not
        // show now are passed over. The null test has to come before the parent is used below.
        if (label->objectName().isEmpty() || !place || place == window.statusBar() || !label->isVisibleTo(&window))
            continue;
        // Both rectangles are in the parent's coordinates. In a parent 670 wide, a label at x 600
        // with a width of 80 ends at column 679, past the last column 669, and fails.
        QVERIFY2(place->rect().contains(label->geometry()),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in %6 of %7x%8")
                                .arg(label->objectName())
                                .arg(label->x())
                                .arg(label->y())
                                .arg(label->width())
                                .arg(label->height())
                                .arg(place->objectName())
                                .arg(place->width())
                                .arg(place->height())));
        // A label can lie inside its parent and still be too narrow for its text, so its width is
        // compared with what the text asks for.
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName()));
    }
    // The loop-type boxes show their longest type name whole, picture included.
    for (QComboBox *box : window.findChildren<QComboBox *>()) {
        if (!box->objectName().startsWith(QLatin1String("FShlfType")) || !box->isVisibleTo(&window))
            continue;
        QVERIFY2(box->width() >= box->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 needs %2").arg(box->objectName()).arg(box->sizeHint().width())));
    }
}

} // namespace

void WindowShellTest::captionsShownWhole()
{
    // Every page of every model, each as it is shown.
    QFETCH(QString, model);
    auto window = StartWindow({{QStringLiteral("devicetype"), model}});
    window->show();
    auto *pages = window->findChild<QTabWidget *>();
    QVERIFY(pages);
    for (int i = 0; i < pages->count(); ++i) {
        // A tab hidden for this model cannot be reached by the user, so its page is not measured.
        if (!pages->isTabVisible(i))
            continue;
        // The page has to be current before the check, which looks only at what shows now.
        pages->setCurrentIndex(i);
        CheckShownCaptions(*window);
        // A failed QVERIFY2 returns only from the helper it stands in, not from this test. Asking
        // here stops the loop and adds the name of the page to the report.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("on the page %1").arg(pages->tabText(i))));
    }
}

// Checks the rows in pixels: captions in a 16 pixel font and list rows 16 high, the size of the
// loop-type pictures in loopTypePictures.
void WindowShellTest::loopRowsAsLaidOut()
{
    auto window = StartWindow();
    window->show();
    for (int r = 1; r <= 8; ++r) {
        for (const char *caption : {"LabelShlf", "ZonaLabel"})
            QCOMPARE(Find<QLabel>(window.get(), caption, r)->font().pixelSize(), 16);
        // The dropped list is set up when it first opens.
        auto *type = Find<QComboBox>(window.get(), "FShlfType", r);
        type->showPopup();
        // Opening the list may take a few turns of the event loop, so the check is repeated until
        // the view shows.
        QTRY_VERIFY(type->view()->isVisible());
        for (int i = 0; i < type->count(); ++i)
            QCOMPARE(type->view()->sizeHintForRow(i), 16);
        // The list is closed before the next row is handled, since an open popup takes the mouse
        // and keyboard input.
        type->hidePopup();
        // The type box says its type in full when pointed at.
        QCOMPARE(type->toolTip(), type->currentText());
    }
}

// Measures each event text twice: against the text field of the closed box and, by the longest
// width found, against the dropped list.
void WindowShellTest::eventTextsShownWhole()
{
    auto window = StartWindow();
    window->show();
    const QStringList texts = kv717::EventCatalogue();
    for (int r = 1; r <= 8; ++r) {
        auto *box = Find<QComboBox>(window.get(), "ShlfEvent", r);
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.rect = box->rect();
        // The style is asked for the part that is left for text. The box's full width would also
        // count its frame and arrow button and let a cut text pass.
        const QRect area = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        const QFontMetrics metrics(box->font());
        int longest = 0;
        for (const QString &text : texts) {
            const int width = metrics.horizontalAdvance(text);
            longest = std::max(longest, width);
            QVERIFY2(width <= area.width(), qPrintable(QStringLiteral("%1 in %2: %3 of %4 pixels")
                                                           .arg(text, box->objectName())
                                                           .arg(width)
                                                           .arg(area.width())));
        }
        // The dropped list shows every text whole beside its scroll bar.
        box->showPopup();
        QAbstractItemView *list = box->view();
        QTRY_VERIFY(list->isVisible());
        // The widths were measured in the box's font, so they hold for the list only if it uses
        // the same one.
        QCOMPARE(list->font(), box->font());
        QVERIFY2(list->viewport()->width() >= longest,
                 qPrintable(QStringLiteral("%1 of %2 pixels").arg(list->viewport()->width()).arg(longest)));
        box->hidePopup();
        // Index 177 is chosen, and the tool tip has to follow the choice.
        box->setCurrentIndex(texts.size() - 1);
        QCOMPARE(box->toolTip(), texts.last());
    }
}

// Each row gives the space free for the window in logical pixels and whether the whole window fits
// into it.
void WindowShellTest::windowFitsTheScreen_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<bool>("fits");
    // Logical pixels: 1920 × 1080 at 200 % and 1366 × 768 at 125 %, less a panel.
    QTest::newRow("1920x1080 at 200 %") << QRect(0, 0, 960, 508) << false;
    // 1280 / 2 = 640 and 1024 / 2 = 512, less 32 for the panel = 480. Here both directions are
    // short, 640 against 670 and 480 against 511, while the row above lacks height only.
    QTest::newRow("1280x1024 at 200 %") << QRect(0, 0, 640, 480) << false;
    // 1366 / 1.25 is about 1093, and 768 / 1.25 is about 614, less 32 = 582. That leaves 71 pixels
    // above the 511 of content and status bar for the menu bar.
    QTest::newRow("1366x768 at 125 %") << QRect(0, 0, 1093, 582) << true;
    QTest::newRow("1600x1200 at 100 %") << QRect(0, 0, 1600, 1168) << true;
}

void WindowShellTest::windowFitsTheScreen()
{
    QFETCH(QRect, available);
    QFETCH(bool, fits);
    auto window = StartWindow();
    window->show();
    // Once on the screen the window fits its own screen; the screens below come after.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(20);
    // Taken after the window has settled, as the size it must keep on a large screen and return to
    // after a small one.
    const QSize full = window->size();
    auto *scroller = Find<QScrollArea>(window.get(), "ClientScroller");
    auto *client = Find<QWidget>(window.get(), "ClientArea");

    // The rectangle is passed in directly, so the outcome does not depend on the screen the test
    // runs on.
    window->FitToScreen(available);
    // Lets pending resize and layout events run, so that the scroll bars below are read in their
    // final state.
    QApplication::processEvents();

    // expandedTo takes the larger value in each direction, so the result equals the available size
    // only if the window exceeds it in neither. With 960 x 508 available, a height of 511 would
    // give 960 x 511 and fail.
    QVERIFY(available.size().expandedTo(window->size()) == available.size());
    if (fits) {
        QCOMPARE(window->size(), full);
        QVERIFY(!scroller->verticalScrollBar()->isVisible());
        QVERIFY(!scroller->horizontalScrollBar()->isVisible());
        return;
    }
    // Scrolled to its far corner, the content shows its last controls, the exit button
    // among them.
    scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
    // Where the full width shows, the maximum is 0 and this changes nothing.
    scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
    auto *exit = Find<QWidget>(window.get(), "BtnClose");
    // The scroll area moves its content when scrolled, so the position mapped to the viewport
    // already includes the scrolling.
    const QRect exitInViewport(exit->mapTo(scroller->viewport(), QPoint(0, 0)), exit->size());
    QVERIFY2(scroller->viewport()->rect().contains(exitInViewport),
             qPrintable(QStringLiteral("exit at %1,%2").arg(exitInViewport.x()).arg(exitInViewport.y())));
    // The content keeps its full size on a small screen: it is scrolled, not squeezed.
    QCOMPARE(client->size(), QSize(670, 492));

    // Back on a large screen the window is whole again.
    window->FitToScreen(QRect(0, 0, 1600, 1168));
    // Fitting must also enlarge: a window that had only learned to shrink would stay at 960 x 508
    // or less.
    QCOMPARE(window->size(), full);
}

// ShowMessage runs a modal loop and returns only when the box is closed. A timer set beforehand
// fires inside that loop, copies what the box shows and closes it, and the copies are checked
// afterwards.
void WindowShellTest::messageBoxCaptionShownWhole()
{
    auto window = StartWindow();
    const kv717::UserMessage message{QStringLiteral("Файл поврежден"), QStringLiteral("Ошибка чтения файла"),
                                     kv717::MessageIcon::Error, QStringLiteral("/tmp/panel.cf8")};
    int width = 0;
    QString informative;
    QStringList buttons;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        // Copied out at once, because the box is no longer at hand when ShowMessage returns.
        width = box->width();
        informative = box->informativeText();
        for (QAbstractButton *button : box->buttons())
            buttons << button->text();
        // Ends the modal loop. Without it ShowMessage would wait for a user.
        box->accept();
    });
    kv717app::ShowMessage(window.get(), message);
    // The width must exceed the caption, measured in the application's font, by more than 100
    // pixels.
    QVERIFY2(width > QFontMetrics(QApplication::font()).horizontalAdvance(message.caption) + 100,
             qPrintable(QString::number(width)));
    QCOMPARE(informative, message.detail);
    // Cyrillic, as every other text of the box: the toolkit's own is the Latin "OK".
    QCOMPARE(buttons, QStringList{QStringLiteral("ОК")});
}

void WindowShellTest::iconFileForWindows()
{
    // Read back by the toolkit's own .ico reader: every size there, drawn, not blank.
    QByteArray bytes = kv717app::ProgramIconFile();
    // QBuffer works on this very array and does not copy it, so bytes has to outlive both the
    // buffer and the reader.
    QBuffer file(&bytes);
    // The format is named, so the reader does not try others. It opens the buffer itself, as that
    // is not open yet.
    QImageReader reader(&file, "ico");
    QList<int> sizes;
    // The first picture is there without a jump, so the body runs before the first test.
    // jumpToNextImage() gives false after the last one and ends the loop.
    do {
        const QImage picture = reader.read();
        QVERIFY2(!picture.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(picture.width(), picture.height());
        sizes << picture.width();
        // For the 16 pixel picture this is the point (8, 8). An alpha of 0 there would mean that
        // nothing was drawn in the middle.
        const QRgb middle = picture.pixel(picture.width() / 2, picture.height() / 2);
        QVERIFY(qAlpha(middle) > 0);
    } while (reader.jumpToNextImage());
    // The order is compared too: the pictures have to be stored from the smallest to the largest.
    QCOMPARE(sizes, (QList<int>{16, 24, 32, 48, 64, 256}));
}

// Codes 0 to 7 each have a picture of their own, and entry i of the type box bears the picture of
// code i, so the order of the list is the order of the codes.
void WindowShellTest::loopTypePictures()
{
    QList<QImage> pictures;
    for (int code = 0; code < 8; ++code) {
        const QPixmap picture = kv717app::LoopTypePixmap(code);
        QCOMPARE(picture.size(), QSize(16, 16));
        const QImage image = picture.toImage();
        // Each picture is compared with those before it: code 3 with 0, 1 and 2. That covers all
        // 28 pairs of the eight.
        for (const QImage &other : pictures)
            QVERIFY2(image != other, qPrintable(QStringLiteral("picture %1 repeats another").arg(code)));
        pictures << image;
    }
    // 8 is the first code past the end and must give a null pixmap, not repeat a picture.
    QVERIFY(kv717app::LoopTypePixmap(8).isNull());

    auto window = StartWindow();
    auto *box = Find<QComboBox>(window.get(), "FShlfType", 1);
    QCOMPARE(box->count(), 8);
    for (int i = 0; i < box->count(); ++i) {
        // QImage treats pictures in different formats as unequal, so the icon is converted to the
        // format of its counterpart before the pixels are compared.
        const QImage shown = box->itemIcon(i).pixmap(16, 16).toImage().convertToFormat(pictures[i].format());
        QCOMPARE(shown, pictures[i]);
    }
}

// Each row names an action, the title of its menu, its caption with the access mark, and its
// shortcut. An empty key sequence is a demand as well: that action must have no shortcut.
void WindowShellTest::menu_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::newRow("open") << "N4" << "&Файл" << "&Открыть..." << QKeySequence(QStringLiteral("Ctrl+O"));
    QTest::newRow("save") << "N2" << "&Файл" << "&Сохранить" << QKeySequence(QStringLiteral("Ctrl+S"));
    QTest::newRow("save as") << "N3" << "&Файл" << "Сохранить &как..." << QKeySequence();
    QTest::newRow("journal") << "JournalItem" << "&Файл" << "&Журнал..." << QKeySequence();
    QTest::newRow("print card") << "PrintCardItem" << "&Файл" << "Печать карточки объекта..." << QKeySequence();
    QTest::newRow("card as PDF") << "SaveCardPdfItem" << "&Файл" << "Сохранить карточку в PDF..." << QKeySequence();
    QTest::newRow("sites") << "SitesItem" << "&Файл" << "О&бъекты..." << QKeySequence(QStringLiteral("Ctrl+Shift+O"));
    QTest::newRow("exit") << "N8" << "&Файл" << "Выход" << QKeySequence(QStringLiteral("Ctrl+Q"));
    QTest::newRow("loop list") << "N10" << "С&ервис" << "&Список шлейфов..." << QKeySequence();
    QTest::newRow("loop list as") << "SaveLoopListItem" << "С&ервис" << "Сохранить список шлейфов &как..."
                                  << QKeySequence();
    QTest::newRow("about") << "N6" << "По&мощь" << "О программе..." << QKeySequence();
    QTest::newRow("manual") << "ManualItem" << "По&мощь" << "Руководство" << QKeySequence(Qt::Key_F1);
}

void WindowShellTest::menu()
{
    QFETCH(QString, name);
    QFETCH(QString, menu);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    auto window = StartWindow();
    auto *action = Find<QAction>(window.get(), name);
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->shortcut(), shortcut);
    // The menu is found through the action's parent, so an action has to be created as a child of
    // the menu it appears in.
    auto *owner = qobject_cast<QMenu *>(action->parent());
    QVERIFY(owner);
    QCOMPARE(owner->title(), menu);
    // Being a child of the menu does not put an action into it, so its place in the list is
    // checked separately.
    QVERIFY(owner->actions().contains(action));
}

namespace {

/// The access letter of a caption ("&" before it; "&&" is a plain "&"), upper case; null without one.
QChar Mnemonic(const QString &caption)
{
    // The loop stops one short of the end because a mark needs a letter after it, which also
    // covers an empty caption. "О&бъекты..." gives Б, and "&Файл" gives Ф.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        // Upper case makes "&к" and "&К" the same letter, as they are for the keyboard.
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toUpper();
        // Steps over the second half of "&&", which would otherwise count as a mark of its own. In
        // "&&&x" the first two are a plain sign and the third marks X.
        ++i;
    }
    return {};
}

/// Adds a caption's access letter to a level's letters; a letter taken before is a clash.
void Collect(QMap<QChar, QStringList> &letters, const QString &caption)
{
    const QChar letter = Mnemonic(caption);
    // Captions without an access letter are left out; otherwise they would all meet under the null
    // key and be reported as a clash.
    if (!letter.isNull())
        letters[letter] << caption;
}

// Gives one line for each letter that two or more captions share, naming the level and the
// captions. A level without clashes gives an empty list.
QStringList Clashes(const QString &level, const QMap<QChar, QStringList> &letters)
{
    QStringList clashes;
    for (auto it = letters.cbegin(); it != letters.cend(); ++it) {
        if (it.value().size() > 1)
            clashes << level + QStringLiteral(": ") + it.value().join(QStringLiteral(" / "));
    }
    return clashes;
}

} // namespace

void WindowShellTest::mnemonicsUniquePerLevel()
{
    // Alt and a letter must do one thing: a shared letter only moves the focus on the first press.
    auto window = StartWindow();
    QStringList clashes;
    // Menu titles and the window's controls share one map because Alt and a letter reaches both at
    // once.
    QMap<QChar, QStringList> main;
    for (QAction *title : window->menuBar()->actions()) {
        Collect(main, title->text());
        // A new map for each menu, since the letters of an open menu count only there. That is why
        // &как may stand both in "&Файл" and in "С&ервис".
        QMap<QChar, QStringList> items;
        // Relies on each title in the menu bar having a menu. Separators have no text and add
        // nothing.
        for (QAction *item : title->menu()->actions())
            Collect(items, item->text());
        clashes << Clashes(title->text(), items);
    }
    for (QWidget *control : window->findChildren<QWidget *>()) {
        // findChildren also reaches menus and other windows that belong to this one. Their letters
        // work in their own window, so they are passed over.
        if (control->window() != window.get())
            continue;
        // Visibility is not asked, so controls on pages behind the current tab count too. A label
        // counts only with a buddy, because without one its letter has no control to move the
        // focus to.
        if (auto *button = qobject_cast<QAbstractButton *>(control))
            Collect(main, button->text());
        else if (auto *label = qobject_cast<QLabel *>(control); label && label->buddy())
            Collect(main, label->text());
        else if (auto *group = qobject_cast<QGroupBox *>(control))
            Collect(main, group->title());
        else if (auto *pages = qobject_cast<QTabWidget *>(control)) {
            for (int i = 0; i < pages->count(); ++i)
                Collect(main, pages->tabText(i));
        }
    }
    clashes << Clashes(QStringLiteral("window"), main);
    // The clashes are gathered first and reported together, so a single run names them all.
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1Char('\n'))));
    // The letters the manual names.
    QCOMPARE(main.value(QChar(u'П')), QStringList{QStringLiteral("&Прочитать")});
    QCOMPARE(main.value(QChar(u'З')), QStringList{QStringLiteral("&Записать")});
}

void WindowShellTest::aboutBox()
{
    auto window = StartWindow();
    // Has to exist before the action is triggered, so that the message ends up in it.
    MessageCatcher catcher;
    Find<QAction>(window.get(), "N6")->trigger();
    QCOMPARE(catcher.messages.size(), std::size_t(1));
    const kv717::UserMessage &about = catcher.messages.front();
    QCOMPARE(about.caption, QStringLiteral("О программе..."));
    QVERIFY(about.text.startsWith(Title + QStringLiteral("\r\n")));
    QVERIFY(about.text.endsWith(QStringLiteral("\r\n\r\n")));
    // One line break follows the title and two end the text, which makes three. The text is
    // therefore the title, exactly one more line and an empty one.
    QCOMPARE(about.text.count(QStringLiteral("\r\n")), 3);
    QCOMPARE(about.icon, kv717::MessageIcon::Program);
}

// Shows that the port name and the setting follow different rules as the text changes: the setting
// takes each text, the port name changes only when the text forms one.
void WindowShellTest::typingPortNameFormsNameOnEachChange()
{
    auto window = StartWindow({{QStringLiteral("comportname"), QStringLiteral("COM7")}});
    auto *box = Find<QComboBox>(window.get(), "PortNameBox");
    QStringList names;
    QStringList stored;
    // Qt calls the receivers of a signal in the order they were connected. This one comes after
    // the window was built, so it sees the name and the setting as the window's own handlers left
    // them.
    connect(box, &QComboBox::editTextChanged, this, [&] {
        names << window->PortName();
        stored << Setting(QStringLiteral("comportname"));
    });

    // Clearing is the first change and the five keys that follow are five more, which gives the
    // six entries expected in each list.
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("COM12"));

    const QString kept = QStringLiteral("\\\\.\\COM7");
    // An empty text, "C" and "CO" leave the name of COM7 in force. From "COM" on each text gives a
    // new name, even before a number has been typed.
    QCOMPARE(names, QStringList({kept, kept, kept, QStringLiteral("\\\\.\\COM"), QStringLiteral("\\\\.\\COM1"),
                                 QStringLiteral("\\\\.\\COM12")}));
    // The setting takes the half-typed texts as well. A null QString equals an empty one here, so
    // the first entry stands for the cleared box.
    QCOMPARE(stored, QStringList({QString(), QStringLiteral("C"), QStringLiteral("CO"), QStringLiteral("COM"),
                                  QStringLiteral("COM1"), QStringLiteral("COM12")}));
    // Return confirms a new text without adding it to the list.
    const int items = box->count();
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("COM99"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    // An editable QComboBox adds a confirmed text to its list by default, so this holds only while
    // that is switched off. COM99 is not among the fixed sixteen and would show up as an extra
    // item.
    QCOMPARE(box->count(), items);
    QCOMPARE(box->currentText(), QStringLiteral("COM99"));
    QCOMPARE(window->PortName(), QStringLiteral("\\\\.\\COM99"));
}

void WindowShellTest::choosingPortFromList()
{
    auto window = StartWindow();
    QVERIFY(Choose(Find<QComboBox>(window.get(), "PortNameBox"), QStringLiteral("COM10")));
    QCOMPARE(window->PortName(), QStringLiteral("\\\\.\\COM10"));
    QCOMPARE(Setting(QStringLiteral("comportname")), QStringLiteral("COM10"));
}

// Opening the list fills it anew with the system's ports. The typed name is not in the list, so it
// shows whether the refill leaves the user's text alone.
void WindowShellTest::openingPortListAddsSystemPorts()
{
    const QString typed = QStringLiteral("/dev/kv717-typed");
    auto window = StartWindow({{QStringLiteral("comportname"), typed}});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *box = Find<QComboBox>(window.get(), "PortNameBox");
    QStringList comPorts;
    for (int n = 1; n <= 16; ++n)
        comPorts << QStringLiteral("COM%1").arg(n);
    // The system is asked only when the list is opened.
    QCOMPARE(box->count(), comPorts.size());

    // The list is opened twice because an opening that only appended would pass once and hold each
    // port double the second time.
    for (int opening = 1; opening <= 2; ++opening) {
        box->showPopup();
        box->hidePopup();
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        QCOMPARE(items.mid(0, comPorts.size()), comPorts);
        // The ports depend on the machine, and there may be none. A count of 1 also covers a
        // system port such as COM3, which must not be added next to the fixed entry of that name.
        for (const kv717::SerialPortEntry &port : kv717::SerialPortList())
            QCOMPARE(items.count(kv717::BoxTextOfPortName(port.systemLocation)), 1);
        // Refilling a combo box can change its current text, and a changed text would pass on to
        // the port name and the setting, so all three are compared.
        QCOMPARE(box->currentText(), typed);
        QCOMPARE(window->PortName(), typed);
        QCOMPARE(Setting(QStringLiteral("comportname")), typed);
    }
}

void WindowShellTest::portNameReachesThePort()
{
    auto window = StartWindow({{QStringLiteral("comportname"), QStringLiteral("COM4")}});
    RecordingPort port;
    // The port gets the name already formed at the moment it is attached, without waiting for the
    // next change.
    window->SetCommPort(&port);
    QCOMPARE(port.portName(), QStringLiteral("\\\\.\\COM4"));
    QVERIFY(Choose(Find<QComboBox>(window.get(), "PortNameBox"), QStringLiteral("COM2")));
    QCOMPARE(port.portName(), QStringLiteral("\\\\.\\COM2"));
    // "lpt1" forms no port name: the port stays on COM2, while the setting takes the text as
    // typed.
    Find<QComboBox>(window.get(), "PortNameBox")->setEditText(QStringLiteral("lpt1"));
    QCOMPARE(port.portName(), QStringLiteral("\\\\.\\COM2"));
    QCOMPARE(Setting(QStringLiteral("comportname")), QStringLiteral("lpt1"));
}

// Builds the expected list by the rule the box should follow: COM1 to COM16 first, then each
// system port's own name and its stable name, leaving out names that are empty or already listed.
void WindowShellTest::portListOffersSystemPortsWhenOpened()
{
    auto window = StartWindow({{QStringLiteral("comportname"), QStringLiteral("/dev/ttyUSB7")}});
    auto *box = Find<QComboBox>(window.get(), "PortNameBox");
    window->show();
    int changes = 0;
    // Connected after the start, so what is counted are the changes made by opening the list.
    QObject::connect(box, &QComboBox::editTextChanged, [&changes] { ++changes; });

    box->showPopup();

    QStringList expected;
    for (int n = 1; n <= 16; ++n)
        expected << QStringLiteral("COM%1").arg(n);
    QList<QPair<QString, QString>> tips;
    for (const kv717::SerialPortEntry &port : kv717::SerialPortList()) {
        for (const QString &name : {kv717::BoxTextOfPortName(port.systemLocation), port.stableName}) {
            if (name.isEmpty())
                continue;
            // A system COM port among COM1...COM16 keeps its place and gains the tip.
            if (!expected.contains(name))
                expected << name;
            // The whole name first: the list may shorten it.
            tips.append({name, port.Details().isEmpty() ? name : name + QLatin1Char('\n') + port.Details()});
        }
    }
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    QCOMPARE(items, expected);
    for (const auto &[name, tip] : tips)
        QCOMPARE(box->itemData(box->findText(name), Qt::ToolTipRole).toString(), tip);
    // Making the list afresh is no choice of the user's.
    QCOMPARE(box->currentText(), QStringLiteral("/dev/ttyUSB7"));
    // A change signalled during the refill would be handled like typing and could overwrite the
    // port name and the setting.
    QCOMPARE(changes, 0);
    QCOMPARE(Setting(QStringLiteral("comportname")), QStringLiteral("/dev/ttyUSB7"));
    // Wide enough for the longest name; the box itself keeps its width.
    QVERIFY(box->view()->width() >= box->fontMetrics().horizontalAdvance(QStringLiteral("COM16")));
    QCOMPARE(box->width(), 97);
    box->hidePopup();
}

void WindowShellTest::portListShowsDescriptions()
{
    auto window = StartWindow();
    auto *box = Find<kv717app::PortBox>(window.get(), "PortNameBox");
    // Three made-up ports cover the cases: COM5 lies among the fixed names and has a description,
    // COM23 lies beyond them and has none, and the third is a device path with a description but
    // no manufacturer.
    kv717::SerialPortEntry adapter;
    adapter.name = QStringLiteral("COM5");
    adapter.systemLocation = QStringLiteral("\\\\.\\COM5");
    adapter.description = QStringLiteral("USB-SERIAL CH340 (COM5)");
    adapter.manufacturer = QStringLiteral("wch.cn");
    kv717::SerialPortEntry beyond;
    beyond.name = QStringLiteral("COM23");
    beyond.systemLocation = QStringLiteral("\\\\.\\COM23");
    kv717::SerialPortEntry usb;
    usb.name = QStringLiteral("ttyUSB0");
    usb.systemLocation = QStringLiteral("/dev/ttyUSB0");
    usb.description = QStringLiteral("CP2102");
    // The entries are captured by value, so the source stays usable however long the box keeps it.
    box->SetPortSource([=] { return QList<kv717::SerialPortEntry>{adapter, beyond, usb}; });
    window->show();
    box->showPopup();
    box->hidePopup();

    // COM5 keeps its place among COM1...COM16; the others follow.
    QCOMPARE(box->count(), 18);
    // COMn stands at index n - 1, so COM5 is at 4. The two new names take 16 and 17, which makes
    // 18 in all.
    QCOMPARE(box->itemText(4), QStringLiteral("COM5"));
    QCOMPARE(box->itemText(16), QStringLiteral("COM23"));
    QCOMPARE(box->itemText(17), QStringLiteral("/dev/ttyUSB0"));
    // ListedText adds the description after a dash when there is one, and gives the name alone
    // when there is none, as for COM4 and COM23. itemText stays the plain name.
    QCOMPARE(box->ListedText(3), QStringLiteral("COM4"));
    QCOMPARE(box->ListedText(4), QStringLiteral("COM5 — USB-SERIAL CH340 (COM5)"));
    QCOMPARE(box->ListedText(16), QStringLiteral("COM23"));
    QCOMPARE(box->ListedText(17), QStringLiteral("/dev/ttyUSB0 — CP2102"));
    QCOMPARE(box->itemData(4, Qt::ToolTipRole).toString(),
             QStringLiteral("COM5\nОписание: USB-SERIAL CH340 (COM5)\nИзготовитель: wch.cn"));
    // The list draws the description too, and is wide enough for it.
    QVERIFY(box->view()->sizeHintForColumn(0) >= box->fontMetrics().horizontalAdvance(box->ListedText(4)));
    QVERIFY(box->view()->minimumWidth() >= box->fontMetrics().horizontalAdvance(box->ListedText(4)));

    // Chosen, the port's name alone goes into the box.
    box->setCurrentIndex(4);
    // The box takes the item's text and not the listed one. With the description in it the text
    // would no longer be the name of a port.
    QCOMPARE(box->currentText(), QStringLiteral("COM5"));
    QCOMPARE(window->PortName(), QStringLiteral("\\\\.\\COM5"));
}

void WindowShellTest::exitClosesPort_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("button") << "button";
    QTest::newRow("menu") << "menu";
    QTest::newRow("close box") << "close box";
}

// Each of the three ways out has to close the port as well as the window.
void WindowShellTest::exitClosesPort()
{
    QFETCH(QString, way);
    auto window = StartWindow();
    RecordingPort port;
    window->SetCommPort(&port);
    window->show();
    // The test opens the port itself, since no exchange runs here that would do so. Otherwise the
    // check for a closed port would pass from the start.
    QVERIFY(port.open());

    if (way == QLatin1String("button"))
        QTest::mouseClick(Find<QPushButton>(window.get(), "BtnClose"), Qt::LeftButton);
    else if (way == QLatin1String("menu"))
        Find<QAction>(window.get(), "N8")->trigger();
    else
        window->close();

    QVERIFY(!port.isOpen());
    QVERIFY(!window->isVisible());
}

void WindowShellTest::statusBar()
{
    auto window = StartWindow();
    auto *bar = Find<QStatusBar>(window.get(), "StatusBar");
    window->SetStatusText(QStringLiteral("Настройки прочитаны"));
    QCOMPARE(window->StatusText(), QStringLiteral("Настройки прочитаны"));
    // front() must not be called on an empty list, so the label's presence is checked first.
    QVERIFY(!bar->findChildren<QLabel *>().isEmpty());
    QCOMPARE(bar->findChildren<QLabel *>().front()->text(), QStringLiteral("Настройки прочитаны"));

    // Kept before the colour is changed, to compare with after the reset.
    const QColor normal = bar->palette().color(QPalette::Window);
    window->SetStatusColor(Qt::green);
    QCOMPARE(bar->palette().color(QPalette::Window), QColor(Qt::green));
    // A child widget paints its palette's background only when this is on. Without it the colour
    // would be set and not seen.
    QVERIFY(bar->autoFillBackground());
    QCOMPARE(window->StatusColor(), QColor(Qt::green));
    // An invalid colour means no colour of its own: the bar returns to its former look and
    // StatusColor() reports an invalid colour again.
    window->SetStatusColor(QColor());
    QCOMPARE(bar->palette().color(QPalette::Window), normal);
    QVERIFY(!window->StatusColor().isValid());
}

void WindowShellTest::toolkitTextsInRussian()
{
    // The standard buttons of the boxes and the file dialogs speak the window's language.
    QTranslator *translator = kv717app::InstallToolkitTranslation(QCoreApplication::instance());
    // Without Russian texts there is nothing to compare, so the test is skipped rather than
    // failed.
    if (!translator)
        QSKIP("this system has no Russian texts for the toolkit");
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("OK"));
    QCOMPARE(QCoreApplication::translate("QFileSystemModel", "Date Modified"), QStringLiteral("Дата изменения"));
    // The test runs under the C locale (CTest starts it without LANG): dates and the file
    // types' names in the dialogs follow the default locale, not the system's.
    QCOMPARE(QLocale().toString(QDate(2026, 12, 16), QStringLiteral("d MMMM")), QStringLiteral("16 декабря"));
    const QString folder = QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment();
    // The wording comes from the system's type database and may vary, so a Cyrillic letter is
    // looked for instead of a fixed word.
    QVERIFY2(folder.contains(QChar(u'п')) || folder.contains(QChar(u'к')), qPrintable(folder));

    // The dialog's list: the toolkit would date it by the system's locale and type it in English.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("customers")));
    QFile file(dir.filePath(QStringLiteral("shop.cf8")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 515 bytes stay below one kilobyte, so the size is shown in bytes, as "515 Б".
    QCOMPARE(file.write(QByteArray(515, 'x')), 515);
    // Writes the buffered bytes out before the time is set. Left until close(), that write would
    // move the modification time to the present.
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 16), QTime(9, 5)), QFileDevice::FileModificationTime));
    file.close();
    QFileSystemModel files;
    kv717app::DialogListModel list;
    list.setSourceModel(&files);
    const QModelIndex root = list.mapFromSource(files.setRootPath(dir.path()));
    // QFileSystemModel reads a folder in the background, so the two rows appear only after a
    // while.
    QTRY_COMPARE(list.rowCount(root), 2);
    // The rows are looked up by name because their order is not settled here. Columns 2, 3 and 1
    // of the model are type, date and size, in the order the comparisons below use.
    QMap<QString, QStringList> rows;
    for (int row = 0; row < 2; ++row)
        rows[list.index(row, 0, root).data().toString()]
            = {list.index(row, 2, root).data().toString(), list.index(row, 3, root).data().toString(),
               list.index(row, 1, root).data().toString()};
    // The folder has just been made, so its date cannot be known beforehand and is compared with
    // itself. What is tested is the type and the empty size.
    QCOMPARE(rows.value(QStringLiteral("customers")), (QStringList{QStringLiteral("Папка"), rows.value(QStringLiteral("customers")).value(1), QString()}));
    QCOMPARE(rows.value(QStringLiteral("shop.cf8")),
             (QStringList{QStringLiteral("Файл cf8"), QStringLiteral("16.12.2026 09:05"), QStringLiteral("515 Б")}));
    // The translator is taken out of the application before it is deleted, and the default locale
    // goes back to C.
    QCoreApplication::removeTranslator(translator);
    delete translator;
    QLocale::setDefault(QLocale::c());
}

QTEST_MAIN(WindowShellTest)
#include "tst_window_shell.moc"
