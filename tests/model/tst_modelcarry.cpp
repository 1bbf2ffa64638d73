// Carrying a configuration to another model: for every pair of models the report
// agrees with the describer's view of the result, and known cases of each kind
// (carried, changed, dropped, left at factory, a copy) come out as an installer expects.

#include "model/CardSettings.h"
#include "model/DeviceCatalogue.h"
#include "model/ImageSettings.h"
#include "model/ModelCarry.h"
#include "model/SettingsText.h"

#include <QRandomGenerator>
#include <QTest>

#include "RandomCard.h"

using namespace kv717;
using namespace kv717::test;

// Registers the pointer type with Qt's meta-type system, through which addColumn and QFETCH store
// and check a column. Rows carry the address of a model, not a copy of it.
Q_DECLARE_METATYPE(const kv717::DeviceModel *)

namespace {

// The QByteArray constructor copies the bytes, so knownCases can apply settings to the result
// without touching the model's own factory image.
QByteArray FactoryImage(const DeviceModel &model)
{
    return QByteArray(reinterpret_cast<const char *>(model.defaultImage.data()), qsizetype(model.defaultImage.size()));
}

// A view into the array, not a copy: it is valid only while the array lives and is not modified.
const quint8 *Bytes(const QByteArray &image) { return reinterpret_cast<const quint8 *>(image.constData()); }

// Place and name together identify a setting; the same name may occur under several places. The
// result points into the list passed in, so that list has to outlive it. Null means the list has
// no such setting, which everyPair takes as proof of a drop.
const Setting *Find(const QList<Setting> &settings, const QString &place, const QString &name)
{
    for (const Setting &setting : settings) {
        if (setting.place == place && setting.name == name)
            return &setting;
    }
    return nullptr;
}

/// The show lines of a configuration: its settings, then its card's.
QList<Setting> Shown(const DeviceModel &model, const QByteArray &image, const ObjectCard &card)
{
    return DescribeImage(model, Bytes(image)) + DescribeCard(model, card);
}

} // namespace

// Qt Test finds the tests as private slots through the meta-object. A slot ending in _data runs
// before its namesake and fills the rows, and the namesake then runs once for each row. everyPair
// checks rules that hold for arbitrary content, knownCases checks exact report lines, and the last
// test checks what the brief report leaves out.
class TestModelCarry : public QObject {
    Q_OBJECT

private slots:
    void everyPair_data();
    void everyPair();
    void knownCases_data();
    void knownCases();
    void factoryQuietUnlessFull();
};

// The rows keep addresses of catalogue elements, so DeviceCatalogue has to hand out the same
// lasting objects on each call. everyPair also compares these addresses to recognise a pair of one
// model with itself.
void TestModelCarry::everyPair_data()
{
    QTest::addColumn<const DeviceModel *>("source");
    QTest::addColumn<const DeviceModel *>("target");
    QTest::addColumn<quint32>("seed");
    // Each row gets its own fixed seed, so a failing pair fails again with the same bytes. Seeds
    // follow catalogue order: with three models, the second source to the first target would get
    // seed 4. Adding a model therefore shifts the data of later rows.
    quint32 seed = 1;
    for (const DeviceModel &source : DeviceCatalogue()) {
        // The inner loop does not skip the source itself, which gives everyPair its rows for a
        // plain copy.
        for (const DeviceModel &target : DeviceCatalogue())
            QTest::addRow("%s to %s", source.id, target.id) << &source << &target << seed++;
    }
}

// A random image sets almost every setting: whatever the pair, the report names each
// of the source's settings once, and its values are what the result shows.
void TestModelCarry::everyPair()
{
    QFETCH(const DeviceModel *, source);
    QFETCH(const DeviceModel *, target);
    QFETCH(quint32, seed);
    // One generator feeds the image first and the card after it, so changing the order or number
    // of draws changes the card that a seed gives.
    QRandomGenerator random(seed);
    // The bytes can start uninitialized because the loop below writes each of them. The upper
    // bound of bounded() is exclusive, so values run from 0 to 255.
    QByteArray image(source->imageSize, Qt::Uninitialized);
    for (char &byte : image)
        byte = char(random.bounded(256));
    const ObjectCard card = RandomCard(*source, random);

    const CarriedConfiguration carried = CarryConfiguration(*source, Bytes(image), card, *target);
    QCOMPARE(carried.image.size(), target->imageSize);
    const QList<Setting> result = Shown(*target, carried.image, carried.card);
    const QList<Setting> from = Shown(*source, image, card);
    const QString otherBytes = QString::fromUtf8(settingwords::OtherBytes);

    // With one model on both sides nothing may be interpreted: the image has to match byte for
    // byte, including bytes that no setting names. The carried count here covers all of the
    // describer's entries, those for other bytes among them, while for different models they are
    // counted apart in otherBytes.
    if (source == target) {
        QCOMPARE(carried.image, image);
        QCOMPARE(carried.card, card);
        QCOMPARE(carried.report.Count(CarryOutcome::Carried), from.size());
        QVERIFY(CarryReportLines(carried.report, false).join(u'\n').contains(QStringLiteral("ничего не изменилось")));
        return;
    }

    // Index of the next report entry. The source's settings and the report are walked in step, so
    // the report has to keep the describer's order and skip only the entries for other bytes.
    qsizetype listed = 0;
    for (const Setting &setting : from) {
        if (setting.place == otherBytes)
            continue;
        // A failed check returns from the test, so the index below never runs past the end of a
        // report that is too short.
        QVERIFY2(listed < carried.report.settings.size(), qPrintable(SettingLine(setting)));
        const CarriedSetting &entry = carried.report.settings[listed++];
        QCOMPARE(entry.from.place, setting.place);
        QCOMPARE(entry.from.name, setting.name);
        // The outcome is judged by what the target's describer shows for the carried image, not by
        // the report's own word. Dropped needs the setting absent there, Carried needs the
        // source's value, and Changed needs the value the report announces, different from the
        // source's, with a reason given.
        const Setting *there = Find(result, setting.place, setting.name);
        switch (entry.outcome) {
        case CarryOutcome::Dropped:
            QVERIFY2(!there, qPrintable(CarryLine(entry)));
            break;
        case CarryOutcome::Carried:
            QVERIFY2(there && there->value == setting.value, qPrintable(CarryLine(entry)));
            QCOMPARE(entry.value, setting.value);
            break;
        case CarryOutcome::Changed:
            QVERIFY2(there && there->value == entry.value && entry.value != setting.value, qPrintable(CarryLine(entry)));
            QVERIFY(!entry.reason.isEmpty());
            break;
        }
    }
    // The loop catches missing or misplaced entries; this catches extra ones at the end of the
    // report.
    QCOMPARE(listed, carried.report.settings.size());

    // Bytes no setting names keep the target's factory values.
    const QList<Setting> factory = DescribeImage(*target, target->defaultImage.data());
    for (const Setting &setting : result) {
        if (setting.place == otherBytes)
            QCOMPARE(setting.value, Find(factory, setting.place, setting.name)->value);
    }
    // Counted over the source's list, since the target's own entries for other bytes stay at
    // factory and are no loss from the source.
    QCOMPARE(carried.report.otherBytes,
             std::count_if(from.begin(), from.end(), [&](const Setting &s) { return s.place == otherBytes; }));
    // Card fields pass to any model unchanged. Zone names do not: none may remain for a zone the
    // target lacks.
    for (const CardField field : CardFields)
        QCOMPARE(carried.card.Field(field), card.Field(field));
    QCOMPARE(ZoneNamesBeyond(*target, carried.card), 0);
}

void TestModelCarry::knownCases_data()
{
    QTest::addColumn<const DeviceModel *>("source");
    QTest::addColumn<const DeviceModel *>("target");
    QTest::addColumn<QString>("settings");  // applied to the source's factory image
    QTest::addColumn<QStringList>("lines");  // report lines expected, each as it starts

    // One site for three rows, mixing settings of the image with card entries (the address and the
    // zone names). The zone numbers count eight loops for the device and eight for an expander, so
    // loop 3 of expander 2 is zone 8 + 8 + 3 = 19.
    const QString expanderSite = QStringLiteral(
        "Зонные расширители: расширитель 2: вкл\n"
        "Расширитель 2, шлейф 3 (зона 19): тип: Пожарный\n"
        "Прибор, шлейф 3 (зона 03): тип: Охранный\n"
        "Задержки: вход: 30 с\n"
        "Объект: адрес: ул. Ленина, 1\n"
        "Прибор, шлейф 2 (зона 02): название: Склад\n"
        "Расширитель 2, шлейф 3 (зона 19): название: Коридор\n");
    // Settings and zone names are dropped for different reasons: the first because the target has
    // no such setting, the second because it has no such zone. Expected lines without a reason
    // match on their beginning alone.
    QTest::newRow("ZC8 to ZH8: the zone expanders go, the loops and delays stay")
        << &ModelOf(ModelKey::ZC8) << &ModelOf(ModelKey::ZH8) << expanderSite
        << QStringList{QStringLiteral("dropped: Зонные расширители: расширитель 2: вкл (у KV717ZH8 нет такой настройки)"),
                       QStringLiteral("dropped: Расширитель 2, шлейф 3 (зона 19): тип: Пожарный"),
                       QStringLiteral("dropped: Расширитель 2, шлейф 3 (зона 19): название: Коридор (у KV717ZH8 нет этой зоны)"),
                       QStringLiteral("carried: Прибор, шлейф 3 (зона 03): тип: Охранный"),
                       QStringLiteral("carried: Задержки: вход: 30 с"),
                       QStringLiteral("carried: Объект: адрес: ул. Ленина, 1"),
                       QStringLiteral("carried: Прибор, шлейф 2 (зона 02): название: Склад"),
                       QStringLiteral("Прочие байты: 17 не переносятся")};
    QTest::newRow("ZC8 to Q2: loops 3-8 and the delays go")
        << &ModelOf(ModelKey::ZC8) << &ModelOf(ModelKey::Q2) << expanderSite
        << QStringList{QStringLiteral("dropped: Прибор, шлейф 3 (зона 03): тип: Охранный (у KV717Q2 нет такой настройки)"),
                       QStringLiteral("dropped: Задержки: вход: 30 с"),
                       QStringLiteral("carried: Прибор, шлейф 2 (зона 02): название: Склад")};
    // The expected line stops at the arrow, which leaves the replacement value open. The totals
    // make 14 + 1 + 286 = 301 settings. The only one set in the text is changed, not dropped,
    // hence 0 dropped ones that were set.
    QTest::newRow("ZC8 to Q2: a type code the Q2 has no room for")
        << &ModelOf(ModelKey::ZC8) << &ModelOf(ModelKey::Q2) << QStringLiteral("Прибор, шлейф 1 (зона 01): тип: код 9\n")
        << QStringList{QStringLiteral("changed: Прибор, шлейф 1 (зона 01): тип: код 9 (нет в списке типов) → "),
                       QStringLiteral("carried 14, changed 1, dropped 286 (0 of them set)")};
    // The stray bits are part of the value's text, so a comparison of values covers them too.
    QTest::newRow("ZC8 to Q2: stray bits that a flagged loop keeps")
        << &ModelOf(ModelKey::ZC8) << &ModelOf(ModelKey::Q2)
        << QStringLiteral("Прибор, шлейф 2 (зона 02): тип: Охранный (лишние биты 0x08)\n")
        << QStringList{QStringLiteral("carried: Прибор, шлейф 2 (зона 02): тип: Охранный (лишние биты 0x08)")};
    // Settings of one loop are judged one by one: the type carries although the power reset beside
    // it goes.
    QTest::newRow("Q2 to ZC8: loop 1 has no power reset there")
        << &ModelOf(ModelKey::Q2) << &ModelOf(ModelKey::ZC8)
        << QStringLiteral("Прибор, шлейф 1 (зона 01): тип: Охранный\nПрибор, шлейф 1 (зона 01): сброс питания: вкл\n")
        << QStringList{QStringLiteral("dropped: Прибор, шлейф 1 (зона 01): сброс питания: вкл"),
                       QStringLiteral("carried: Прибор, шлейф 1 (зона 01): тип: Охранный")};
    // Both kinds of expander use names of the form "расширитель 1", so only the place keeps a
    // partition expander from switching on a zone expander.
    QTest::newRow("ZH8 to ZC8: partition expanders are not zone expanders")
        << &ModelOf(ModelKey::ZH8) << &ModelOf(ModelKey::ZC8)
        << QStringLiteral("Расширители разделов: расширитель 1: вкл\n")
        << QStringList{QStringLiteral("dropped: Расширители разделов: расширитель 1: вкл")};
    // The power reset line is expected although the text does not name that setting. The exit
    // delay of 0 has to carry as a real value.
    QTest::newRow("Q8 to ZH8: same loops")
        << &ModelOf(ModelKey::Q8) << &ModelOf(ModelKey::ZH8)
        << QStringLiteral("Прибор, шлейф 8 (зона 08): тип: Охранный\nЗадержки: выход: 0 с\n")
        << QStringList{QStringLiteral("carried: Прибор, шлейф 8 (зона 08): тип: Охранный"),
                       QStringLiteral("carried: Прибор, шлейф 8 (зона 08): сброс питания: выкл"),
                       QStringLiteral("carried: Задержки: выход: 0 с")};
    QTest::newRow("LM to LD: the fifth input's name goes")
        << &ModelOf(ModelKey::LM) << &ModelOf(ModelKey::LD)
        << QStringLiteral("Радиоканал: контроль канала связи: Медленный\nПрибор, шлейф 5 (зона 05): название: Окно\n")
        << QStringList{QStringLiteral("dropped: Прибор, шлейф 5 (зона 05): название: Окно (у KV717LD нет этой зоны)"),
                       QStringLiteral("carried: Радиоканал: контроль канала связи: Медленный")};
    QTest::newRow("LD to ZH8: the radio figures carry, the options go")
        << &ModelOf(ModelKey::LD) << &ModelOf(ModelKey::ZH8)
        << QStringLiteral("Радиоканал: число посылок по тревоге: 3\nДоп.входы: уровень входа POW: '0'\n")
        << QStringList{QStringLiteral("dropped: Доп.входы: уровень входа POW: '0'"),
                       QStringLiteral("carried: Радиоканал: число посылок по тревоге: 3")};
    // The 318 carried are the 301 settings of a ZC8 plus its 17 entries for other bytes, which a
    // copy counts as carried.
    QTest::newRow("ZC8 to ZC8: a copy")
        << &ModelOf(ModelKey::ZC8) << &ModelOf(ModelKey::ZC8) << expanderSite
        << QStringList{QStringLiteral("Модель та же: настройки скопированы, ничего не изменилось"),
                       QStringLiteral("carried: Расширитель 2, шлейф 3 (зона 19): тип: Пожарный"),
                       QStringLiteral("carried 318, changed 0, dropped 0 (0 of them set)")};
}

void TestModelCarry::knownCases()
{
    QFETCH(const DeviceModel *, source);
    QFETCH(const DeviceModel *, target);
    QFETCH(QString, settings);
    QFETCH(QStringList, lines);
    // Starting from the factory image and an empty card leaves the row's text as the only
    // difference from factory.
    QByteArray image = FactoryImage(*source);
    ObjectCard card;
    const std::optional<SettingsTextError> refused =
        ApplySettingsText(*source, reinterpret_cast<quint8 *>(image.data()), card, settings.toUtf8());
    // Stops at a row whose text the parser refuses, instead of failing later on a missing report
    // line. The message looks into refused only when it holds an error.
    QVERIFY2(!refused, refused ? qPrintable(refused->problem + QLatin1Char(' ') + refused->text) : "");

    const CarriedConfiguration carried = CarryConfiguration(*source, Bytes(image), card, *target);
    const QStringList report = CarryReportLines(carried.report, false);
    // Expected lines may come in any order and need to match only the beginning of a report line.
    for (const QString &line : lines) {
        QVERIFY2(std::any_of(report.begin(), report.end(), [&](const QString &l) { return l.startsWith(line); }),
                 qPrintable(line + QStringLiteral("\nnot in:\n") + report.join(u'\n')));
    }
    // Dropped settings that were set come before everything carried.
    const auto firstOther = std::find_if(report.begin() + 1, report.end(), [](const QString &l) { return !l.startsWith(u"dropped: "); });
    // The run of dropped lines is sought from the second line on, and after the first line of
    // another kind no dropped one may follow. Starting at the second line needs a report that is
    // not empty; each row expects at least one line, so the loop above has failed already on an
    // empty one.
    QVERIFY(std::none_of(firstOther, report.end(), [](const QString &l) { return l.startsWith(u"dropped: "); }));
}

void TestModelCarry::factoryQuietUnlessFull()
{
    const DeviceModel &zc8 = ModelOf(ModelKey::ZC8);
    // The empty card and the factory image mean that nothing was set, so the brief report may list
    // neither carried nor dropped settings, although loops 3 to 8 have no place in a Q2.
    const CarriedConfiguration carried = CarryConfiguration(zc8, zc8.defaultImage.data(), {}, ModelOf(ModelKey::Q2));
    const QStringList brief = CarryReportLines(carried.report, false);
    QVERIFY2(std::none_of(brief.begin(), brief.end(), [](const QString &l) { return l.startsWith(u"carried: ") || l.startsWith(u"dropped: "); }),
             qPrintable(brief.join(u'\n')));
    const QStringList full = CarryReportLines(carried.report, true);
    // Here contains() compares the whole line, reason included, while the next check leaves the
    // value of loop 1 open.
    QVERIFY(full.contains(QStringLiteral("dropped: Прибор, шлейф 3 (зона 03): тип: Внутренний (у KV717Q2 нет такой настройки)")));
    QVERIFY(std::any_of(full.begin(), full.end(), [](const QString &l) { return l.startsWith(u"carried: Прибор, шлейф 1 (зона 01): тип: "); }));
}

QTEST_GUILESS_MAIN(TestModelCarry)
#include "tst_modelcarry.moc"
