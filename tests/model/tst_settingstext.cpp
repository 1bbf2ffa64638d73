// Settings text read back into images. The cases come from the catalogue and the
// describer: every model, random images, every setting of each.

#include "model/CardSettings.h"
#include "model/DeviceCatalogue.h"
#include "model/EventCatalogue.h"
#include "model/ImageLayout.h"
#include "model/ImageSettings.h"
#include "model/SettingsText.h"

#include <QRandomGenerator>
#include <QTest>

#include "RandomCard.h"

using namespace kv717;
using namespace kv717::test;

namespace {

// Draws all 256 values for each byte, so images also hold numbers outside a setting's normal range
// and bits without a meaning, which the text has to carry as well. The array may start
// uninitialized because the loop writes all of it.
QByteArray RandomImage(const DeviceModel &model, QRandomGenerator &random)
{
    QByteArray image(model.imageSize, Qt::Uninitialized);
    for (char &byte : image)
        byte = char(random.bounded(256));
    return image;
}

// Copies the catalogue's default bytes into a new array, so a test can change its image without
// touching the catalogue.
QByteArray FactoryImage(const DeviceModel &model)
{
    return QByteArray(reinterpret_cast<const char *>(model.defaultImage.data()), qsizetype(model.defaultImage.size()));
}

// The non-const data() detaches a shared QByteArray first. Tests rely on this: after "before =
// image", writing through this pointer leaves the other array as it was. The pointer is good only
// while the array lives and is not resized.
quint8 *Bytes(QByteArray &image) { return reinterpret_cast<quint8 *>(image.data()); }

/// The text `show` prints for an image: the model id, then one line per setting.
QByteArray ShowText(const DeviceModel &model, QByteArray image)
{
    // The model line has to come first, since the reader refuses it after a setting.
    QString text = model.Id() + QLatin1Char('\n');
    for (const Setting &setting : DescribeImage(model, Bytes(image)))
        text += SettingLine(setting) + QLatin1Char('\n');
    return text.toUtf8();
}

/// show's text with the card's lines after the settings.
QByteArray ShowText(const DeviceModel &model, QByteArray image, const ObjectCard &card)
{
    QByteArray text = ShowText(model, image);
    // Card lines use the same form as settings, so one text can hold both and needs no second
    // model line.
    for (const Setting &setting : DescribeCard(model, card))
        text += (SettingLine(setting) + QLatin1Char('\n')).toUtf8();
    return text;
}

// Shared by the data functions of the tests that run over all models. Rows carry the model's id,
// and the test looks the model up again with FindModel.
void AddModelRows()
{
    QTest::addColumn<QString>("model");
    for (const DeviceModel &model : DeviceCatalogue())
        QTest::addRow("%s", model.id) << model.Id();
}

/// Applies text to an image of a file without a card.
std::optional<SettingsTextError> ApplyToImage(const DeviceModel &model, quint8 *image, const QByteArray &text)
{
    // The card is dropped on return, so a test that cares about card lines has to call
    // ApplySettingsText itself.
    ObjectCard card;
    return ApplySettingsText(model, image, card, text);
}

/// A model with loops, for the cases about lines rather than models.
const DeviceModel &Panel() { return *FindModel(QStringLiteral("KV717ZH8")); }

} // namespace

// Tests ApplySettingsText in three ways: texts made by the describer must restore the image and
// card they came from, hand-written texts must give a known byte or field, and refused texts must
// leave image and card as they were. Slots ending in _data supply the rows, and Qt Test runs the
// slot of the same name once for each row.
class SettingsTextTest : public QObject {
    Q_OBJECT

private slots:
    void roundTripOfRandomImages_data() { AddModelRows(); }
    void roundTripOfRandomImages();
    void eachSettingAloneChangesOnlyItsBytes_data() { AddModelRows(); }
    void eachSettingAloneChangesOnlyItsBytes();
    void acceptedForms_data();
    void acceptedForms();
    void loopTypeAndEvent_data();
    void loopTypeAndEvent();
    void loopTypeAndReset_data();
    void loopTypeAndReset();
    void refused_data();
    void refused();
    void jsonRawBytesTakePrecedence();
    void roundTripOfRandomCards_data() { AddModelRows(); }
    void roundTripOfRandomCards();
    void cardLines_data();
    void cardLines();
    void refusedCardLines_data();
    void refusedCardLines();
    void cardsCompareByTheirLines();
};

void SettingsTextTest::roundTripOfRandomImages()
{
    QFETCH(QString, model);
    const DeviceModel &device = *FindModel(model);
    // The seed comes from the model's id and not from the clock, so a failing row can be repeated.
    // The other random tests add 1 and 2 to it to get different sequences.
    QRandomGenerator random(quint32(qHash(model)));
    for (int run = 0; run < 20; ++run) {
        const QByteArray wanted = RandomImage(device, random);
        // Onto the factory image and onto another random one: every byte comes back.
        for (QByteArray base : {FactoryImage(device), RandomImage(device, random)}) {
            // base is the loop's own copy, so it can be written to. With two different starting
            // images, a byte the text fails to mention shows up as a difference.
            const auto error = ApplyToImage(device, Bytes(base), ShowText(device, wanted));
            // The message reads the error only if there is one, because an empty optional must not
            // be dereferenced.
            QVERIFY2(!error, error ? qPrintable(error->where + u' ' + error->problem + u' ' + error->text) : "");
            QCOMPARE(base.toHex(' '), wanted.toHex(' '));
        }
    }
}

// Takes the values from one random image and writes them, one setting at a time, into a fresh copy
// of another. Bytes outside the setting's own offsets must stay, and describing the result must
// show the value that was written.
void SettingsTextTest::eachSettingAloneChangesOnlyItsBytes()
{
    QFETCH(QString, model);
    const DeviceModel &device = *FindModel(model);
    QRandomGenerator random(quint32(qHash(model)) + 1);
    QByteArray source = RandomImage(device, random);
    const QByteArray base = RandomImage(device, random);
    const QList<Setting> settings = DescribeImage(device, Bytes(source));
    for (const Setting &setting : settings) {
        QByteArray image = base;
        QVERIFY(!ApplyToImage(device, Bytes(image), SettingLine(setting).toUtf8()));
        // A loop type brings its default event along, as the window's type choice does.
        QList<int> allowed = setting.offsets;
        // The event is a separate byte and has to be added to the allowed ones. The power reset
        // needs no such entry, as it is a bit of the type byte itself.
        if (setting.name == QStringLiteral("тип")) {
            for (const Setting &other : settings) {
                if (other.place == setting.place && other.name == QStringLiteral("событие"))
                    allowed += other.offsets;
            }
        }
        // The check works on whole bytes: one that several settings share is allowed to change as
        // soon as one of its settings is written.
        for (int offset = 0; offset < device.imageSize; ++offset) {
            if (!allowed.contains(offset))
                QVERIFY2(image[offset] == base[offset], qPrintable(SettingLine(setting) + QStringLiteral(" changed byte %1").arg(offset)));
        }
        const QList<Setting> after = DescribeImage(device, Bytes(image));
        // Names such as the loop type repeat from loop to loop, so place and name are both needed
        // to find the setting again.
        const auto written = std::find_if(after.begin(), after.end(), [&](const Setting &s) {
            return s.place == setting.place && s.name == setting.name;
        });
        QVERIFY(written != after.end());
        QCOMPARE(written->value, setting.value);
    }
}

// Each row names one byte of the image and the value it must have after the text is applied.
// Several rows hold forms that a person may type but the describer does not print.
void SettingsTextTest::acceptedForms_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("byte");

    using namespace layout;
    const QByteArray loop2 = "Прибор, шлейф 2 (зона 02): ";
    QTest::newRow("event by code") << loop2 + "событие: код 131" << PanelLoopEventOffset(2) << 131;
    // The 110 belongs to the event's name and is not what is stored: this event is byte 4. A
    // stored code has to be written with "код", as in the row above.
    QTest::newRow("event by text alone") << loop2 + "событие: 110 - ПОЖАР" << PanelLoopEventOffset(2) << 4;
    QTest::newRow("loop 1 type by code") << QByteArray("Прибор, шлейф 1 (зона 01): тип: код 131") << PanelLoopTypeOffset(1) << 131;
    // The type is 5 and the stray bit 0x80 is added to it, which gives 0x85.
    QTest::newRow("stray bits as shown")
        << loop2 + "тип: Охранный (лишние биты 0x80)" << PanelLoopTypeOffset(2) << 0x85;
    QTest::newRow("letter case of a name") << loop2 + "тип: охранный" << PanelLoopTypeOffset(2) << 5;
    // Such a line has to be accepted, or an image with a 0 in this byte could not be read back
    // from its own text.
    QTest::newRow("count out of range, as shown") << QByteArray("Радиоканал: число посылок по тревоге: 0 (вне 1-15)")
                                                  << AlarmTxCount << 0;
    QTest::newRow("count by its number") << QByteArray("Радиоканал: число посылок по тревоге: 200") << AlarmTxCount << 200;
    // The period takes two bytes: 256 is 0x0100, so its high byte is 1.
    QTest::newRow("period without its unit") << QByteArray("Радиоканал: период контроля канала: 256") << RadioCheckPeriodHigh << 1;
    // The model line still counts as the first one here, because comments and blank lines before
    // it are not counted as content.
    QTest::newRow("comments, blank lines, CR LF, byte order mark")
        << QByteArray("\xEF\xBB\xBF# a template\r\n\r\n  # indented comment\r\nKV717ZH8\r\nРадиоканал: число посылок по тревоге: 3\r\n")
        << AlarmTxCount << 3;
    QTest::newRow("JSON after a byte order mark")
        << QByteArray("\xEF\xBB\xBF[{\"place\": \"Радиоканал\", \"name\": \"число посылок по тревоге\", \"value\": \"3\"}]")
        << AlarmTxCount << 3;
    QTest::newRow("model in any letter case") << QByteArray("kv717zh8\nРадиоканал: число посылок по тревоге: 3") << AlarmTxCount << 3;
}

void SettingsTextTest::acceptedForms()
{
    QFETCH(QByteArray, text);
    QFETCH(int, offset);
    QFETCH(int, byte);
    QByteArray image = FactoryImage(Panel());
    const auto error = ApplyToImage(Panel(), Bytes(image), text);
    QVERIFY2(!error, error ? qPrintable(error->problem) : "");
    // char may be signed, and then byte 131 would compare as -125; both sides are turned into
    // quint8 first.
    QCOMPARE(quint8(image[offset]), quint8(byte));
}

// Choosing a type also sets that type's default event, unless the text gives the event itself. The
// rows put the two lines in both orders, since the result must not depend on which comes first.
void SettingsTextTest::loopTypeAndEvent_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("event");

    const QByteArray type = "Прибор, шлейф 3 (зона 03): тип: Пожарный\n";
    const QByteArray event = "Прибор, шлейф 3 (зона 03): событие: код 77\n";
    const QByteArray off = "Прибор, шлейф 3 (зона 03): тип: Отключен\n";
    const int before = FactoryImage(Panel()).at(layout::PanelLoopEventOffset(3));
    QTest::newRow("type alone brings its default event") << type << 3 << int(DefaultEventCode(3));
    QTest::newRow("type then event: both as written") << type + event << 3 << 77;
    QTest::newRow("event then type: both as written") << event + type << 3 << 77;
    // Switching the loop off brings no default event, so the expected value is read from the
    // factory image.
    QTest::newRow("off keeps the event") << off << 0 << before;
}

void SettingsTextTest::loopTypeAndEvent()
{
    QFETCH(QByteArray, text);
    QFETCH(int, type);
    QFETCH(int, event);
    QByteArray image = FactoryImage(Panel());
    QVERIFY(!ApplyToImage(Panel(), Bytes(image), text));
    QCOMPARE(int(quint8(image[layout::PanelLoopTypeOffset(3)])), type);
    QCOMPARE(int(quint8(image[layout::PanelLoopEventOffset(3)])), event);
}

// The type and the reset share one byte: 0x80 is the reset and the low bits are the type, so 0x83
// is a fire loop (3) with the reset on.
void SettingsTextTest::loopTypeAndReset_data()
{
    // Loop 7 carries the power reset, which a type choice in the window sets too.
    QTest::addColumn<int>("before");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("after");

    const QByteArray alarm = "Прибор, шлейф 7 (зона 07): тип: Тревожный\n";
    const QByteArray fire = "Прибор, шлейф 7 (зона 07): тип: Пожарный\n";
    const QByteArray resetOn = "Прибор, шлейф 7 (зона 07): сброс питания: вкл\n";
    const QByteArray resetOff = "Прибор, шлейф 7 (зона 07): сброс питания: выкл\n";
    QTest::newRow("another type switches the reset off") << 0x83 << alarm << 0x01;
    QTest::newRow("fire switches the reset on") << 0x01 << fire << 0x83;
    QTest::newRow("off switches the reset off") << 0x83 << QByteArray("Прибор, шлейф 7 (зона 07): тип: Отключен\n") << 0x00;
    // The alarm type alone would clear the reset, but the text asks for it: 0x01 + 0x80 = 0x81.
    QTest::newRow("type then reset: both as written") << 0x83 << alarm + resetOn << 0x81;
    // The reset line comes first and still wins over the fire type that follows, which alone would
    // give 0x83.
    QTest::newRow("reset then type: both as written") << 0x01 << resetOff + fire << 0x03;
    QTest::newRow("reset alone leaves the type") << 0x03 << resetOn << 0x83;
}

void SettingsTextTest::loopTypeAndReset()
{
    QFETCH(int, before);
    QFETCH(QByteArray, text);
    QFETCH(int, after);
    QByteArray image = FactoryImage(Panel());
    // The starting byte is put in directly, so the row does not depend on the factory setting of
    // loop 7.
    image[layout::PanelLoopTypeOffset(7)] = char(before);
    QVERIFY(!ApplyToImage(Panel(), Bytes(image), text));
    QCOMPARE(int(quint8(image[layout::PanelLoopTypeOffset(7)])), after);
}

// Rows give the place an error must name and a part of its message. Plain text is reported by line
// and JSON by entry, both counted from 1; broken JSON has no entries yet, so it is reported by
// line too.
void SettingsTextTest::refused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("problem");

    const QByteArray good = "Задержки: вход: 0 с\n";
    QTest::newRow("no such place") << good + "Нигде: тип: Пожарный" << "line 2" << "has no setting";
    QTest::newRow("no such name") << good + "Прибор, шлейф 3 (зона 03): цвет: синий" << "line 2" << "has no setting";
    QTest::newRow("a setting of another model") << QByteArray("Опции: биты 2-7: 0x00") << "line 1" << "has no setting";
    QTest::newRow("no value") << good + "Прибор, шлейф 3 (зона 03): тип" << "line 2" << "names no setting";
    QTest::newRow("a value that is none, with the values")
        << good + "Прибор, шлейф 3 (зона 03): тип: Пожарнй" << "line 2" << "values: Отключен, Тревожный";
    // 256 is the first number that does not fit a byte. A number such as 200 is outside 1-15 but
    // still accepted as a code.
    QTest::newRow("a number out of its range") << QByteArray("Радиоканал: число посылок по тревоге: 256") << "line 1" << "values: 1-15, or a code 0-255";
    QTest::newRow("a period that is no number") << QByteArray("Радиоканал: период контроля канала: долго") << "line 1" << "values: 30-300 с";
    QTest::newRow("an event code out of range") << QByteArray("Прибор, шлейф 3 (зона 03): событие: код 256") << "line 1" << "not a value";
    QTest::newRow("another model") << "KV717Q8\n" + good << "line 1" << "the settings are for KV717Q8";
    QTest::newRow("model line not first") << good + "KV717ZH8" << "line 2" << "only on the first line";
    // The bad bytes come after two good lines, so the error has to find the line they are in, not
    // just reject the text as a whole.
    QTest::newRow("not UTF-8") << good + good + "Задержки: вход: \xff\xfe" << "line 3" << "not UTF-8";
    QTest::newRow("JSON syntax") << QByteArray("[\n{\"place\": }\n]") << "line 2" << "not JSON";
    // The outer array is fine here; its one entry is a number and not an object with a place and a
    // name.
    QTest::newRow("JSON that is no array") << QByteArray("[1]") << "entry 1" << "needs place, name and value";
    // The period is stored in two bytes, so a single raw byte cannot describe it.
    QTest::newRow("JSON raw of the wrong length")
        << QByteArray(R"([{"place": "Радиоканал", "name": "период контроля канала", "raw": [1]}])") << "entry 1" << "raw bytes must be 2";
    // raw is an array of whole numbers; anything else is refused before a byte is looked at.
    const QByteArray entry = R"([{"place": "Задержки", "name": "вход", "raw": )";
    const QString needs = QStringLiteral("needs place, name and value");
    QTest::newRow("JSON raw that is no array") << entry + "37}]" << "entry 1" << needs;
    QTest::newRow("JSON raw of text") << entry + R"(["37"]}])" << "entry 1" << needs;
    QTest::newRow("JSON raw of a truth value") << entry + "[true]}]" << "entry 1" << needs;
    QTest::newRow("JSON raw of a fraction") << entry + "[37.5]}]" << "entry 1" << needs;
    // A double this large has no integer value, and converting it would be undefined behaviour in
    // C++, so the range has to be checked before the conversion.
    QTest::newRow("JSON raw beyond any integer") << entry + "[1e300]}]" << "entry 1" << needs;
    QTest::newRow("JSON raw below any integer") << entry + "[-1e300]}]" << "entry 1" << needs;
    // The text is one long comment, which would be accepted at a smaller size, so the length alone
    // is the reason. No line is to blame, hence the empty place.
    QTest::newRow("too large") << QByteArray(MaxSettingsTextSize + 1, '#') << "" << "more than";
}

void SettingsTextTest::refused()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, where);
    QFETCH(QString, problem);
    QByteArray image = FactoryImage(Panel());
    // This copy shares its data with image until Bytes detaches image, so it keeps the old bytes.
    const QByteArray before = image;
    const auto error = ApplyToImage(Panel(), Bytes(image), text);
    QVERIFY(error);
    QCOMPARE(error->where, where);
    QVERIFY2(error->problem.contains(problem), qPrintable(error->problem));
    // Nothing of the text is taken, not even its good lines.
    QCOMPARE(image, before);
}

void SettingsTextTest::jsonRawBytesTakePrecedence()
{
    // The value says 0 s; the raw byte (entry 5, exit 30 s) wins, for the entry delay's bits alone.
    QByteArray image = FactoryImage(Panel());
    image[layout::DelayByte] = 0x00;
    const QByteArray json = QStringLiteral(R"([{"place": "Задержки", "name": "вход", "value": "0 с", "offsets": [%1], "raw": [37]}])")
                                .arg(layout::DelayByte)
                                .toUtf8();
    QVERIFY(!ApplyToImage(Panel(), Bytes(image), json));
    // 37 is 0x25: the entry delay takes the low 5, and the 0x20 belongs to the exit delay, which
    // has to stay 0.
    QCOMPARE(int(quint8(image[layout::DelayByte])), 0x05);
}

// The card read into is random as well, so fields that are empty in the wanted card must appear in
// the text as empty values, or old contents would remain.
void SettingsTextTest::roundTripOfRandomCards()
{
    QFETCH(QString, model);
    const DeviceModel &device = *FindModel(model);
    QRandomGenerator random(quint32(qHash(model)) + 2);
    for (int run = 0; run < 20; ++run) {
        const QByteArray wantedImage = RandomImage(device, random);
        const ObjectCard wanted = RandomCard(device, random);
        QByteArray image = FactoryImage(device);
        // Every field and zone of the base's card is set again, emptied ones too.
        ObjectCard card = RandomCard(device, random);
        const auto error = ApplySettingsText(device, Bytes(image), card, ShowText(device, wantedImage, wanted));
        QVERIFY2(!error, error ? qPrintable(error->where + u' ' + error->problem + u' ' + error->text) : "");
        QCOMPARE(image.toHex(' '), wantedImage.toHex(' '));
        // Names of zones the model does not have are not printed, so the cards can only be equal
        // because they are drawn for this model.
        QCOMPARE(card, wanted);
    }
}

// Each row changes one field or one zone name, given by its label or number, and the rest of the
// card must stay.
void SettingsTextTest::cardLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("field");  // a field's label, or a zone's number
    QTest::addColumn<QString>("value");

    QTest::newRow("object's name") << QByteArray("Объект: название: Склад \"Восток\"") << "название" << "Склад \"Восток\"";
    // In the text, two backslashes before "nx" stand for one backslash and the letter n, while the
    // single backslash before the last n is a line break.
    QTest::newRow("escapes in the notes") << QByteArray("Объект: заметки: C:\\\\dir\\\\nx\\nвторая") << "заметки"
                                          << "C:\\dir\\nx\nвторая";
    // Blanks before the place are dropped, and so is one blank after the colon. The second blank,
    // the later colon and the blank at the end belong to the value.
    QTest::newRow("colons and blanks of the value kept") << QByteArray("  Объект: адрес:  ул. Садовая: 5 ") << "адрес"
                                                         << " ул. Садовая: 5 ";
    QTest::newRow("empty value clears") << QByteArray("Объект: договор: ") << "договор" << "";
    // Editors often strip blanks at line ends, so the value may be empty without the blank after
    // the colon.
    QTest::newRow("empty value, its blank lost") << QByteArray("Объект: договор:") << "договор" << "";
    QTest::newRow("panel zone") << QByteArray("Прибор, шлейф 3 (зона 03): название: Коридор") << "3" << "Коридор";
    QTest::newRow("expander zone") << QByteArray("Расширитель 2, шлейф 3 (зона 19): название: Окно кухни") << "19"
                                   << "Окно кухни";
    QTest::newRow("zone name cleared") << QByteArray("Расширитель 8, шлейф 8 (зона 72): название: ") << "72" << "";
    // The carriage return belongs to the line end and must not become part of the address.
    QTest::newRow("CR LF line ends") << QByteArray("Объект: адрес: ул. Садовая\r\nЗадержки: вход: 0 с\r\n") << "адрес"
                                     << "ул. Садовая";
    // Two layers of escapes apply: JSON turns four backslashes into two, and the card's own escape
    // turns these into one, so the value ends in a backslash and an n.
    QTest::newRow("JSON, beside a setting")
        << QByteArray(R"([{"place": "Задержки", "name": "вход", "value": "0 с"},)"
                      R"( {"place": "Объект", "name": "телефон", "value": " +7 \\\\n"}])")
        << "телефон" << " +7 \\n";
}

void SettingsTextTest::cardLines()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, field);
    QFETCH(QString, value);
    const DeviceModel &zc8 = *FindModel(QStringLiteral("KV717ZC8"));
    QByteArray image = FactoryImage(zc8);
    ObjectCard card;
    // All fields start filled, so a clearing line has something to clear and a field changed by
    // mistake is noticed.
    for (CardField each : CardFields)
        card.SetField(each, QStringLiteral("было"));
    card.SetZoneName(72, QStringLiteral("было"));
    ObjectCard expected = card;
    bool isZone = false;
    // A row's field is either a number, which means a zone, or a label, for which toInt fails.
    const int zone = field.toInt(&isZone);
    if (isZone)
        expected.SetZoneName(zone, value);
    for (CardField each : CardFields) {
        if (CardFieldLabel(each) == field)
            expected.SetField(each, value);
    }
    // Catches a row whose label matches no field, or whose value is already in the card; such a
    // row would expect no change.
    QVERIFY(expected != card);
    const auto error = ApplySettingsText(zc8, Bytes(image), card, text);
    QVERIFY2(!error, error ? qPrintable(error->problem) : "");
    QCOMPARE(card, expected);
}

void SettingsTextTest::refusedCardLines_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("problem");

    // A good setting and a good card line first: neither may be taken.
    const QByteArray good = "Задержки: вход: 0 с\nОбъект: название: Склад\n";
    const QString zh8 = QStringLiteral("KV717ZH8");
    QTest::newRow("no such field") << zh8 << good + "Объект: цвет: синий" << "line 3" << "its fields are: название, адрес";
    // Here the first backslash stands before a d, which is no escape; a path has to be written
    // with doubled backslashes.
    QTest::newRow("bad escape") << zh8 << good + "Объект: адрес: C:\\dir\\x" << "line 3" << "stands before";
    QTest::newRow("escape cut at the end") << zh8 << good + "Объект: адрес: C:\\" << "line 3" << "stands before";
    // The escape itself is valid and gives a line break, but the address takes none; in the notes
    // it would be accepted.
    QTest::newRow("line break outside the notes") << zh8 << good + "Объект: адрес: a\\nb" << "line 3" << "line break";
    QTest::newRow("control character") << zh8 << good + "Объект: адрес: a\tb" << "line 3" << "control character";
    QTest::newRow("too long") << zh8 << good + "Объект: телефон: " + QByteArray(121, '7') << "line 3" << "longer than 120";
    QTest::newRow("zone name too long") << zh8 << good + "Прибор, шлейф 8 (зона 08): название: " + QByteArray(81, 'a')
                                        << "line 3" << "longer than 80";
    QTest::newRow("zone a transmitter has not") << QStringLiteral("KV717LD")
                                                << QByteArray("Прибор, шлейф 3 (зона 03): название: Коридор") << "line 1"
                                                << "KV717LD has no zone";
    // Zone 9 is the first zone after the panel's own eight, so this model has to refuse it,
    // although the place is valid for a panel with expanders.
    QTest::newRow("expander zone on a panel without them")
        << zh8 << good + "Расширитель 1, шлейф 1 (зона 09): название: Коридор" << "line 3" << "KV717ZH8 has no zone";
    // Cards and settings are taken together or not at all: a bad setting also undoes the card line
    // before it.
    QTest::newRow("card line before a refused setting")
        << zh8 << QByteArray("Объект: название: Склад\nЗадержки: вход: вечно") << "line 2" << "values:";
    // When both kinds of line are bad, the one that comes first in the text is reported.
    QTest::newRow("refused card line before a refused setting")
        << zh8 << QByteArray("Объект: адрес: \\q\nЗадержки: вход: вечно") << "line 1" << "stands before";
    // A card field has no bytes in the image, so offsets and raw are refused even though a usable
    // value is given.
    QTest::newRow("JSON card entry with bytes")
        << zh8 << QByteArray(R"([{"place": "Объект", "name": "адрес", "value": "a", "offsets": [1], "raw": [2]}])")
        << "entry 1" << "has no bytes";
    // Neither value nor raw says nothing about the field: it is no empty value.
    QTest::newRow("JSON card entry with neither value nor raw")
        << zh8 << QByteArray(R"([{"place": "Объект", "name": "название"}])") << "entry 1" << "needs place, name and value";
}

void SettingsTextTest::refusedCardLines()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, text);
    QFETCH(QString, where);
    QFETCH(QString, problem);
    const DeviceModel &device = *FindModel(model);
    QByteArray image = FactoryImage(device);
    const QByteArray imageBefore = image;
    ObjectCard card;
    // The good line of the rows would change this name, so a card taken in part does not go
    // unnoticed.
    card.SetField(CardField::Name, QStringLiteral("было"));
    const ObjectCard cardBefore = card;
    const auto error = ApplySettingsText(device, Bytes(image), card, text);
    QVERIFY(error);
    QCOMPARE(error->where, where);
    QVERIFY2(error->problem.contains(problem), qPrintable(error->problem));
    QCOMPARE(image, imageBefore);
    QCOMPARE(card, cardBefore);
}

// Cards are compared by the lines this model shows, not as whole objects, so two cards can differ
// and still give an empty list.
void SettingsTextTest::cardsCompareByTheirLines()
{
    const DeviceModel &ld = *FindModel(QStringLiteral("KV717LD"));
    ObjectCard first;
    first.SetField(CardField::Notes, QStringLiteral("a\nb"));
    first.SetZoneName(2, QStringLiteral("Дверь"));
    // This model has two zones, so zone 40 is kept in the card but does not appear among its
    // lines.
    first.SetZoneName(40, QStringLiteral("не у этой модели"));
    ObjectCard second = first;
    QVERIFY(CompareCards(ld, first, second).isEmpty());
    second.SetField(CardField::Notes, {});
    second.SetZoneName(2, QStringLiteral("Окно"));
    // Names beyond the model are not shown, so they are not compared.
    second.SetZoneName(40, {});
    QStringList lines;
    for (const SettingDifference &difference : CompareCards(ld, first, second))
        lines << DifferenceLine(difference);
    // Values are shown escaped, which keeps each difference on one line. The emptied notes leave
    // nothing after the arrow, and the fields come before the zones.
    QCOMPARE(lines, (QStringList{QStringLiteral("Объект: заметки: a\\nb → "),
                                 QStringLiteral("Прибор, шлейф 2 (зона 02): название: Дверь → Окно")}));
    // Zone 40 is the one name outside the model. Setting it to an empty text removes it, so the
    // second card has none.
    QCOMPARE(ZoneNamesBeyond(ld, first), 1);
    QCOMPARE(ZoneNamesBeyond(ld, second), 0);
}

QTEST_GUILESS_MAIN(SettingsTextTest)
#include "tst_settingstext.moc"
