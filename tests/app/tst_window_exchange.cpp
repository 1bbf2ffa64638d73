// Read and Write from the window: buttons, status bar texts and colours, the boxes,
// the refresh and the model switch against a scripted port, then whole exchanges
// through the window's own serial port against progkv717-sim.

#include "WindowFixture.h"

#include "app/dialogs/CompareDialog.h"

#include "ExchangeTestData.h"
#include "WindowBench.h"
#include "SerialSimProcess.h"

#include "documents/ConfigFile.h"
#include "frame/Crc8.h"
#include "journal/Journal.h"
#include "link/ExchangeTexts.h"
#include "link/PortName.h"
#include "link/SerialPortList.h"
#include "model/DeviceCatalogue.h"
#include "model/EventCatalogue.h"
#include "model/ImageLayout.h"
#include "model/ImageSettings.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QScopeGuard>
#include <QTabWidget>

#include <cerrno>
#include <optional>

#if defined(__SANITIZE_ADDRESS__)
#define KV717_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV717_ASAN 1
#endif
#endif
#ifdef KV717_ASAN
// The sanitizer's own count; its header is not installed everywhere.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using namespace fixture;
using namespace kv717::test;

namespace {

const QColor Red(255, 0, 0);
const QColor Green(0, 128, 0);

/// Short enough for three attempts in a test; the collection window stays inside an attempt.

/// Image offset and the value a device holds there.
using ImageEdits = QList<QPair<int, int>>;

QByteArray Edited(QByteArray image, const ImageEdits &edits)
{
    for (const auto &[offset, value] : edits)
        image[offset] = char(value);
    return image;
}

/// What a control shows: a drop-down's text, a button's check state or a field's text.
QString Shown(const QWidget *control)
{
    if (auto *box = qobject_cast<const QComboBox *>(control))
        return box->currentText();
    if (auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
    if (auto *field = qobject_cast<const QLineEdit *>(control))
        return field->text();
    return {};
}

/// Enabled states of Read, Write and the port box.
QList<bool> ExchangeControls(const TForm1 &window)
{
    return {Find<QPushButton>(&window, "ButtonRead")->isEnabled(), Find<QPushButton>(&window, "ButtonWrite")->isEnabled(),
            Find<QComboBox>(&window, "PortNameBox")->isEnabled()};
}
const QList<bool> Usable{true, true, true};
const QList<bool> Locked{false, false, false};

/// Records what the window's status bar shows each time the exchange changes it. The
/// recorder runs after the window's own handler, so it sees the bar as the user does.
struct BarRecorder {
    QStringList texts;
    QList<QColor> colors;
    QColor normal;

    void watch(TForm1 &window)
    {
        QStatusBar *bar = window.statusBar();
        normal = bar->palette().color(QPalette::Window);
        QObject::connect(&window.Exchange(), &kv717::ExchangeController::statusText, &window,
                         [this, &window] { texts << window.StatusText(); });
        QObject::connect(&window.Exchange(), &kv717::ExchangeController::barColorChanged, &window,
                         [this, bar] { colors << bar->palette().color(QPalette::Window); });
    }
};

/// A window on a model, exchanging through a scripted port with shortened timings.
struct Bench : WindowBench {
    BarRecorder bar;
    MessageCatcher boxes;

    explicit Bench(const QString &model) : WindowBench(model) { bar.watch(*window); }
};

/// Replaces the text of the port box key by key, as the user types it.
void TypePort(TForm1 &window, const QString &text)
{
    auto *box = Find<QComboBox>(&window, "PortNameBox");
    box->clearEditText();
    QTest::keyClicks(box->lineEdit(), text);
}

/// Bytes the program holds on the heap now. Unlike the resident size this is exact, and
/// under AddressSanitizer it leaves out the freed blocks the sanitizer keeps back.
qint64 HeapInUse()
{
#ifdef KV717_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    return qint64(mallinfo2().uordblks);
#endif
}

} // namespace

Q_DECLARE_METATYPE(ImageEdits)

class WindowExchangeTest : public QObject {
    Q_OBJECT
private slots:
    void readShowsDeviceSettings_data();
    void readShowsDeviceSettings();
    void noAnswer_data();
    void noAnswer();
    void portCannotOpen_data();
    void portCannotOpen();
    void writeVerification_data();
    void writeVerification();
    void reportedModelReshapesWindow_data();
    void reportedModelReshapesWindow();
    void writeToAnotherModelWritesNothing_data();
    void writeToAnotherModelWritesNothing();
    void editorsWaitForExchange();
    void portTextFormingNoNameStartsNothing();
    void journalKeepsReadWrittenAndUnsaved();
    void compareWithDeviceChangesNothing_data();
    void compareWithDeviceChangesNothing();
    void portLostEndsExchange_data();
    void portLostEndsExchange();
    void exitDuringExchangeClosesPort();
    void refreshesKeepMemoryFlat();

    void readsSimulatorThroughTypedPort();
    void writeToSimulatorWithDifferingEcho();
    void missingPortShowsErrorBox();
};

void WindowExchangeTest::readShowsDeviceSettings_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<ImageEdits>("device");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("doneText");
    QTest::addColumn<bool>("atOnce");

    // Loop 7 an alarm loop instead of a fire loop; the transmitter's POW input active at '0'.
    QTest::newRow("long reply") << ZC8 << ImageEdits{{17, 0x01}} << "FShlfType7" << "Тревожный" << LongReadDone(7) << true;
    QTest::newRow("short reply") << LD << ImageEdits{{4, 0x00}} << "Active0Butt" << "checked"
                                 << "Настройки прочитаны." << true;
}

void WindowExchangeTest::readShowsDeviceSettings()
{
    QFETCH(QString, model);
    QFETCH(ImageEdits, device);
    QFETCH(QString, control);
    QFETCH(QString, shown);
    QFETCH(QString, doneText);
    QFETCH(bool, atOnce);

    Bench bench(model);
    TForm1 &window = *bench.window;
    const QByteArray deviceImage = Edited(FactoryImage(model), device);
    QVERIFY(Shown(Find<QWidget>(&window, control)) != shown);

    QVERIFY(bench.press("ButtonRead"));
    QCOMPARE(bench.port.sent.size(), 1);
    QCOMPARE(bench.port.sent[0].left(2), QByteArray("\x7E" "R"));
    QCOMPARE(ExchangeControls(window), Locked);
    // The model list waits for the device too; Exit stays usable.
    QVERIFY(!Find<QComboBox>(&window, "DeviceTypeList")->isEnabled());
    QVERIFY(Find<QPushButton>(&window, "BtnClose")->isEnabled());
    QCOMPARE(bench.bar.texts, QStringList{PortOpened});

    bench.port.deliver(ReplyOf(model, deviceImage, 0, 7));
    QCOMPARE(window.Exchange().isBusy(), !atOnce);
    QTRY_VERIFY(bench.idle());

    QCOMPARE(bench.bar.texts, (QStringList{PortOpened, DataReceived, Checking, doneText}));
    QCOMPARE(window.StatusText(), doneText);
    QCOMPARE(ImageBytes(window), deviceImage);
    QCOMPARE(Shown(Find<QWidget>(&window, control)), shown);
    QCOMPARE(ExchangeControls(window), Usable);
    QVERIFY(!bench.port.isOpen());
    QCOMPARE(bench.bar.colors, (QList<QColor>{Green, bench.bar.normal}));
    QVERIFY(bench.boxes.messages.empty());
}

void WindowExchangeTest::noAnswer_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("prefix");  // in front of the read's texts
    QTest::newRow("read") << "ButtonRead" << "";
    // A Write reads first; with no answer nothing is written and it ends as a Read.
    QTest::newRow("write") << "ButtonWrite" << kv717::exchange::ReadBeforeWriteText() + QStringLiteral(": ");
}

void WindowExchangeTest::noAnswer()
{
    QFETCH(QString, button);
    QFETCH(QString, prefix);
    Bench bench(ZH8);
    QVERIFY(bench.press(qPrintable(button)));
    QCOMPARE(ExchangeControls(*bench.window), Locked);
    QTRY_VERIFY_WITH_TIMEOUT(bench.idle(), 5000);

    QCOMPARE(bench.bar.texts, (QStringList{prefix + PortOpened, prefix + AttemptText(2), prefix + AttemptText(3), NoAnswer}));
    for (const QByteArray &frame : bench.port.sent)
        QCOMPARE(frame.left(2), QByteArray("\x7E" "R"));
    QCOMPARE(bench.window->StatusText(), NoAnswer);
    // Red twice, with the bar's own colour between and after.
    QCOMPARE(bench.bar.colors, (QList<QColor>{Red, bench.bar.normal, Red, bench.bar.normal}));
    QCOMPARE(ExchangeControls(*bench.window), Usable);
    QVERIFY(!bench.port.isOpen());
    QCOMPARE(bench.port.sent.size(), 3);
    QVERIFY(bench.boxes.messages.empty());
    // Under the status: the window is as it was. A Write whose read found no device
    // sent no settings, so it says what a failed Read says.
    const QString left = Find<QLabel>(bench.window.get(), "StatusLabel")->toolTip();
    QVERIFY2(left.startsWith(QStringLiteral("Чтение не завершено")), qPrintable(left));
}

void WindowExchangeTest::portCannotOpen_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("read") << "ButtonRead";
    QTest::newRow("write") << "ButtonWrite";
}

void WindowExchangeTest::portCannotOpen()
{
    QFETCH(QString, button);
    Bench bench(ZC8);
    bench.port.openSucceeds = false;
    bench.window->SetStatusText(QStringLiteral("Настройки записаны"));
    const QByteArray before = ImageBytes(*bench.window);

    QVERIFY(bench.press(qPrintable(button)));

    QCOMPARE(bench.boxes.messages.size(), std::size_t(1));
    const kv717::UserMessage &box = bench.boxes.messages.front();
    QCOMPARE(box.caption, QStringLiteral("Ошибка открытия порта"));
    QCOMPARE(box.text, QStringLiteral("Невозможно открыть последовательный порт.\r\nВыберите другой порт и попробуйте снова"));
    QCOMPARE(box.icon, kv717::MessageIcon::Error);
    QCOMPARE(bench.window->StatusText(), QStringLiteral("Настройки записаны"));
    QVERIFY(bench.bar.texts.isEmpty());
    QVERIFY(bench.bar.colors.isEmpty());
    QCOMPARE(ExchangeControls(*bench.window), Usable);
    QVERIFY(bench.port.sent.isEmpty());
    QCOMPARE(ImageBytes(*bench.window), before);
}

void WindowExchangeTest::writeVerification_data()
{
    QTest::addColumn<ImageEdits>("echoEdits");
    QTest::addColumn<QString>("doneText");

    QTest::newRow("echo matches") << ImageEdits{} << WriteDone;
    // Loop 6 comes back as a fire loop, and two bytes no control shows differ too.
    QTest::newRow("echo differs in 3 bytes") << ImageEdits{{0, 0x09}, {15, 0x03}, {22, 0x55}} << WriteDiffered;
}

void WindowExchangeTest::writeVerification()
{
    QFETCH(ImageEdits, echoEdits);
    QFETCH(QString, doneText);

    Bench bench(ZH8);
    TForm1 &window = *bench.window;
    std::optional<QByteArray> imageUnderBox;
    // The box offers to write the settings sent again; closed, the echo stays.
    kv717app::SetQuestionHook([&](const kv717::UserMessage &message, const QStringList &buttons) {
        bench.boxes.messages.push_back(message);
        imageUnderBox = ImageBytes(window);
        return int(buttons.size()) - 1;
    });
    const auto unhook = qScopeGuard([] { kv717app::SetQuestionHook({}); });

    QVERIFY(bench.press("ButtonWrite"));
    // The device is read first; the window's image is written once it answers as a KV717ZH8.
    QCOMPARE(bench.port.sent.size(), 1);
    QCOMPARE(bench.port.sent[0].left(2), QByteArray("\x7E" "R"));
    bench.port.deliver(ReplyOf(ZH8, FactoryImage(ZH8), 10, 1));
    QCOMPARE(bench.port.sent.size(), 2);
    QCOMPARE(bench.port.sent[1].left(2), QByteArray("\x7E" "W"));
    const QByteArray sentImage = bench.port.sent[1].mid(2, 23);
    const QByteArray echo = Edited(sentImage, echoEdits);
    bench.port.deliver(ReplyOf(ZH8, echo, 10, 1));
    QTRY_VERIFY(bench.idle());

    QCOMPARE(window.StatusText(), doneText);
    QCOMPARE(ImageBytes(window), echo);
    QCOMPARE(ExchangeControls(window), Usable);
    if (echoEdits.isEmpty()) {
        QVERIFY(bench.boxes.messages.empty());
        // The read's green step ends as the write starts, so the bar ends in its own colour.
        QCOMPARE(bench.bar.colors, (QList<QColor>{Green, bench.bar.normal, Green, bench.bar.normal}));
        return;
    }
    QCOMPARE(bench.boxes.messages.size(), std::size_t(1));
    const kv717::UserMessage &box = bench.boxes.messages.front();
    QCOMPARE(box.caption, QStringLiteral("Ошибка"));
    QCOMPARE(box.text, QStringLiteral("Есть ошибки записи в прибор. ( 3 )\r\nпроверьте конфигурацию"));
    QCOMPARE(box.icon, kv717::MessageIcon::Warning);
    // Under the text, what the count counts.
    QVERIFY2(box.detail.startsWith(QStringLiteral("Не совпало байтов: 3 (настроек: 3)")), qPrintable(box.detail));
    // Its details name the settings behind the three bytes, as sent and as echoed.
    QCOMPARE(box.detailedText, QStringLiteral("Отправлено → ответ прибора:\n"
                                         "Радиоканал: число посылок по тревоге: 8 → 9\n"
                                         "Прибор, шлейф 6 (зона 06): тип: Тихий тревожный → Пожарный\n"
                                         "Прочие байты: байт 22: 0 → 85"));
    // The device's bytes are taken only once the box is closed, and then shown.
    QCOMPARE(imageUnderBox, std::optional<QByteArray>(sentImage));
    QCOMPARE(Find<QComboBox>(&window, "FShlfType", 6)->currentText(), QStringLiteral("Пожарный"));
    QCOMPARE(bench.bar.colors, (QList<QColor>{Green, bench.bar.normal}));
}

void WindowExchangeTest::reportedModelReshapesWindow_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reported");

    QTest::newRow("KV717ZH8 reports KV717Q8") << ZH8 << 11 << Q8;
    QTest::newRow("KV717Q8 reports KV717Q2") << Q8 << 12 << Q2;
    QTest::newRow("KV717Q2 reports KV717ZH8") << Q2 << 10 << ZH8;
}

void WindowExchangeTest::reportedModelReshapesWindow()
{
    QFETCH(QString, chosen);
    QFETCH(int, kind);
    QFETCH(QString, reported);

    // How a window started on the device's model is shaped.
    const auto reference = StartWindow({{QStringLiteral("devicetype"), reported}});
    Bench bench(chosen);
    TForm1 &window = *bench.window;

    QVERIFY(bench.press("ButtonRead"));
    const QByteArray deviceImage = Edited(FactoryImage(reported), {{17, 0x01}});
    bench.port.deliver(ReplyOf(reported, deviceImage, kind, 3));
    QTRY_VERIFY(bench.idle());

    auto *list = Find<QComboBox>(&window, "DeviceTypeList");
    QCOMPARE(list->currentIndex(), kv717::CatalogueIndexOf(reported));
    QCOMPARE(list->currentText(), kv717::FindModel(reported)->Caption());
    QCOMPARE(window.State().CurrentDevice, reported);
    QCOMPARE(Setting(QStringLiteral("devicetype")), reported);
    QCOMPARE(ImageBytes(window), deviceImage);
    // The specified text, then the switch the list alone would show.
    QCOMPARE(window.StatusText(), LongReadDone(3) + QStringLiteral(". Тип прибора сменён: %1 → %2.").arg(chosen, reported));

    auto *pages = Find<QTabWidget>(&window, "PageMain");
    auto *referencePages = Find<QTabWidget>(reference.get(), "PageMain");
    for (int i = 0; i < pages->count(); ++i)
        QCOMPARE(pages->isTabVisible(i), referencePages->isTabVisible(i));
    QCOMPARE(pages->currentWidget()->objectName(), referencePages->currentWidget()->objectName());
    for (int r = 1; r <= 8; ++r) {
        QCOMPARE(Find<QWidget>(&window, "FShlfType", r)->isHidden(), Find<QWidget>(reference.get(), "FShlfType", r)->isHidden());
        QCOMPARE(Find<QWidget>(&window, "FShlfType", r)->pos(), Find<QWidget>(reference.get(), "FShlfType", r)->pos());
    }
    QCOMPARE(Find<QAction>(&window, "N10")->isEnabled(), Find<QAction>(reference.get(), "N10")->isEnabled());
    // Loop 7 shows the device's type.
    QCOMPARE(Find<QComboBox>(&window, "FShlfType", 7)->currentText(), kv717::LoopTypeNames().at(deviceImage.at(17) & 0x07));
}

void WindowExchangeTest::writeToAnotherModelWritesNothing_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("device");
    QTest::newRow("KV717ZH8 chosen, a KV717Q8 answers") << ZH8 << ReplyOf(Q8, FactoryImage(Q8), 11, 1) << Q8;
    QTest::newRow("KV717ZH8 chosen, a transmitter answers") << ZH8 << ReplyOf(LD, FactoryImage(LD)) << LD;
    QTest::newRow("KV717ZC8 chosen, a KV717ZH8 answers") << ZC8 << ReplyOf(ZH8, FactoryImage(ZH8), 10, 1) << ZH8;
}

void WindowExchangeTest::writeToAnotherModelWritesNothing()
{
    QFETCH(QString, chosen);
    QFETCH(QByteArray, reply);
    QFETCH(QString, device);
    Bench bench(chosen);
    TForm1 &window = *bench.window;
    // Partition expanders 2 and 4 ticked: a byte built for the head unit.
    window.State().Image(kv717::layout::ExpanderMask) = 0x0A;
    const QByteArray before = ImageBytes(window);

    QVERIFY(bench.press("ButtonWrite"));
    bench.port.deliver(reply);
    QTRY_VERIFY_WITH_TIMEOUT(bench.idle(), 3000);

    // Nothing was written, and the window kept its model and image.
    QCOMPARE(bench.port.sent.size(), 1);
    QCOMPARE(bench.port.sent[0].left(2), QByteArray("\x7E" "R"));
    QCOMPARE(window.State().CurrentDevice, chosen);
    QCOMPARE(ImageBytes(window), before);
    QCOMPARE(bench.boxes.messages.size(), std::size_t(1));
    const kv717::UserMessage &box = bench.boxes.messages.front();
    QCOMPARE(box.text, kv717::exchange::OtherModelMessage(device, chosen).text);
    QVERIFY(box.text.contains(device) && box.text.contains(chosen));
    QVERIFY(box.detail.contains(QStringLiteral("Прочитать")));
    QCOMPARE(window.StatusText(), QStringLiteral("Ничего не записано: прибор - %1").arg(device));
    QCOMPARE(ExchangeControls(window), Usable);
    // What the device holds is kept under its own model.
    const QList<kv717::JournalEntry> entries = kv717::Journal().Entries();
    QVERIFY(!entries.isEmpty());
    QCOMPARE(entries.front().event, QStringLiteral("replaced"));
    QCOMPARE(entries.front().model, device);
}

void WindowExchangeTest::editorsWaitForExchange()
{
    Bench bench(ZC8);
    TForm1 &window = *bench.window;
    const QStringList editors{"DeviceTypeList", "PageShlf", "PageRadio", "PageInput2", "PageRazd"};
    const auto enabled = [&window](const QStringList &names) {
        QList<bool> states;
        for (const QString &name : names)
            states << Find<QWidget>(&window, name)->isEnabled();
        return states;
    };
    const auto actions = [&window](const QStringList &names) {
        QList<bool> states;
        for (const QString &name : names)
            states << Find<QAction>(&window, name)->isEnabled();
        return states;
    };
    QVERIFY(bench.press("ButtonRead"));

    // Nothing can edit or replace the image while the device is asked...
    QCOMPARE(enabled(editors), QList<bool>(editors.size(), false));
    QVERIFY(!ChooseModel(window, LD));
    QVERIFY(!Find<QComboBox>(&window, "FShlfType", 7)->isEnabled());
    QCOMPARE(actions({"N4"}), QList<bool>{false});
    // ...while saving, the loop list, About and Exit stay.
    QCOMPARE(actions({"N2", "N3", "N10", "N6", "N8"}), QList<bool>(5, true));
    QVERIFY(Find<QPushButton>(&window, "BtnClose")->isEnabled());

    const QByteArray deviceImage = Edited(FactoryImage(ZC8), {{17, 0x01}});
    bench.port.deliver(ReplyOf(ZC8, deviceImage, 0, 2));
    QTRY_VERIFY(bench.idle());
    QCOMPARE(enabled(editors), QList<bool>(editors.size(), true));
    QCOMPARE(actions({"N4"}), QList<bool>{true});
    QCOMPARE(ImageBytes(window), deviceImage);
    QVERIFY(Find<QComboBox>(&window, "FShlfType", 7)->isEnabled());
}

void WindowExchangeTest::portTextFormingNoNameStartsNothing()
{
    Bench bench(ZC8);
    TForm1 &window = *bench.window;
    MessageCatcher boxes;
    TypePort(window, QStringLiteral("ttyUSB0"));
    QCOMPARE(Setting(QStringLiteral("comportname")), QStringLiteral("ttyUSB0"));

    QVERIFY(bench.press("ButtonWrite"));
    QVERIFY(bench.port.sent.isEmpty());
    QVERIFY(!bench.port.isOpen());
    QVERIFY(!window.Exchange().isBusy());
    QCOMPARE(boxes.messages.size(), std::size_t(1));
    const kv717::UserMessage &box = boxes.messages.front();
    QCOMPARE(box.text, kv717::exchange::PortOpenFailedMessage().text);
    QCOMPARE(box.caption, QStringLiteral("Ошибка открытия порта"));
    QVERIFY2(box.detail.startsWith(QStringLiteral("ttyUSB0: такого порта нет\n")), qPrintable(box.detail));

    // A text that forms a name again lets Read go out.
    TypePort(window, QStringLiteral("COM2"));
    QVERIFY(bench.press("ButtonRead"));
    QCOMPARE(bench.port.sent.size(), 1);
    QCOMPARE(bench.port.portName(), QStringLiteral("\\\\.\\COM2"));
}

void WindowExchangeTest::journalKeepsReadWrittenAndUnsaved()
{
    const kv717::Journal journal;
    Bench bench(ZH8);
    TForm1 &window = *bench.window;
    const int before = int(journal.Entries().size());
    const auto newest = [&journal, before](int count) {
        QList<kv717::JournalEntry> entries = journal.Entries();
        return entries.size() - before == count ? entries.mid(0, count) : QList<kv717::JournalEntry>();
    };

    // An edit, then a Read: the edited image is kept before the device's replaces it.
    QVERIFY(Choose(Find<QComboBox>(&window, "FShlfType", 6), QStringLiteral("Пожарный")));
    const QByteArray edited = ImageBytes(window);
    QVERIFY(bench.press("ButtonRead"));
    const QByteArray deviceImage = Edited(FactoryImage(ZH8), {{0, 0x11}});
    bench.port.deliver(ReplyOf(ZH8, deviceImage, 10, 3));
    QTRY_VERIFY(bench.idle());
    QList<kv717::JournalEntry> entries = newest(2);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].event, QStringLiteral("read"));
    QCOMPARE(entries[1].event, QStringLiteral("unsaved"));
    QCOMPARE(entries[0].model, ZH8);
    QCOMPARE(FileImage(entries[0].path), deviceImage);
    QCOMPARE(FileImage(entries[1].path), edited);

    // A Write whose echo matches: what the device held before and what it holds now;
    // nothing unsaved, the image was just read.
    QVERIFY(Choose(Find<QComboBox>(&window, "FShlfType", 6), QStringLiteral("Пожарный")));
    QVERIFY(bench.press("ButtonWrite"));
    bench.port.deliver(ReplyOf(ZH8, deviceImage, 10, 3));
    bench.port.deliver(ReplyOf(ZH8, ImageBytes(window), 10, 3));
    QTRY_VERIFY(bench.idle());
    entries = newest(4);
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries[0].event, QStringLiteral("written"));
    QCOMPARE(FileImage(entries[0].path), ImageBytes(window));
    QCOMPARE(entries[1].event, QStringLiteral("replaced"));
    QCOMPARE(FileImage(entries[1].path), deviceImage);
    // Where each came from: the port and the device's version; the unsaved edits had no file.
    QCOMPARE(entries[0].source, QStringLiteral("/dev/ttyS0, версия прибора 3"));
    QCOMPARE(entries[1].source, entries[0].source);
    QCOMPARE(entries[3].source, QString());
}

void WindowExchangeTest::compareWithDeviceChangesNothing_data()
{
    QTest::addColumn<QByteArray>("reply");  // empty: the device does not answer
    QTest::addColumn<QByteArray>("deviceImage");
    QTest::addColumn<QStringList>("lines");  // what the comparison lists; empty: no comparison

    const QByteArray factory = FactoryImage(ZH8);
    QTest::newRow("the same settings") << ReplyOf(ZH8, factory, 10, 3) << factory
                                       << QStringList{kv717::SettingsEqualText()};
    const QByteArray fire = Edited(factory, {{17, 0x01}});
    QTest::newRow("one setting differs")
        << ReplyOf(ZH8, fire, 10, 3) << fire
        << kv717::ComparisonLines(kv717::CompareImages(*kv717::FindModel(ZH8),
                                                       reinterpret_cast<const quint8 *>(factory.constData()),
                                                       *kv717::FindModel(ZH8),
                                                       reinterpret_cast<const quint8 *>(fire.constData())));
    QTest::newRow("a device of another model")
        << ReplyOf(Q8, FactoryImage(Q8), 11, 1) << FactoryImage(Q8)
        << QStringList{kv717::ModelsDifferText({kv717::FindModel(ZH8), kv717::FindModel(Q8), {}})};
    QTest::newRow("no answer") << QByteArray() << QByteArray() << QStringList();
}

void WindowExchangeTest::compareWithDeviceChangesNothing()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, deviceImage);
    QFETCH(QStringList, lines);
    std::vector<kv717app::ComparisonView> shown;
    kv717app::SetComparisonHook([&shown](const kv717app::ComparisonView &view) { shown.push_back(view); });
    const kv717::Journal journal;
    Bench bench(ZH8);
    TForm1 &window = *bench.window;
    const QByteArray before = ImageBytes(window);
    const qsizetype kept = journal.Entries().size();

    Find<QAction>(&window, "CompareDeviceItem")->trigger();
    // The same controls wait for the device as for a Read, the comparison itself too.
    QCOMPARE(ExchangeControls(window), Locked);
    QVERIFY(!Find<QAction>(&window, "CompareDeviceItem")->isEnabled());
    if (!reply.isEmpty())
        bench.port.deliver(reply);
    QTRY_VERIFY_WITH_TIMEOUT(bench.idle(), 5000);
    kv717app::SetComparisonHook({});

    // Only read requests went out, and the window is as it was.
    for (const QByteArray &frame : bench.port.sent)
        QCOMPARE(frame.left(2), QByteArray("\x7E" "R"));
    QCOMPARE(ImageBytes(window), before);
    QCOMPARE(window.State().CurrentDevice, ZH8);
    QCOMPARE(ExchangeControls(window), Usable);
    QVERIFY(Find<QAction>(&window, "CompareDeviceItem")->isEnabled());
    if (lines.isEmpty()) {
        QVERIFY(shown.empty());
        QCOMPARE(window.StatusText(), NoAnswer);
        QCOMPARE(journal.Entries().size(), kept);
        return;
    }
    QCOMPARE(shown.size(), std::size_t(1));
    QCOMPARE(shown[0].source, kv717app::ComparisonView::Source::Device);
    QCOMPARE(kv717::ComparisonLines(shown[0].comparison), lines);
    // The read is kept as a Read's is, with where it came from.
    const QList<kv717::JournalEntry> entries = journal.Entries();
    QCOMPARE(entries.size(), kept + 1);
    QCOMPARE(entries[0].event, QStringLiteral("read"));
    QCOMPARE(FileImage(entries[0].path), deviceImage);
    QVERIFY(shown[0].fileName.contains(entries[0].source));
}

void WindowExchangeTest::portLostEndsExchange_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("left");
    QTest::newRow("read") << "ButtonRead" << "Чтение не завершено";
    // The device may have taken the settings or not: the box says how to tell.
    QTest::newRow("write") << "ButtonWrite"
                           << "прибор может хранить как прежнюю, так и новую конфигурацию. Какую, покажет «Прочитать» "
                              "или «Сервис» → «Сравнить с прибором...»";
}

void WindowExchangeTest::portLostEndsExchange()
{
    QFETCH(QString, button);
    QFETCH(QString, left);
    Bench bench(ZC8);
    QVERIFY(bench.press(qPrintable(button)));
    const bool write = button == QLatin1String("ButtonWrite");
    // A Write is lost after its read, while the settings go out.
    if (write)
        bench.port.deliver(ReplyOf(ZC8, FactoryImage(ZC8), 0, 1));
    bench.port.deliver(QByteArray::fromHex("7E44"));
    bench.port.lose();
    QTRY_VERIFY(bench.idle());

    // The status keeps its text; a box says the port went away, which one, and what is left.
    QCOMPARE(bench.boxes.messages.size(), std::size_t(1));
    const kv717::UserMessage &box = bench.boxes.messages.front();
    QCOMPARE(box.text, QStringLiteral("Связь с портом потеряна."));
    QCOMPARE(box.icon, kv717::MessageIcon::Warning);
    QVERIFY2(box.detail.contains(kv717::ShownPortName(bench.port.portName())), qPrintable(box.detail));
    QVERIFY2(box.detail.contains(left), qPrintable(box.detail));
    QCOMPARE(Find<QLabel>(bench.window.get(), "StatusLabel")->toolTip(), box.detail.mid(box.detail.indexOf(QStringLiteral("\n\n")) + 2));
    QCOMPARE(bench.window->StatusText(), NoAnswer);
    // After the green of a Write's read, red twice.
    const QList<QColor> failed{Red, bench.bar.normal, Red, bench.bar.normal};
    const QList<QColor> colors = write ? QList<QColor>{Green, bench.bar.normal} + failed : failed;
    QCOMPARE(bench.bar.colors, colors);
    QCOMPARE(ExchangeControls(*bench.window), Usable);
    // The adapter is back: the next read goes out.
    QVERIFY(bench.press("ButtonRead"));
    QCOMPARE(bench.port.sent.size(), write ? 3 : 2);
    QCOMPARE(Find<QLabel>(bench.window.get(), "StatusLabel")->toolTip(), QString());
}

void WindowExchangeTest::exitDuringExchangeClosesPort()
{
    Bench bench(ZC8);
    bench.window->show();
    QVERIFY(bench.press("ButtonRead"));
    QVERIFY(bench.port.isOpen());
    QVERIFY(Click(Find<QPushButton>(bench.window.get(), "BtnClose")));
    QVERIFY(!bench.port.isOpen());
    QVERIFY(!bench.window->isVisible());
}

void WindowExchangeTest::refreshesKeepMemoryFlat()
{
    Bench bench(ZC8);
    TForm1 &window = *bench.window;
    // Blinks too short to hold up the next read.
    window.Exchange().setTimings({.writeAttempt = 400, .readAttempt = 300, .collect = 100, .blinkStep = 1});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Every zone expander on, so every view can be shown.
    const QByteArray device = Edited(FactoryImage(ZC8), {{kv717::layout::ExpanderMask, 0xFF}});

    // One round, painted after each step as the user would see it: a model selection, a
    // read and its refresh, the nine views, and the 2-loop model with its own type lists.
    const auto round = [&] {
        if (!ChooseModel(window, ZC8) || !bench.press("ButtonRead"))
            return false;
        bench.port.deliver(ReplyOf(ZC8, device, 0, 1));
        if (window.Exchange().isBusy())
            return false;
        // What the test itself records must not count as growth.
        bench.port.sent.clear();
        bench.bar.texts.clear();
        bench.bar.colors.clear();
        QCoreApplication::processEvents();
        for (int view = 1; view <= kv717::layout::Expanders; ++view) {
            if (!Click(Find<QRadioButton>(&window, "SwExpZone", view)))
                return false;
            QCoreApplication::processEvents();
        }
        if (!Click(Find<QRadioButton>(&window, "SwPanel")) || !ChooseModel(window, Q2))
            return false;
        QCoreApplication::processEvents();
        return true;
    };
    // The first rounds make what every later one reuses.
    for (int i = 0; i < 10; ++i)
        QVERIFY(round());
    const qint64 before = HeapInUse();
    constexpr int Rounds = 40;
    for (int i = 0; i < Rounds; ++i)
        QVERIFY(round());
    const qint64 grown = HeapInUse() - before;
    // Twelve refreshes and ten paints a round. Type boxes refilled with freshly drawn pictures
    // grew by over 100 KB a round; the allocator's own caches add a few kilobytes in all.
    constexpr qint64 Bound = 256 * 1024;
    QVERIFY2(grown < Bound, qPrintable(QStringLiteral("the heap grew by %1 bytes in %2 rounds").arg(grown).arg(Rounds)));
    QVERIFY(bench.boxes.messages.empty());
}

void WindowExchangeTest::readsSimulatorThroughTypedPort()
{
    SerialSimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--model"), ZC8, QStringLiteral("--version"), QStringLiteral("5"), QStringLiteral("--pace")}));
    MessageCatcher boxes;
    auto window = StartWindow();
    BarRecorder bar;
    bar.watch(*window);
    // An edit the read must replace.
    QVERIFY(Choose(Find<QComboBox>(window.get(), "FShlfType", 7), QStringLiteral("Тревожный")));
    QVERIFY(ImageBytes(*window) != FactoryImage(ZC8));

    TypePort(*window, sim.path());
    QCOMPARE(window->PortName(), sim.path());
    QVERIFY(Click(Find<QPushButton>(window.get(), "ButtonRead")));
    QTRY_VERIFY_WITH_TIMEOUT(!window->Exchange().isBusy(), 5000);

    QCOMPARE(bar.texts, (QStringList{PortOpened, DataReceived, Checking, LongReadDone(5)}));
    QCOMPARE(ImageBytes(*window), FactoryImage(ZC8));
    QCOMPARE(Find<QComboBox>(window.get(), "FShlfType", 7)->currentText(),
             kv717::LoopTypeNames().at(FactoryImage(ZC8).at(17) & 0x07));
    QCOMPARE(ExchangeControls(*window), Usable);
    QVERIFY(boxes.messages.empty());
}

void WindowExchangeTest::writeToSimulatorWithDifferingEcho()
{
    SerialSimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--model"), ZH8, QStringLiteral("--change"), QStringLiteral("2")}));
    MessageCatcher boxes;
    // The echo-differs box is closed without writing again.
    const QuestionCloser closer(boxes);
    auto window = StartWindow({{QStringLiteral("devicetype"), ZH8}});
    TypePort(*window, sim.path());
    window->Exchange().setTimings(Shortened);
    QVERIFY(Choose(Find<QComboBox>(window.get(), "FShlfType", 6), QStringLiteral("Пожарный")));
    const QByteArray written = ImageBytes(*window);

    QVERIFY(Click(Find<QPushButton>(window.get(), "ButtonWrite")));
    QTRY_VERIFY_WITH_TIMEOUT(!window->Exchange().isBusy(), 5000);

    QCOMPARE(boxes.messages.size(), std::size_t(1));
    QCOMPARE(boxes.messages.front().text, QStringLiteral("Есть ошибки записи в прибор. ( 2 )\r\nпроверьте конфигурацию"));
    QCOMPARE(window->StatusText(), WriteDiffered);
    const QByteArray adopted = ImageBytes(*window);
    QCOMPARE(Differences(written, adopted), (QList<int>{0, 1}));

    // What the window took is what the device now holds.
    QVERIFY(Click(Find<QPushButton>(window.get(), "ButtonRead")));
    QTRY_VERIFY_WITH_TIMEOUT(!window->Exchange().isBusy(), 5000);
    QCOMPARE(window->StatusText(), LongReadDone(1));
    QCOMPARE(ImageBytes(*window), adopted);
    QCOMPARE(boxes.messages.size(), std::size_t(1));
}

void WindowExchangeTest::missingPortShowsErrorBox()
{
    MessageCatcher boxes;
    auto window = StartWindow();
    TypePort(*window, QStringLiteral("/dev/kv717-no-such-port"));
    QVERIFY(Click(Find<QPushButton>(window.get(), "ButtonRead")));
    QCOMPARE(boxes.messages.size(), std::size_t(1));
    QCOMPARE(boxes.messages.front().caption, QStringLiteral("Ошибка открытия порта"));
    // Under the box's own text: the port as the system knows it, why, and the ports there are.
    QCOMPARE(boxes.messages.front().detail, QStringLiteral("/dev/kv717-no-such-port: %1\n%2")
                                                 .arg(QStringLiteral("порт не найден"), kv717::ExistingPortsText()));
    QCOMPARE(ExchangeControls(*window), Usable);
    QVERIFY(!window->Exchange().isBusy());
}

QTEST_MAIN(WindowExchangeTest)
#include "tst_window_exchange.moc"
