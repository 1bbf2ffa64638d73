// The describer and the comparison built on it.

#include "documents/ShlfList.h"
#include "model/DeviceCatalogue.h"
#include "model/ImageSettings.h"
#include "model/ProgramState.h"

#include <QtTest>

using namespace kv717;

namespace {

QStringList Lines(const QList<Setting> &settings)
{
    QStringList lines;
    for (const Setting &setting : settings)
        lines << SettingLine(setting);
    return lines;
}

QStringList DescribedLines(const ProgramState &state) { return Lines(DescribeImage(*state.Model(), state.ConfigImage())); }

ProgramState Factory(const QString &id)
{
    ProgramState state;
    LoadDefaultImage(state, id);
    return state;
}

// These settings take up bytes 0 to 3 in all models. The period spans two bytes with the high one
// at offset 3, which is 0 for 45 s.
const QStringList Head = {
    "Радиоканал: число посылок по тревоге: 8",
    "Радиоканал: число посылок по изменению: 5",
    "Радиоканал: период контроля канала: 45 с",
};

/// The panel loops 1 to 8 of the 8-loop factory image, with the delays between loops 1 and 2.
const QStringList FactoryPanel = {
    "Прибор, шлейф 1 (зона 01): тип: Дверной",
    "Прибор, шлейф 1 (зона 01): событие: 134 - ВХОД/ВЫХОД (код 23)",
    "Задержки: вход: 15 с",
    "Задержки: выход: 30 с",
    "Прибор, шлейф 2 (зона 02): тип: Внутренний",
    "Прибор, шлейф 2 (зона 02): событие: 132 - ВНУТРЕННЯЯ (код 21)",
    "Прибор, шлейф 3 (зона 03): тип: Внутренний",
    "Прибор, шлейф 3 (зона 03): событие: 132 - ВНУТРЕННЯЯ (код 21)",
    "Прибор, шлейф 4 (зона 04): тип: Охранный",
    "Прибор, шлейф 4 (зона 04): событие: 131 - ПЕРИМЕТР (код 20)",
    "Прибор, шлейф 5 (зона 05): тип: Охранный",
    "Прибор, шлейф 5 (зона 05): событие: 131 - ПЕРИМЕТР (код 20)",
    "Прибор, шлейф 6 (зона 06): тип: Тихий тревожный",
    "Прибор, шлейф 6 (зона 06): событие: 122 - Т.К.ТИХАЯ (код 15)",
    "Прибор, шлейф 7 (зона 07): тип: Пожарный",
    "Прибор, шлейф 7 (зона 07): сброс питания: вкл",
    "Прибор, шлейф 7 (зона 07): событие: 110 - ПОЖАР (код 4)",
    "Прибор, шлейф 8 (зона 08): тип: Пожарный",
    "Прибор, шлейф 8 (зона 08): сброс питания: вкл",
    "Прибор, шлейф 8 (зона 08): событие: 110 - ПОЖАР (код 4)",
};

// Zone and partition expanders alike have one switch bit each in byte 21, and the factory mask is
// 0, so all eight read as off.
QStringList ExpanderSwitches(const QString &place)
{
    QStringList lines;
    for (int e = 1; e <= 8; ++e)
        lines << QStringLiteral("%1: расширитель %2: выкл").arg(place).arg(e);
    return lines;
}

QStringList CarriedBytes(int first, int last, int value)
{
    QStringList lines;
    for (int offset = first; offset <= last; ++offset)
        lines << QStringLiteral("Прочие байты: байт %1: %2").arg(offset).arg(value);
    return lines;
}

/// Carried bytes with the values they have in an image.
QStringList CarriedBytesOf(const ProgramState &state, int first, int last)
{
    // The expected values come from the image itself, so this checks that the bytes are listed and
    // in what order, not what they hold.
    QStringList lines;
    for (int offset = first; offset <= last; ++offset)
        lines << CarriedBytes(offset, offset, state.Image(offset));
    return lines;
}

/// The factory zone expander loops: every one "off" with the reserve event.
QStringList FactoryExpanderLoops()
{
    QStringList lines;
    for (int e = 1; e <= 8; ++e) {
        for (int n = 1; n <= 8; ++n) {
            // The panel has zones 1 to 8, so expander 1, loop 1 is zone 8 * 1 + 1 = 9, padded to
            // 09, and expander 8, loop 8 is zone 72.
            const QString place = QStringLiteral("Расширитель %1, шлейф %2 (зона %3)").arg(e).arg(n).arg(8 * e + n, 2, 10, QLatin1Char('0'));
            // An expander loop has a reset line even when it is off, while on an 8-loop panel just
            // loops 7 and 8 have one. Three lines for each of 64 loops make 192.
            lines << place + QStringLiteral(": тип: Отключен") << place + QStringLiteral(": сброс питания: выкл")
                  << place + QStringLiteral(": событие: 651 - РЕЗЕРВ (код 222)");
        }
    }
    return lines;
}

/// What the describer reads from a model's factory image; a new model does not compile
/// until it has its lines here.
QStringList FactoryLines(ModelKey key)
{
    // The transmitters have no loops: the option byte at offset 4 follows the head, and bytes 5 to
    // 9 are carried.
    const QStringList transmitter = Head
                                    + QStringList{"Радиоканал: контроль канала связи: Быстрый",
                                                  "Доп.входы: уровень входа POW: '1'", "Опции: биты 2-7: 0x00"}
                                    + CarriedBytes(5, 9, 0);
    // Order counts, because the lists are compared as a whole. For the Q2 some carried bytes
    // therefore stand before the loops and some after them, as their offsets do.
    switch (key) {
    case ModelKey::ZC8:
        // The 64 expander loops take two bytes each from offset 22 on, so 22 + 128 = 150 is the
        // first carried byte after them.
        return Head + FactoryPanel + ExpanderSwitches("Зонные расширители") + FactoryExpanderLoops()
               + CarriedBytes(150, 150, 0) + CarriedBytes(151, 166, 255);
    case ModelKey::ZH8:
        return Head + FactoryPanel + ExpanderSwitches("Расширители разделов") + CarriedBytes(22, 22, 0);
    case ModelKey::Q8:
        return Head + FactoryPanel + CarriedBytes(21, 22, 0);
    case ModelKey::Q2:
        // Bytes 4 to 16 are carried with their factory values (the catalogue's test pins them).
        return Head + CarriedBytesOf(Factory(QStringLiteral("KV717Q2")), 4, 16)
               + QStringList{"Прибор, шлейф 1 (зона 01): тип: Тревожный",
                             "Прибор, шлейф 1 (зона 01): сброс питания: выкл",
                             "Прибор, шлейф 1 (зона 01): событие: 123 - Т.К.ГРОМКАЯ (код 16)",
                             "Прибор, шлейф 2 (зона 02): тип: Пожарный",
                             "Прибор, шлейф 2 (зона 02): сброс питания: вкл",
                             "Прибор, шлейф 2 (зона 02): событие: 110 - ПОЖАР (код 4)"}
               + CarriedBytes(21, 22, 0);
    case ModelKey::LD:
    case ModelKey::LM:
        return transmitter;
    }
    Q_UNREACHABLE();
}

} // namespace

// Describes images as lines of text and compares them setting by setting. The factory images pin
// the full text for each model; the other tests start from such an image, change bytes and look at
// the lines or differences that result. Two tests hold the describer against other readers of the
// same bytes, the loop list and the lookup of a single setting.
class TestImageSettings : public QObject {
    Q_OBJECT
private slots:
    void factoryImages_data();
    void factoryImages();
    void oddBytes_data();
    void oddBytes();
    void typeNamesAsTheLoopList_data();
    void typeNamesAsTheLoopList();
    void everyBitIsSomeSetting();
    void singleByteChanges_data();
    void singleByteChanges();
    void differentModelsAreOnlyThat();
    void oneSettingAsTheWholeList_data();
    void oneSettingAsTheWholeList();
};

void TestImageSettings::factoryImages_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("lines");
    for (const DeviceModel &model : DeviceCatalogue())
        QTest::newRow(model.id) << model.Id() << FactoryLines(model.key);
}

void TestImageSettings::factoryImages()
{
    QFETCH(QString, model);
    // QTEST compares with the row's "lines" column in full and in order, so an extra line fails
    // just as a missing one does.
    QTEST(DescribedLines(Factory(model)), "lines");
}

void TestImageSettings::oddBytes_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("lines");
    // The type is in the low four bits: 0x0C gives 12, past the last type 7, so the code is shown
    // in place of a name.
    QTest::newRow("loop 1 type above 7") << "KV717ZC8" << 4 << 0x0C
                                         << QStringList{"Прибор, шлейф 1 (зона 01): тип: код 12 (нет в списке типов)"};
    QTest::newRow("event 131 has no text") << "KV717ZC8" << 5 << 131
                                           << QStringList{"Прибор, шлейф 1 (зона 01): событие: код 131 (нет в каталоге)"};
    QTest::newRow("event 139 is past the catalogue") << "KV717ZH8" << 8 << 139
                                                     << QStringList{"Прибор, шлейф 2 (зона 02): событие: код 139 (нет в каталоге)"};
    QTest::newRow("event 0") << "KV717Q2" << 18 << 0
                             << QStringList{"Прибор, шлейф 1 (зона 01): событие: код 0 (нет в каталоге)"};
    // 0x3F has the entry index in bits 0-3, here 15, and the exit index in bits 4-5, here 3; both
    // lie past their lists.
    QTest::newRow("delay indices past the lists") << "KV717ZC8" << 6 << 0x3F
                                                  << QStringList{"Задержки: вход: индекс 15 (нет в списке)",
                                                                 "Задержки: выход: индекс 3 (нет в списке)"};
    // 0xD3 is 0xC0 + 0x10 + 0x03: entry index 3 is 15 s, exit index 1 is 30 s, and the unused bits
    // 6-7 are reported with the exit delay.
    QTest::newRow("delay bits 6-7") << "KV717Q8" << 6 << 0xD3
                                    << QStringList{"Задержки: вход: 15 с", "Задержки: выход: 30 с (лишние биты 0xC0)"};
    // Bit 7 is the reset switch on panel loops 7 and 8 of this model, but loop 3 has no such
    // setting, so there it is reported as a stray bit of the type.
    QTest::newRow("panel loop 3 with the flag") << "KV717ZC8" << 9 << 0x83
                                                << QStringList{"Прибор, шлейф 3 (зона 03): тип: Пожарный (лишние биты 0x80)"};
    QTest::newRow("panel loop 7, bit 4") << "KV717ZH8" << 17 << 0x13
                                         << QStringList{"Прибор, шлейф 7 (зона 07): тип: Пожарный (лишние биты 0x10)",
                                                        "Прибор, шлейф 7 (зона 07): сброс питания: выкл"};
    QTest::newRow("expander loop off with the flag") << "KV717ZC8" << 38 << 0x80
                                                     << QStringList{"Расширитель 2, шлейф 1 (зона 17): тип: Отключен",
                                                                    "Расширитель 2, шлейф 1 (зона 17): сброс питания: вкл"};
    // The highest bit belongs to expander 1 and the lowest to expander 8, so 0x81 turns on the
    // first and the last.
    QTest::newRow("zone expanders 1 and 8") << "KV717ZC8" << 21 << 0x81
                                            << QStringList{"Зонные расширители: расширитель 1: вкл",
                                                           "Зонные расширители: расширитель 2: выкл",
                                                           "Зонные расширители: расширитель 8: вкл"};
    QTest::newRow("count 0") << "KV717LD" << 0 << 0 << QStringList{"Радиоканал: число посылок по тревоге: 0 (вне 1-15)"};
    // The high byte adds 256 to the factory's 45, which gives 301, one second over the limit. The
    // figure is still shown, with a note.
    QTest::newRow("period 300 s") << "KV717ZH8" << 3 << 1 << QStringList{"Радиоканал: период контроля канала: 301 с (вне 30-300)"};
    QTest::newRow("all option bits") << "KV717LM" << 4 << 0xFF
                                     << QStringList{"Радиоканал: контроль канала связи: Медленный",
                                                    "Доп.входы: уровень входа POW: '1'", "Опции: биты 2-7: 0xFC"};
    QTest::newRow("tail byte") << "KV717ZC8" << 166 << 7 << QStringList{"Прочие байты: байт 166: 7"};
}

void TestImageSettings::oddBytes()
{
    QFETCH(QString, model);
    QFETCH(int, offset);
    QFETCH(int, value);
    QFETCH(QStringList, lines);
    ProgramState state = Factory(model);
    state.Image(offset) = quint8(value);
    const QStringList described = DescribedLines(state);
    for (const QString &line : lines)
        QVERIFY2(described.contains(line), qPrintable(line));
}

void TestImageSettings::typeNamesAsTheLoopList_data()
{
    QTest::addColumn<int>("typeByte");
    QTest::addColumn<int>("eventByte");
    // The low four bits stay within the known types, since names are compared: 0x45 is type 5 with
    // the stray bit 0x40. Event code 20 is "131 - ПЕРИМЕТР".
    for (int typeByte : {0x01, 0x13, 0x83, 0x80, 0x45, 0x86})
        QTest::addRow("type 0x%02X", typeByte) << typeByte << 20;
}

void TestImageSettings::typeNamesAsTheLoopList()
{
    // A panel loop and a zone expander loop with the same bytes: the loop list and
    // the describer name the same type and event.
    QFETCH(int, typeByte);
    QFETCH(int, eventByte);
    ProgramState state = Factory(QStringLiteral("KV717ZC8"));
    state.Image(layout::PanelLoopTypeOffset(3)) = quint8(typeByte);
    state.Image(layout::PanelLoopEventOffset(3)) = quint8(eventByte);
    state.Image(layout::ExpanderLoopTypeOffset(2, 1)) = quint8(typeByte);
    state.Image(layout::ExpanderLoopEventOffset(2, 1)) = quint8(eventByte);
    // Counted down from bit 7 for expander 1, 0x40 is expander 2, the one whose loop was just
    // written.
    state.Image(layout::ExpanderMask) = 0x40;
    const QStringList report = ShlfListText(state.TxFrame, true).split(QStringLiteral("\r\n"));
    const QStringList described = DescribedLines(state);

    // A failed check in here returns from the lambda alone, so the second loop is still tried; the
    // failure stays recorded.
    const auto check = [&](const QString &prefix, const QString &place) {
        const auto line = std::find_if(report.cbegin(), report.cend(), [&](const QString &l) { return l.startsWith(prefix); });
        QVERIFY(line != report.cend());
        // Split at each colon with a blank, a line gives the place, the word тип and the value.
        // Everything from part 2 on is the value, for example "Пожарный (лишние биты 0x80)".
        const QString type = described.filter(place + QStringLiteral(": тип: ")).value(0).section(QStringLiteral(": "), 2);
        // The type name starts after the first ten characters of a list line. The note on stray
        // bits is cut off the description first, so 0x83 has to read Пожарный in both.
        QVERIFY2(line->mid(10).startsWith(type.section(QStringLiteral(" (лишние"), 0, 0)), qPrintable(*line + " / " + type));
        QVERIFY(line->endsWith(QStringLiteral("131 - ПЕРИМЕТР")));
        QVERIFY(described.contains(place + QStringLiteral(": событие: 131 - ПЕРИМЕТР (код 20)")));
    };
    check(QStringLiteral(" 03: 03"), QStringLiteral("Прибор, шлейф 3 (зона 03)"));
    check(QStringLiteral(" 01: 17"), QStringLiteral("Расширитель 2, шлейф 1 (зона 17)"));
}

void TestImageSettings::everyBitIsSomeSetting()
{
    // No change of any bit of any model's image can hide: it changes a setting that
    // names that byte, and only settings that name it.
    for (const DeviceModel &model : DeviceCatalogue()) {
        const ProgramState state = Factory(model.Id());
        for (int offset = 0; offset < model.imageSize; ++offset) {
            for (int bit = 0; bit < 8; ++bit) {
                // A fresh copy for each bit keeps the flips from adding up, so a difference can
                // come from this bit alone.
                ProgramState changed = state;
                changed.Image(offset) ^= quint8(1 << bit);
                const ImageComparison comparison =
                    CompareImages(model, state.ConfigImage(), model, changed.ConfigImage());
                const QString where = QStringLiteral("%1 byte %2 bit %3").arg(model.Id()).arg(offset).arg(bit);
                QVERIFY2(!comparison.differences.isEmpty(), qPrintable(where));
                // A setting read from several bytes, such as the two-byte period, has to list each
                // of them, or a change in one would not be traced to it.
                for (const SettingDifference &difference : comparison.differences)
                    QVERIFY2(difference.first.offsets.contains(offset), qPrintable(where));
            }
        }
    }
}

void TestImageSettings::singleByteChanges_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("line");
    QTest::newRow("alarm count") << "KV717ZC8" << 0 << 3 << "Радиоканал: число посылок по тревоге: 8 → 3";
    QTest::newRow("period high byte") << "KV717LD" << 3 << 1 << "Радиоканал: период контроля канала: 45 с → 301 с (вне 30-300)";
    QTest::newRow("loop 3 type") << "KV717ZH8" << 9 << 3 << "Прибор, шлейф 3 (зона 03): тип: Внутренний → Пожарный";
    // The factory's 0x83 becomes 0x03: type 3 stays and the reset bit goes, so a byte that holds
    // two settings gives one line.
    QTest::newRow("loop 8 reset") << "KV717Q8" << 19 << 3 << "Прибор, шлейф 8 (зона 08): сброс питания: вкл → выкл";
    QTest::newRow("Q2 loop 1 event") << "KV717Q2" << 18 << 4
                                     << "Прибор, шлейф 1 (зона 01): событие: 123 - Т.К.ГРОМКАЯ (код 16) → 110 - ПОЖАР (код 4)";
    QTest::newRow("Q2 carried byte 9") << "KV717Q2" << 9 << 0 << "Прочие байты: байт 9: 6 → 0";
    // 0x23 keeps entry index 3, so the 15 s do not appear, and moves the exit index from 1 to 2,
    // which is 60 s.
    QTest::newRow("exit delay") << "KV717ZC8" << 6 << 0x23 << "Задержки: выход: 30 с → 60 с";
    QTest::newRow("partition expander 4") << "KV717ZH8" << 21 << 0x10 << "Расширители разделов: расширитель 4: выкл → вкл";
    // Offset 91 is 22 + 16 * 4 + 2 * 2 + 1, the event byte of expander 5, loop 3, and the zone is
    // 8 * 5 + 3 = 43.
    QTest::newRow("expander 5 loop 3 event") << "KV717ZC8" << 91 << 4
                                             << "Расширитель 5, шлейф 3 (зона 43): событие: 651 - РЕЗЕРВ (код 222) → 110 - ПОЖАР (код 4)";
    QTest::newRow("slow check") << "KV717LM" << 4 << 3 << "Радиоканал: контроль канала связи: Быстрый → Медленный";
    QTest::newRow("tail") << "KV717ZC8" << 150 << 1 << "Прочие байты: байт 150: 0 → 1";
}

void TestImageSettings::singleByteChanges()
{
    QFETCH(QString, model);
    QFETCH(int, offset);
    QFETCH(int, value);
    QFETCH(QString, line);
    const ProgramState state = Factory(model);
    ProgramState changed = state;
    changed.Image(offset) = quint8(value);
    const ImageComparison comparison =
        CompareImages(*state.Model(), state.ConfigImage(), *changed.Model(), changed.ConfigImage());
    QVERIFY(comparison.SameModel());
    QVERIFY(!comparison.Equal());
    QCOMPARE(ComparisonLines(comparison), QStringList{line});
    // An image compared with itself has to come out equal; otherwise the difference found above
    // would prove little.
    QVERIFY(CompareImages(*state.Model(), state.ConfigImage(), *state.Model(), state.ConfigImage()).Equal());
}

void TestImageSettings::differentModelsAreOnlyThat()
{
    const ProgramState zh8 = Factory(QStringLiteral("KV717ZH8"));
    const ProgramState q8 = Factory(QStringLiteral("KV717Q8"));
    // Across models no settings are compared, so an empty list of differences does not mean equal
    // images; SameModel has to be looked at first.
    const ImageComparison comparison = CompareImages(*zh8.Model(), zh8.ConfigImage(), *q8.Model(), q8.ConfigImage());
    QVERIFY(!comparison.SameModel());
    QVERIFY(comparison.differences.isEmpty());
    QCOMPARE(ComparisonLines(comparison), QStringList{"Модели различаются: KV717ZH8 и KV717Q8"});
}

void TestImageSettings::oneSettingAsTheWholeList_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("patterned");
    for (const DeviceModel &model : DeviceCatalogue()) {
        QTest::newRow(qPrintable(model.Id() + QStringLiteral(" factory"))) << model.Id() << false;
        QTest::newRow(qPrintable(model.Id() + QStringLiteral(" every byte odd"))) << model.Id() << true;
    }
}

void TestImageSettings::oneSettingAsTheWholeList()
{
    QFETCH(QString, model);
    QFETCH(bool, patterned);
    ProgramState state = Factory(model);
    if (patterned) {
        // Codes beyond the lists, stray bits and out-of-range figures in every byte.
        for (int offset = 0; offset < state.ImageSize; ++offset)
            state.Image(offset) = quint8(offset * 37 + 11);
    }
    const DeviceModel &catalogued = *state.Model();
    // A model that is no catalogue entry has no table made in advance; it reads the same.
    const DeviceModel copy = catalogued;
    const QList<Setting> all = DescribeImage(catalogued, state.ConfigImage());
    QVERIFY(!all.isEmpty());
    for (const Setting &setting : all) {
        // The copy has the same contents at another address, so a lookup that knows its model by
        // address has to take its other path here.
        for (const DeviceModel *m : {&catalogued, &copy}) {
            const std::optional<QString> value = SettingValue(*m, state.ConfigImage(), setting.place, setting.name);
            QVERIFY2(value, qPrintable(SettingLine(setting)));
            QCOMPARE(*value, setting.value);
        }
    }
    // One half of the key is right in each call: first a known place with an unknown name, then an
    // unknown place with a known name. Neither half is enough for a value.
    QCOMPARE(SettingValue(catalogued, state.ConfigImage(), all.first().place, QStringLiteral("нет такой")), std::nullopt);
    QCOMPARE(SettingValue(catalogued, state.ConfigImage(), QStringLiteral("Нигде"), all.first().name), std::nullopt);
}

QTEST_GUILESS_MAIN(TestImageSettings)
#include "tst_imagesettings.moc"
