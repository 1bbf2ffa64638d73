#include "model/EventCatalogue.h"

#include <array>

namespace kv717 {
namespace {

// The order is the type code itself: LoopTypeNameOf indexes this array and ShlfTypeByName returns
// the index it finds, so reordering the names would change what stored codes mean.
constexpr std::array<const char *, LoopTypeCount> TypeNames = {
    "Отключен", "Тревожный", "Тихий тревожный", "Пожарный",
    "Служебный", "Охранный", "Внутренний", "Дверной",
};

// Texts are used exactly as they stand, trailing blanks included.
constexpr std::array<const char *, EventCatalogueSize> EventTexts = {
    "100 - МЕД.ТРЕВОГА",
    "101 - МЕД.ВЫЗОВ",
    "102 - НЕТ МЕД.СООБ",
    "110 - ПОЖАР",
    "111 - ДАТЧИК ДЫМА",
    "112 - ВОЗГОРАНИЕ",
    "113 - ПРОРЫВ ВОДЫ",
    "114 - ТЕПЛ.ДАТЧИК",
    "115 - ПОЖАР.КНОПКА",
    "116 - ТРУБОПРОВОД",
    "117 - ДАТЧИК ПЛАМ.",
    "118 - ПОЖ.ПРЕДУПР.",
    "120 - ТРЕВ.КНОПКА",
    "122 - Т.К.ТИХАЯ",
    "123 - Т.К.ГРОМКАЯ",
    "124 - ПРИНУЖД.ВХОД",
    "125 - ПРИНУЖД.ВЫХ.",
    "130 - ВТОРЖЕНИЕ",
    "131 - ПЕРИМЕТР",
    "132 - ВНУТРЕННЯЯ",
    "133 - 24Ч. ЗОНА",
    "134 - ВХОД/ВЫХОД",
    "135 - ПРОБЛ./ТРЕВ.",
    "136 - НАРУЖНАЯ",
    "137 - ТАМПЕР ",
    "138 - ПРЕДУПРЕЖД.",
    "139 - ВЕРИФИКАТОР",
    "140 - ОБЩ.ТРЕВОГА",
    "141 - ШИНА ОБРЫВ",
    "142 - ШИНА К.З.",
    "143 - ОТКАЗ РАСШ.",
    "144 - ТАМПЕР ДАТЧ.",
    "145 - ТАМПЕР РАСШ.",
    "146 - ТИХ.ВТОРЖЕН.",
    "147 - ОПРОС ДАТЧ.",
    "150 - НЕ ОХР.ЗОНА",
    "151 - ДАТЧИК ГАЗА",
    "152 - ОХЛАЖДЕНИЕ",
    "153 - ОТОПЛЕНИЕ",
    "154 - УТЕЧКА ВОДЫ",
    "155 - ОБРЫВ ФОЛЬГИ",
    "156 - ПРОБЛ.(СНЯТ)",
    "157 - МАЛО ГАЗА ",
    "158 - ВЫС.ТЕМПЕР.",
    "159 - НИЗК.ТЕМПЕР.",
    "161 - ВЕНТИЛЯЦИЯ",
    "162 - УГАРНЫЙ ГАЗ",
    "163 - УРОВЕНЬ ВОДЫ",
    "200 - ПОЖАР.КОНТР.",
    "201 - ДАВЛЕН.ВОДЫ",
    "202 - МАЛО СО2",
    "203 - ДАТЧ.ВЕНТИЛЯ",
    "204 - МАЛО ВОДЫ ",
    "205 - НАСОС ВКЛ. ",
    "206 - ОТКАЗ НАСОСА",
    "300 - АВАРИЯ",
    "301 - СЕТЬ 220В ",
    "302 - АКК.РАЗРЯЖЕН",
    "303 - ОШИБКА RAM",
    "304 - ОШИБКА ROM",
    "305 - СБРОС СИСТ.",
    "306 - ИЗМ.ПРОГРАММ",
    "307 - ОШИБКА ТЕСТА",
    "308 - СИСТ.ОТКЛЮЧ.",
    "309 - АКК.НЕИСПР.",
    "310 - ЗАЗЕМЛЕНИЕ",
    "311 - АКК.ОТСУТСТВ",
    "312 - ПЕРЕГРУЗК.БП",
    "320 - СИРЕНА/РЕЛЕ",
    "321 - СИРЕНА 1",
    "322 - СИРЕНА 2",
    "323 - РЕЛЕ ТРЕВОГА",
    "324 - РЕЛЕ НЕИСПР",
    "325 - РЕЛЕ РЕВЕРС",
    "326 - ОПОВЕЩАТЕЛЬ3",
    "327 - ОПОВЕЩАТЕЛЬ4",
    "330 - ПЕРИФЕРИЯ",
    "331 - ШИНА ОБРЫВ",
    "332 - ШИНА К.З.",
    "333 - РАСШИРИТЕЛЬ",
    "334 - ПОВТОРИТЕЛЬ",
    "335 - НЕТ БУМАГИ ",
    "336 - ПРИНТЕР",
    "337 - =ПИТ.РАСШ.",
    "338 - БАТАРЕЯ РАСШ",
    "339 - RESET РАСШ.",
    "341 - ТАМПЕР РАСШ.",
    "342 - ~ПИТ.РАСШ.",
    "343 - ТЕСТ РАСШ. ",
    "344 - РАДИОПОМЕХИ ",
    "350 - НЕТ СВЯЗИ",
    "351 - ТФ ЛИНИЯ 1",
    "352 - ТФ ЛИНИЯ 2",
    "353 - ПЕРЕДАТЧИК",
    "354 - СООБ.НЕ ДОСТ",
    "355 - ПОТЕРЯ РАДИО",
    "356 - ПОТЕРЯ ОПРОС",
    "357 - КСВ АНТЕННЫ",
    "370 - ШЛЕЙФ НЕИСПР",
    "371 - ШЛЕЙФ ОБРЫВ",
    "372 - ШЛЕЙФ К.З.",
    "373 - ПОЖ.ШЛ.НЕИСП",
    "374 - ТРЕВ.ПРИ ВЫХ",
    "375 - ШЛ.Т.К.НЕИСП",
    "376 - ШЛЕЙФ HOLDUP",
    "377 - ПЕРЕМЕЖ.НЕИС",
    "378 - СВЯЗАН.ЗОНЫ",
    "380 - ПРОБЛЕМА",
    "381 - РАДИОДАТЧИК",
    "382 - МОДУЛЬ РАСШ.",
    "383 - ТАМПЕР ДАТЧ.",
    "384 - БАТАРЕЯ ДАТ.",
    "385 - ДЫМ.ДАТ.ВЫС.",
    "386 - ДЫМ.ДАТ.НИЗК",
    "387 - ОХР.ДАТ.ВЫС.",
    "388 - ОХР.ДАТ.НИЗК",
    "389 - ДАТ.САМОДИАГ",
    "391 - ТАЙМЕР ДАТЧ.",
    "392 - ДРЕЙФ ЧАСТОТ",
    "393 - ТЕХ.ОБСЛУЖ.",
    "461 - НЕПРАВ.КОД",
    "465 - Т.К.СБРОШЕНА",
    "416 - ВЫГР. НА ПЦН",
    "423 - ПРИН. ДОСТУП",
    "426 - ДВЕРЬ РАЗБЛ.",
    "427 - ДАТ.СОСТ.ДВ.",
    "428 - УСТ.ЗАПР.ВЫХ",
    "432 - РЕЛЕ НЕ СРАБ",
    "433 - ЗАПР.ВХ.ШУНТ",
    "434 - ДВ.ДАТЧ.ШУНТ",
    "501 - СЧИТ.ОТКЛЮЧ.",
    "520 - ЗВ/РЕЛЕ ОТКЛ",
    "521 - СИРЕНА1 ОТКЛ",
    "522 - СИРЕНА2 ОТКЛ",
    "523 - РЕЛЕ ТР ОТКЛ",
    "524 - РЕЛЕ НИ ОТКЛ",
    "525 - РЕЛЕ РВ ОТКЛ",
    "526 - ОПОВЕЩ3 ОТКЛ",
    "527 - ОПОВЕЩ4 ОТКЛ",
    "531 - МОДУЛЬ ДОБАВ",
    "532 - МОДУЛЬ УДАЛ.",
    "551 - ТФ КОММ.ОТКЛ",
    "552 - РПД ОТКЛЮЧЕН",
    "553 - УД.ЗАГР.ОТКЛ",
    "570 - ОБХОД ЗОНЫ ",
    "571 - ОБХ.ПОЖ.ЗОНЫ ",
    "572 - ОБХ.24Ч ЗОНЫ",
    "573 - ОБХ.ОХР.ЗОНЫ ",
    "575 - ОБХ.ПЕРЕМЕЖ.",
    "576 - ЗОН.ДОСТ.ШУН",
    "577 - ОБХ.ЗОН ДОСТ",
    "601 - РУЧНОЙ ТЕСТ",
    "602 - ПЕРИОД.ТЕСТ",
    "603 - РАДИО ТЕСТ",
    "605 - ОТПР.СТАТУСА",
    "606 - ГОЛОС.СВЯЗЬ",
    "608 - ТЕСТ->НЕИСПР",
    "609 - ВИДЕОПЕРЕДАЧ",
    "611 - ТОЧКА ПРОВ.",
    "612 - ТОЧК.НЕ ПРОВ",
    "613 - ОХР.ЗОН.ПРОВ",
    "614 - ПОЖ.ЗОН.ПРОВ",
    "615 - Т.К. ПРОВЕР.",
    "616 - ВЫЗОВ СЕРВИС",
    "621 - ЖУРНАЛ ОЧИЩ.",
    "622 - ЖУРНАЛ 50%",
    "623 - ЖУРНАЛ 90%",
    "624 - ЖУРНАЛ 100%",
    "626 - ЧАСЫ НЕКОРР.",
    "627 - ПРОГР.НАЧАТО",
    "628 - ПРОГР.ЗАКОНЧ",
    "629 - 32Ч МАРКЕР",
    "630 - РАСПИС.ИЗМ.",
    "631 - СБОЙ РАСПИС.",
    "632 - РАСП.КД ИЗМ.",
    "641 - КОНТР.ОХРАНЫ",
    "651 - РЕЗЕРВ",
    "654 - СИСТ.НЕАКТИВ",};

// Catalogue positions and event codes rise together in stretches.
struct Stretch {
    // Both ends are inclusive, and within a stretch the code grows by one with each position.
    int firstPosition;
    int lastPosition;
    int firstCode;
};
// The stretches must cover positions 1 to 178 without gaps or overlaps, since an omitted position
// would keep code 0. Codes must also stay distinct, or the inverse table would keep only the later
// position. The number at the head of a text is not its code: "122 - Т.К.ТИХАЯ" stands at position
// 14 and has code 15.
constexpr std::array<Stretch, 15> CodeStretches = {{
    {1, 13, 1},      {14, 68, 15},    {69, 120, 71},   {121, 121, 145}, {122, 122, 149},
    {123, 123, 156}, {124, 124, 159}, {125, 127, 162}, {128, 148, 168}, {149, 154, 190},
    {155, 156, 197}, {157, 168, 200}, {169, 176, 213}, {177, 177, 222}, {178, 178, 225},
}};

/// EventCodeTable: index = catalogue position (index 0 unused).
constexpr std::array<quint8, EventCatalogueSize + 1> MakeCodeTable()
{
    // Zero-filled, so the unused entry 0 holds code 0.
    std::array<quint8, EventCatalogueSize + 1> table{};
    for (const Stretch &s : CodeStretches) {
        // Position 70 lies in the stretch that starts at 69 with code 71, so its code is 71 + (70
        // - 69) = 72.
        for (int p = s.firstPosition; p <= s.lastPosition; ++p)
            table[p] = quint8(s.firstCode + (p - s.firstPosition));
    }
    return table;
}
constexpr std::array<quint8, EventCatalogueSize + 1> EventCodeTable = MakeCodeTable();

// The device's own table sends code 139 one past the catalogue.
constexpr quint8 CodePastCatalogue = 139;

/// EventIndexTable: index = device event code; -1 where a code has no position.
constexpr std::array<int, 256> MakeIndexTable()
{
    // Has 256 entries so that any quint8 is a valid index and readers need no range check.
    std::array<int, 256> table{};
    for (int &position : table)
        position = -1;
    // Starts at 1 to leave out the unused entry; from 0, code 0 would be given position 0 instead
    // of staying at -1.
    for (int p = 1; p <= EventCatalogueSize; ++p)
        table[EventCodeTable[p]] = p;
    // No stretch produces 139, as the codes jump from 122 to 145, so this overwrites no real
    // position. The resulting 179 fails IsCataloguePosition, so EventTextOf gives no text for it.
    table[CodePastCatalogue] = EventCatalogueSize + 1;
    return table;
}
constexpr std::array<int, 256> EventIndexTable = MakeIndexTable();

// Indexed by type code and holding catalogue positions, not device codes. Type 3 has position 4,
// the fire text; type 0 has position 177, whose code 222 is also the factory event of expander
// loops in the device catalogue.
constexpr std::array<int, LoopTypeCount> DefaultEventPositions = {177, 15, 14, 4, 36, 19, 20, 22};

// Pins the start of four stretches, so an edit that shifts one of them stops the build.
static_assert(EventCodeTable[1] == 1 && EventCodeTable[14] == 15 && EventCodeTable[121] == 145
              && EventCodeTable[178] == 225);

} // namespace

QStringList LoopTypeNames()
{
    QStringList names;
    // The names are stored as UTF-8 bytes and must be decoded as such, or the Cyrillic letters
    // would be garbled.
    for (const char *name : TypeNames)
        names << QString::fromUtf8(name);
    return names;
}

QStringList EventCatalogue()
{
    QStringList texts;
    // The final length is known, so one allocation is enough.
    texts.reserve(EventCatalogueSize);
    for (const char *text : EventTexts)
        texts << QString::fromUtf8(text);
    return texts;
}

int ShlfTypeByName(const QString &name)
{
    for (int code = 0; code < LoopTypeCount; ++code) {
        // Decoding comes before the comparison because ignoring case in Cyrillic works on
        // characters, not on UTF-8 bytes.
        if (name.compare(QString::fromUtf8(TypeNames[code]), Qt::CaseInsensitive) == 0)
            return code;
    }
    return -1;
}

quint8 EventCodeAt(int position)
{
    // The check guards the array access; 0 serves as the "no event" answer because no position has
    // that code.
    return IsCataloguePosition(position) ? EventCodeTable[position] : 0;
}

// Code 0 means no event and is answered before the table is read.
int EventPosOf(quint8 code) { return code == 0 ? -1 : EventIndexTable[code]; }

int DefaultEventPos(int typeCode)
{
    // Negative codes fall back to type 0 as well, so the result is always a real position.
    return DefaultEventPositions[typeCode >= 0 && typeCode < LoopTypeCount ? typeCode : 0];
}

// Cannot return 0, since each default position lies within the catalogue: type 1 gives position 15
// and so code 16.
quint8 DefaultEventCode(int typeCode) { return EventCodeAt(DefaultEventPos(typeCode)); }

std::optional<QString> LoopTypeNameOf(int typeCode)
{
    // Unlike DefaultEventPos, an out-of-range code is not treated as type 0, so the caller can
    // tell an unknown type from "off".
    if (typeCode < 0 || typeCode >= LoopTypeCount)
        return std::nullopt;
    return QString::fromUtf8(TypeNames[typeCode]);
}

std::optional<QString> EventTextOf(quint8 code)
{
    const int position = EventPosOf(code);
    // Rejects both the -1 of a code without a position and the 179 of code 139, either of which
    // would index outside the texts.
    if (!IsCataloguePosition(position))
        return std::nullopt;
    return QString::fromUtf8(EventTexts[position - 1]);
}

QString DeviceEventText(quint8 code)
{
    const std::optional<QString> text = EventTextOf(code);
    if (!text)
        return QStringLiteral("код %1 (нет в каталоге)").arg(code);
    // "110 - ПОЖАР": the number before the dash is the catalogue's, not the device's.
    const qsizetype dash = text->indexOf(QLatin1String(" - "));
    const QString words = (dash < 0 ? *text : text->mid(dash + 3)).trimmed();
    return QStringLiteral("%1 (код %2)").arg(words).arg(code);
}

} // namespace kv717
