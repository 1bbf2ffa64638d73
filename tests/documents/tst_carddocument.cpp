/*
 * Checks the page CardDocumentHtml makes of a program state by reading it back as a reader would.
 * A test starts from a model's factory image, changes image bytes or card names, renders the state
 * through Html and parses the page with Read. The parsed rows are then looked up by the text of
 * their first cell. Each test builds its own state, so the tests may run alone or in a different
 * order.
 */
#include "DocumentPage.h"

#include "documents/CardDocument.h"
#include "model/DeviceCatalogue.h"
#include "model/ImageLayout.h"
#include "model/ProgramState.h"

#include <QTest>

using namespace kv717;
using namespace kv717::test;

namespace {

// Holds the characters markup gives a meaning to: quotes, '<', '>' and '&'. It stands in the
// page's title, in a field and in a zone's cell, so escaping is tried in all three places.
const QString Quoted = QStringLiteral("Склад \"Север\" <1> & Ко");
// A fixed day keeps the page the same on each run; settingsBesideTheZones expects it as
// 16.12.2026.
const QDate Day(2026, 12, 16);

// The id must be one from the catalogue, since the result of loading is not looked at here.
ProgramState Factory(const char *id)
{
    ProgramState state;
    LoadDefaultImage(state, QString::fromLatin1(id));
    return state;
}

// Without a version the page gets an empty optional, which stands for a device whose version is
// not known.
QString Html(const ProgramState &state, std::optional<int> version = {})
{
    return CardDocumentHtml({state.Model(), state.ConfigImage(), state.Card, Day, version});
}

// Sets one bit and leaves the others, so expanders already on stay on.
void SwitchOn(ProgramState &state, int expander) { state.Image(layout::ExpanderMask) |= quint8(1 << layout::ExpanderBit(expander)); }

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first, to fill the
// table for the slot it is named after. The class lies in a .cpp file, so the .moc include at the
// end is needed for its meta-object.
class TestCardDocument : public QObject {
    Q_OBJECT
private slots:
    void objectFieldsEscaped_data();
    void objectFieldsEscaped();
    void zoneRows_data();
    void zoneRows();
    void expanderZonesListed_data();
    void expanderZonesListed();
    void foreignZoneNamesSaidSo();
    void settingsBesideTheZones();
    void onlySettingsTheWindowSets_data();
    void onlySettingsTheWindowSets();
};

void TestCardDocument::objectFieldsEscaped_data()
{
    // The field travels as an int and is cast back to CardField in the test; a column's type must
    // match the one QFETCH names.
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::newRow("address with quotes, < and &") << int(CardField::Address) << "Адрес" << "ул. \"Мира\" <5> & 7";
    // Read turns a br element into '\n', so the value must come back with its line break. Left
    // unescaped, <b> would become an element and vanish from the text, and the lone '&' would stop
    // the parser.
    QTest::newRow("notes over lines") << int(CardField::Notes) << "Заметки"
                                      << "ключ у охраны;\nкод <b>не</b> менять & \"звонить\"";
    QTest::newRow("installer") << int(CardField::Installer) << "Монтажник" << "И. Петров";
}

void TestCardDocument::objectFieldsEscaped()
{
    // Markup characters in any field reach the reader as written, and the page stays
    // well-formed: a text escaped wrongly would either fail to parse or read differently.
    QFETCH(int, field);
    QFETCH(QString, label);
    QFETCH(QString, value);
    ProgramState state = Factory("KV717ZC8");
    state.Card.SetField(CardField::Name, Quoted);
    state.Card.SetField(CardField(field), value);
    state.Card.SetZoneName(3, Quoted);
    const ReadPage page = Read(Html(state));
    // Checked first, because a parse error ends the reading early and the rows after it would be
    // missing.
    QVERIFY2(page.error.isEmpty(), qPrintable(page.error));
    // The title carries the object's name after a fixed prefix, while the heading below stays the
    // same for any object.
    QCOMPARE(page.title, QStringLiteral("Карточка объекта: ") + Quoted);
    QCOMPARE(page.heading, QStringLiteral("Карточка объекта"));
    QCOMPARE(page.Field(QStringLiteral("Название")), Quoted);
    QCOMPARE(page.Field(label), value);
    // Zones are found by their two-digit number, and the name is the last cell however many
    // columns the model has.
    QCOMPARE(page.LastCell(QStringLiteral("03")), Quoted);
}

void TestCardDocument::zoneRows_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<int>("typeOffset");
    QTest::addColumn<int>("typeByte");
    QTest::addColumn<int>("eventOffset");
    QTest::addColumn<int>("eventByte");
    QTest::addColumn<int>("expanderOn");
    QTest::addColumn<int>("zone");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QStringList>("row");

    const QStringList loops{"Зона", "Шлейф", "Тип", "Событие", "Сброс питания", "Название"};
    // Event byte 20 is shown by its catalogue label, with the byte itself in brackets. A ZC8 panel
    // loop has a dash under power reset, where the next row's expander loop has a state.
    QTest::newRow("ZC8 panel loop 3") << QByteArray("KV717ZC8") << layout::PanelLoopTypeOffset(3) << 0x03
                                      << layout::PanelLoopEventOffset(3) << 20 << 0 << 3 << loops
                                      << QStringList{"03", "3", "Пожарный", "131 - ПЕРИМЕТР (код 20)", "—", "Коридор"};
    // Expander 2 loop 3 is zone 19: 8 panel zones, 8 of expander 1, then 3. Byte 0x80 reads as
    // type 0 with the power reset on, so the top bit is no part of the type.
    QTest::newRow("ZC8 expander 2 loop 3") << QByteArray("KV717ZC8") << layout::ExpanderLoopTypeOffset(2, 3) << 0x80
                                           << layout::ExpanderLoopEventOffset(2, 3) << 4 << 2 << 19 << loops
                                           << QStringList{"19", "3", "Отключен", "110 - ПОЖАР (код 4)", "вкл", "Коридор"};
    // 0x13 is type 0x03 plus 0x10, a bit the page must report and not drop. The clear top bit
    // gives the reset as off. Event byte 131 has no catalogue entry; it is not the 131 in the
    // label of byte 20.
    QTest::newRow("ZH8 loop 7, reset off") << QByteArray("KV717ZH8") << layout::PanelLoopTypeOffset(7) << 0x13
                                           << layout::PanelLoopEventOffset(7) << 131 << 0 << 7 << loops
                                           << QStringList{"07", "7", "Пожарный (лишние биты 0x10)",
                                                          "код 131 (нет в каталоге)", "выкл", "Коридор"};
    // A transmitter's image holds no loop settings: its zones have their names only.
    QTest::newRow("LM loop 5") << QByteArray("KV717LM") << -1 << 0 << -1 << 0 << 0 << 5
                               << QStringList{"Зона", "Шлейф", "Название"} << QStringList{"05", "5", "Коридор"};
}

void TestCardDocument::zoneRows()
{
    QFETCH(QByteArray, model);
    QFETCH(int, typeOffset);
    QFETCH(int, typeByte);
    QFETCH(int, eventOffset);
    QFETCH(int, eventByte);
    QFETCH(int, expanderOn);
    QFETCH(int, zone);
    QFETCH(QStringList, headers);
    QFETCH(QStringList, row);
    ProgramState state = Factory(model.constData());
    // An offset of -1 marks a model without loop bytes, where writing would spoil some other part
    // of the image.
    if (typeOffset >= 0) {
        state.Image(typeOffset) = quint8(typeByte);
        state.Image(eventOffset) = quint8(eventByte);
    }
    if (expanderOn)
        SwitchOn(state, expanderOn);
    state.Card.SetZoneName(zone, QStringLiteral("Коридор"));
    const ReadPage page = Read(Html(state));
    QVERIFY2(page.error.isEmpty(), qPrintable(page.error));
    // The lookup returns the first row that fits, so this compares the column heads of the first
    // zone table.
    QCOMPARE(page.RowStartingWith(QStringLiteral("Зона")), headers);
    QCOMPARE(page.RowStartingWith(row.first()), row);
}

void TestCardDocument::expanderZonesListed_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("namedZone");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<int>("zoneRows");
    QTest::newRow("none on") << 0x00 << 0 << QStringList{"Прибор"} << 8;
    // 0x81 has two bits set, so the count is 8 panel zones + 2 × 8 = 24.
    QTest::newRow("1 and 8 on") << 0x81 << 0 << QStringList{"Прибор", "Расширитель 1", "Расширитель 8"} << 24;
    // Zone 27 is 8 + 2 × 8 + 3, the third zone of expander 3. One name brings in the whole group
    // of eight, hence 16 rows, and the caption says that the expander is off.
    QTest::newRow("3 off but named") << 0x00 << 27
                                     << QStringList{"Прибор", "Расширитель 3 (выключен)"} << 16;
    QTest::newRow("all on") << 0xFF << 0 << QStringList{"Прибор", "Расширитель 1", "Расширитель 2", "Расширитель 3",
                                                        "Расширитель 4", "Расширитель 5", "Расширитель 6",
                                                        "Расширитель 7", "Расширитель 8"} << 72;
}

void TestCardDocument::expanderZonesListed()
{
    // An expander's zones are listed when it is on, or when the card names one of
    // them (a name is never dropped from the paper silently).
    QFETCH(int, mask);
    QFETCH(int, namedZone);
    QFETCH(QStringList, groups);
    QFETCH(int, zoneRows);
    ProgramState state = Factory("KV717ZC8");
    // The whole mask is replaced, so the factory setting has no part in the expected groups.
    state.Image(layout::ExpanderMask) = quint8(mask);
    // Zones count from 1, which leaves 0 free to mean that no zone is named.
    if (namedZone)
        state.Card.SetZoneName(namedZone, QStringLiteral("Подвал"));
    const ReadPage page = Read(Html(state));
    QVERIFY2(page.error.isEmpty(), qPrintable(page.error));
    // Each group of zones is a table captioned by its group; zone rows have three
    // cells or more, besides the column heads.
    QStringList shownGroups;
    int shownZones = 0;
    for (const QStringList &row : page.rows) {
        // The size test matters: the device's label-value row also starts with "Прибор" but has
        // two cells, while a group's caption has one.
        if (row.size() == 1 && (row.first() == QStringLiteral("Прибор") || row.first().startsWith(QStringLiteral("Расширитель"))))
            shownGroups << row.first();
        else if (row.size() >= 3 && row.first() != QStringLiteral("Зона"))
            ++shownZones;
    }
    QCOMPARE(shownGroups, groups);
    QCOMPARE(shownZones, zoneRows);
}

void TestCardDocument::foreignZoneNamesSaidSo()
{
    // A card from a ZC8 file on a ZH8: its expander zones' names are kept but not shown.
    ProgramState state = Factory("KV717ZH8");
    state.Card.SetZoneName(2, QStringLiteral("Холл"));
    // Zone 19 lies past the eight loops of a ZH8, while zone 2 above is one of its own.
    state.Card.SetZoneName(19, QStringLiteral("Окно кухни"));
    const QString html = Html(state);
    const ReadPage page = Read(html);
    QVERIFY2(page.error.isEmpty(), qPrintable(page.error));
    QCOMPARE(page.LastCell(QStringLiteral("02")), QStringLiteral("Холл"));
    // Searches the raw markup, so the name would be found even in a place Read does not collect.
    QVERIFY(!html.contains(QStringLiteral("Окно кухни")));
    // The brackets close right after 19, so the note lists this zone alone and leaves out zone 2,
    // which is shown.
    const QStringList notes = page.paragraphs.filter(QStringLiteral("(19)"));
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes.first().contains(QStringLiteral("не показаны")), qPrintable(notes.first()));
}

void TestCardDocument::settingsBesideTheZones()
{
    // The head of the page names the model, the version only when known, and the
    // date; the device's other settings follow by place, raw bytes left out.
    ProgramState state = Factory("KV717ZC8");
    state.Image(layout::DelayByte) = 0x23;
    const ReadPage read = Read(Html(state, 7));
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    // Found by the first row starting with "Прибор", so the fields table must come before the zone
    // group with the same caption.
    QCOMPARE(read.Field(QStringLiteral("Прибор")), QStringLiteral("KV-717ZC8 (8 шлейфов + 8 расширителей зон)"));
    QCOMPARE(read.Field(QStringLiteral("Версия прибора")), QStringLiteral("7"));
    QCOMPARE(read.Field(QStringLiteral("Дата")), QStringLiteral("16.12.2026"));
    QCOMPARE(read.RowStartingWith(QStringLiteral("Выход")), (QStringList{"Выход", "60 с"}));
    // A section's caption is a row of one cell, unlike the label-value rows under it.
    QCOMPARE(read.RowStartingWith(QStringLiteral("Задержки")), QStringList{"Задержки"});
    QVERIFY(read.RowStartingWith(QStringLiteral("Прочие байты")).isEmpty());

    // With no version the row is missing altogether, not left blank.
    const ReadPage unread = Read(Html(state));
    QVERIFY(unread.RowStartingWith(QStringLiteral("Версия прибора")).isEmpty());
}

void TestCardDocument::onlySettingsTheWindowSets_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("absent");
    // The radio figures and the transmitters' spare option bits are carried, never shown in the window.
    const QStringList radioFigures{"Число посылок по тревоге", "Число посылок по изменению", "Период контроля канала"};
    QTest::newRow("KV717ZC8") << "KV717ZC8" << QStringList{"Зонные расширители", "Вход", "Выход"}
                              << radioFigures + QStringList{"Радиоканал"};
    QTest::newRow("KV717ZH8") << "KV717ZH8" << QStringList{"Расширители разделов", "Вход", "Выход"}
                              << radioFigures + QStringList{"Радиоканал"};
    QTest::newRow("KV717Q8") << "KV717Q8" << QStringList{"Вход", "Выход"}
                             << radioFigures + QStringList{"Радиоканал", "Расширители разделов"};
    // Nothing is expected to show for this model, so the row tests absences alone.
    QTest::newRow("KV717Q2") << "KV717Q2" << QStringList{} << radioFigures + QStringList{"Радиоканал", "Вход"};
    QTest::newRow("KV717LM") << "KV717LM" << QStringList{"Радиоканал", "Контроль канала связи", "Уровень входа POW"}
                             << radioFigures + QStringList{"Опции", "Биты 2-7"};
}

void TestCardDocument::onlySettingsTheWindowSets()
{
    QFETCH(QString, model);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, absent);
    const ReadPage read = Read(Html(Factory(model.toLatin1().constData())));
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    // A row that was found has at least its first cell, so an empty list means no such row; the
    // message names the label that failed.
    for (const QString &first : shown)
        QVERIFY2(!read.RowStartingWith(first).isEmpty(), qPrintable(first));
    for (const QString &first : absent)
        QVERIFY2(read.RowStartingWith(first).isEmpty(), qPrintable(first));
}

// Runs without a GUI application, so the page must be made without a display.
QTEST_GUILESS_MAIN(TestCardDocument)
#include "tst_carddocument.moc"
