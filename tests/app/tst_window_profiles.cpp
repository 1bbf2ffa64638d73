// How each model shapes the window, and the loop-type box helpers.

#include "WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

using namespace fixture;

namespace {

QStringList Items(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

const QStringList PairTypes = {QStringLiteral("Тревожный"), QStringLiteral("Тихий тревожный"),
                               QStringLiteral("Пожарный"), QStringLiteral("Служебный")};

} // namespace

class WindowProfilesTest : public QObject {
    Q_OBJECT
private slots:
    void shape_data();
    void shape();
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

    const QStringList loops = {QStringLiteral("Шлейфы")};
    QTest::newRow("KV717ZC8") << "KV717ZC8" << loops << "PageShlf" << true << true << true << 344 << 376;
    QTest::newRow("KV717ZH8") << "KV717ZH8" << QStringList({QStringLiteral("Шлейфы"), QStringLiteral("Доп.разделы")})
                              << "PageShlf" << false << true << true << 344 << 376;
    QTest::newRow("KV717Q8") << "KV717Q8" << loops << "PageShlf" << false << true << true << 344 << 376;
    QTest::newRow("KV717Q2") << "KV717Q2" << loops << "PageShlf" << false << true << false << 152 << 184;
    const QStringList radio = {QStringLiteral("Радиоканал"), QStringLiteral("Доп.входы")};
    QTest::newRow("KV717LD") << "KV717LD" << radio << "PageRadio" << false << false << true << 344 << 376;
    QTest::newRow("KV717LM") << "KV717LM" << radio << "PageRadio" << false << false << true << 344 << 376;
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
    for (int i = 0; i < pages->count(); ++i) {
        if (pages->isTabVisible(i))
            shown << pages->tabText(i);
    }
    QCOMPARE(shown, tabs);
    QCOMPARE(pages->currentWidget()->objectName(), front);
    QCOMPARE(!Find<QGroupBox>(window.get(), "ZonesShlfSwitch")->isHidden(), zoneSwitch);
    QCOMPARE(Find<QAction>(window.get(), "N10")->isEnabled(), loopList);

    for (int r = 1; r <= 6; ++r) {
        QCOMPARE(!Find<QWidget>(window.get(), "FShlfType", r)->isHidden(), rows1to6);
        QCOMPARE(!Find<QWidget>(window.get(), "ShlfEvent", r)->isHidden(), rows1to6);
        // Reset boxes of rows 1 to 6 only appear in a zone expander view.
        QVERIFY(Find<QWidget>(window.get(), "CheckBoxFire", r)->isHidden());
    }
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
    QCOMPARE(Find<QWidget>(window.get(), "CheckBoxFire", 7)->y(), row7Top + 1);
    for (const char *name : {"LabelShlf1", "LabelShlf2", "ZonaLabel1", "ZonaLabel2", "Label17", "Label3", "Label4"})
        QVERIFY(!Find<QWidget>(window.get(), name)->isHidden());

    const bool transmitter = kv717::FindModel(id)->family == kv717::Family::Transmitter;
    for (const char *name : {"Label9", "Label10", "Label11", "Label12", "Label13", "Label14", "RadioCheckBox",
                             "AlarmTxQuant", "ChangeTxQuant", "RadioCheckSpin", "AlarmTxQuantSpin", "ChangeTxQuantSpin"})
        QCOMPARE(Find<QWidget>(window.get(), name)->isHidden(), transmitter);
    if (transmitter)
        QVERIFY(!Find<QWidget>(window.get(), "RadioCheckGroup")->isHidden());
}

void WindowProfilesTest::pairExpanderAfterPanel()
{
    auto window = StartWindow();
    QVERIFY(ChooseModel(*window, QStringLiteral("KV717Q2")));
    QCOMPARE(Items(Find<QComboBox>(window.get(), "FShlfType", 7)), PairTypes);
    QCOMPARE(Items(Find<QComboBox>(window.get(), "FShlfType", 8)), PairTypes);
    QCOMPARE(Find<QLabel>(window.get(), "LabelShlf1")->text(), QStringLiteral("ШС1:"));
    QCOMPARE(Find<QLabel>(window.get(), "LabelShlf2")->text(), QStringLiteral("ШС2:"));
    QCOMPARE(Find<QLabel>(window.get(), "LabelShlf1")->y(), Find<QWidget>(window.get(), "FShlfType", 7)->y());
    QCOMPARE(Find<QLabel>(window.get(), "LabelShlf2")->y(), Find<QWidget>(window.get(), "FShlfType", 8)->y());
}

void WindowProfilesTest::panelAfterPairExpander()
{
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
    QCOMPARE(Find<QWidget>(window.get(), "FShlfType", 7)->y(), 152);
    auto *pages = Find<QTabWidget>(window.get(), "PageMain");
    QVERIFY(!pages->isTabVisible(pages->indexOf(Find<QWidget>(window.get(), "PageShlf"))));
}

void WindowProfilesTest::setShlfTypeBox_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("code");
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
    box.setCurrentIndex(0);
    TForm1::SetShlfTypeBox(&box, code);
    QCOMPARE(box.currentText(), shown);
    QCOMPARE(box.currentIndex() < 0, shown.isEmpty());
}

void WindowProfilesTest::unknownVariantLeavesItems()
{
    QComboBox box;
    TForm1::TypeBoxItemsSet(&box, 4);
    for (int variant : {0, 5})
        TForm1::TypeBoxItemsSet(&box, variant);
    QCOMPARE(Items(&box), PairTypes);
}

void WindowProfilesTest::unknownModelIsReported()
{
    auto window = StartWindow({{QStringLiteral("devicetype"), QStringLiteral("KV717ZH8")}});
    auto *pages = Find<QTabWidget>(window.get(), "PageMain");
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
    QVERIFY(pages->isTabVisible(pages->indexOf(Find<QWidget>(window.get(), "PageRazd"))));
}

QTEST_MAIN(WindowProfilesTest)
#include "tst_window_profiles.moc"
