// The window's Write against simulated devices whose replies could be taken for
// another request's or another model's: a device slower than a read attempt, and
// one that reports a kind nobody knows.

#include "WindowFixture.h"

#include "ExchangeTestData.h"
#include "SerialSimProcess.h"

#include "journal/Journal.h"
#include "link/ExchangeTexts.h"
#include "model/ImageLayout.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

using namespace fixture;
using namespace kv717::test;

namespace {

/// Replaces the text of the port box key by key, as the user types it.
void TypePort(TForm1 &window, const QString &text)
{
    auto *box = Find<QComboBox>(&window, "PortNameBox");
    box->clearEditText();
    QTest::keyClicks(box->lineEdit(), text);
}

} // namespace

class WindowLateDeviceTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void writeToLateDevice_data();
    void writeToLateDevice();
    void unknownKindIsAnotherModel();
};

void WindowLateDeviceTest::init() { QDir(kv717::Journal::DefaultFolder()).removeRecursively(); }

void WindowLateDeviceTest::writeToLateDevice_data()
{
    QTest::addColumn<int>("changed");
    QTest::newRow("echo as sent") << 0;
    QTest::newRow("device changes a byte") << 1;
}

void WindowLateDeviceTest::writeToLateDevice()
{
    QFETCH(int, changed);
    // Later than a read attempt: the read before the write is sent twice, and the
    // second read's reply comes after the first has been taken.
    SerialSimProcess sim;
    QVERIFY(sim.start({"--model", ZH8, "--delay", "1600", "--change", QString::number(changed)}));
    MessageCatcher boxes;
    // The echo-differs box is closed without writing again.
    const QuestionCloser closer(boxes);
    auto window = StartWindow({{QStringLiteral("devicetype"), ZH8}});
    TypePort(*window, sim.path());
    window->State().Image(kv717::layout::AlarmTxCount) = 3;
    window->State().Image(kv717::layout::DelayByte) = 0x21;
    const QByteArray sent = ImageBytes(*window);

    QVERIFY(Click(Find<QPushButton>(window.get(), "ButtonWrite")));
    QTRY_VERIFY_WITH_TIMEOUT(!window->Exchange().isBusy(), 20000);

    // The window ends showing what the device holds: the settings with its own change.
    QByteArray held = sent;
    for (int i = 0; i < changed; ++i)
        held[i] = char(held.at(i) ^ 0x01);
    QCOMPARE(ImageBytes(*window), held);
    if (changed == 0) {
        QCOMPARE(window->StatusText(), WriteDone);
        QVERIFY(boxes.messages.empty());
    } else {
        QCOMPARE(window->StatusText(), WriteDiffered);
        QCOMPARE(boxes.messages.size(), std::size_t(1));
        QCOMPARE(boxes.messages.front().text, kv717::exchange::WriteErrorsMessage(changed).text);
    }
    QCOMPARE(window->State().CurrentDevice, ZH8);
}

void WindowLateDeviceTest::unknownKindIsAnotherModel()
{
    SerialSimProcess sim;
    QVERIFY(sim.start({"--model", ZH8, "--kind", "99"}));
    MessageCatcher boxes;
    auto window = StartWindow({{QStringLiteral("devicetype"), ZH8}});
    TypePort(*window, sim.path());
    window->State().Image(kv717::layout::AlarmTxCount) = 3;
    const QByteArray before = ImageBytes(*window);

    QVERIFY(Click(Find<QPushButton>(window.get(), "ButtonWrite")));
    QTRY_VERIFY_WITH_TIMEOUT(!window->Exchange().isBusy(), 5000);

    QCOMPARE(boxes.messages.size(), std::size_t(1));
    const kv717::UserMessage &box = boxes.messages.front();
    QCOMPARE(box.caption, kv717::exchange::OtherModelMessage(ZH8, ZH8).caption);
    QCOMPARE(box.text, kv717::exchange::UnknownKindMessage(99, ZH8).text);
    QVERIFY2(box.text.contains(QStringLiteral("99")), qPrintable(box.text));
    QCOMPARE(window->StatusText(), QStringLiteral("Ничего не записано: прибор неизвестного типа (код 99)"));
    QCOMPARE(window->State().CurrentDevice, ZH8);
    QCOMPARE(ImageBytes(*window), before);
    // Neither the device's image nor a write is kept under a model it is not.
    QVERIFY(kv717::Journal().Entries().isEmpty());
}

QTEST_MAIN(WindowLateDeviceTest)
#include "tst_window_latedevice.moc"
