#include "model/ImageSettings.h"

#include "model/BitOps.h"
#include "model/DeviceCatalogue.h"
#include "model/EventCatalogue.h"
#include "model/ImageFields.h"
#include "model/ImageLayout.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kv717 {
namespace {

using namespace layout;

/// How a setting's value is read from its bytes.
enum class FieldKind {
    TxCount,        ///< a number of transmissions
    Period,         ///< the radio check period, two bytes
    EntryDelay,     ///< bits 0-3 of the delay byte
    ExitDelay,      ///< bits 4-5 of the delay byte, with bits 6-7
    Expander,       ///< one bit of the expander mask
    PowLevel,       ///< bit 0 of the option flags
    CheckSpeed,     ///< bit 1 of the option flags
    OptionRest,     ///< bits 2-7 of the option flags
    Loop1Type,      ///< a type byte read whole
    LoopType,       ///< a type byte's type bits, on a loop without power reset
    ResetLoopType,  ///< a type byte's type bits, on a loop with power reset
    FireReset,      ///< bit 7 of a type byte
    Event,          ///< a device event code
    Byte,           ///< a byte no setting uses
};

/// Which models a row of the table applies to.
enum class Scope { All, Delays, Transmitter };

/// One row of the settings table outside the loops and expanders.
struct FieldRow {
    Scope scope;
    FieldKind kind;
    const char *place;
    const char *name;
    int offset;
};

constexpr char RadioPlace[] = "Радиоканал";

constexpr std::array<FieldRow, 8> Fields = {{
    {Scope::All, FieldKind::TxCount, RadioPlace, "число посылок по тревоге", AlarmTxCount},
    {Scope::All, FieldKind::TxCount, RadioPlace, "число посылок по изменению", ChangeTxCount},
    {Scope::All, FieldKind::Period, RadioPlace, "период контроля канала", RadioCheckPeriodLow},
    {Scope::Delays, FieldKind::EntryDelay, "Задержки", "вход", DelayByte},
    {Scope::Delays, FieldKind::ExitDelay, "Задержки", "выход", DelayByte},
    {Scope::Transmitter, FieldKind::CheckSpeed, RadioPlace, "контроль канала связи", OptionFlags},
    {Scope::Transmitter, FieldKind::PowLevel, "Доп.входы", "уровень входа POW", OptionFlags},
    {Scope::Transmitter, FieldKind::OptionRest, "Опции", "биты 2-7", OptionFlags},
}};

/// A setting to read: where, what, how and from which bytes.
struct Field {
    QString place;
    QString name;
    FieldKind kind;
    int offset;
    int bit = 0;  ///< the expander mask bit of an Expander field
};

bool IsTransmitter(Family family)
{
    switch (family) {
    case Family::Transmitter:
        return true;
    case Family::EightLoop:
        return false;
    }
    return false;
}

bool Applies(Scope scope, const DeviceModel &model)
{
    switch (scope) {
    case Scope::All:
        return true;
    case Scope::Delays:
        return model.HasDelayByte();
    case Scope::Transmitter:
        return IsTransmitter(model.family);
    }
    return false;
}

QString Utf8(const char *text) { return QString::fromUtf8(text); }

QString TwoDigits(int number) { return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')); }

void AddLoop(std::vector<Field> &fields, const QString &place, int typeOffset, int eventOffset, FieldKind typeKind)
{
    fields.push_back({place, QStringLiteral("тип"), typeKind, typeOffset});
    if (typeKind == FieldKind::ResetLoopType)
        fields.push_back({place, QStringLiteral("сброс питания"), FieldKind::FireReset, typeOffset});
    fields.push_back({place, QStringLiteral("событие"), FieldKind::Event, eventOffset});
}

void AddPanelLoops(std::vector<Field> &fields, const DeviceModel &model)
{
    const auto place = [](int shown) {
        return QStringLiteral("Прибор, шлейф %1 (зона %2)").arg(shown).arg(TwoDigits(shown));
    };
    switch (model.loops) {
    case LoopSet::Panel8:
        for (int n = 1; n <= PanelLoops; ++n) {
            const FieldKind kind = n == 1 ? FieldKind::Loop1Type
                                   : n >= FirstResetPanelLoop ? FieldKind::ResetLoopType
                                                              : FieldKind::LoopType;
            AddLoop(fields, place(n), PanelLoopTypeOffset(n), PanelLoopEventOffset(n), kind);
        }
        break;
    case LoopSet::Q2Pair:
        for (int n = Q2FirstPanelLoop; n <= PanelLoops; ++n) {
            AddLoop(fields, place(n - Q2FirstPanelLoop + 1), PanelLoopTypeOffset(n), PanelLoopEventOffset(n),
                    FieldKind::ResetLoopType);
        }
        break;
    case LoopSet::None:
        break;
    }
}

void AddExpanders(std::vector<Field> &fields, const DeviceModel &model)
{
    QString place;
    switch (model.expanders) {
    case ExpanderRole::Zone:
        place = QStringLiteral("Зонные расширители");
        break;
    case ExpanderRole::Partition:
        place = QStringLiteral("Расширители разделов");
        break;
    case ExpanderRole::Carried:
    case ExpanderRole::None:
        return;
    }
    for (int e = 1; e <= Expanders; ++e)
        fields.push_back({place, QStringLiteral("расширитель %1").arg(e), FieldKind::Expander, ExpanderMask, ExpanderBit(e)});
    if (!model.HasZoneExpanderArea())
        return;
    for (int e = 1; e <= Expanders; ++e) {
        for (int n = 1; n <= LoopsPerExpander; ++n) {
            AddLoop(fields, QStringLiteral("Расширитель %1, шлейф %2 (зона %3)").arg(e).arg(n).arg(TwoDigits(ZoneNumber(e, n))),
                    ExpanderLoopTypeOffset(e, n), ExpanderLoopEventOffset(e, n), FieldKind::ResetLoopType);
        }
    }
}

QList<int> OffsetsOf(const Field &field)
{
    if (field.kind == FieldKind::Period)
        return {RadioCheckPeriod::Offsets.begin(), RadioCheckPeriod::Offsets.end()};
    return {field.offset};
}

/// The settings table of a model: every field it names, then a Byte field for each
/// byte none of them reads, in the order of their first byte.
std::vector<Field> SettingsTable(const DeviceModel &model)
{
    std::vector<Field> fields;
    for (const FieldRow &row : Fields) {
        if (Applies(row.scope, model))
            fields.push_back({Utf8(row.place), Utf8(row.name), row.kind, row.offset});
    }
    AddExpanders(fields, model);
    AddPanelLoops(fields, model);

    std::vector<bool> named(size_t(model.imageSize), false);
    for (const Field &field : fields) {
        for (int offset : OffsetsOf(field))
            named[size_t(offset)] = true;
    }
    for (int offset = 0; offset < model.imageSize; ++offset) {
        if (!named[size_t(offset)])
            fields.push_back({QStringLiteral("Прочие байты"), QStringLiteral("байт %1").arg(offset), FieldKind::Byte, offset});
    }
    std::stable_sort(fields.begin(), fields.end(), [](const Field &a, const Field &b) { return a.offset < b.offset; });
    return fields;
}

QString Hex(int bits) { return QStringLiteral("0x") + QStringLiteral("%1").arg(bits, 2, 16, QLatin1Char('0')).toUpper(); }

QString WithStrayBits(QString text, quint8 stray)
{
    if (stray != 0)
        text += QStringLiteral(" (лишние биты %1)").arg(Hex(stray));
    return text;
}

QString InRange(int value, int low, int high, const QString &text)
{
    return value >= low && value <= high ? text : text + QStringLiteral(" (вне %1-%2)").arg(low).arg(high);
}

QString DelayText(int index, int maxIndex, int stepSeconds)
{
    return index <= maxIndex ? QStringLiteral("%1 с").arg(index * stepSeconds)
                             : QStringLiteral("индекс %1 (нет в списке)").arg(index);
}

QString OnOff(bool on) { return on ? QStringLiteral("вкл") : QStringLiteral("выкл"); }

QString ValueOf(const Field &field, const quint8 *image)
{
    const quint8 byte = image[field.offset];
    switch (field.kind) {
    case FieldKind::TxCount:
        return InRange(byte, TxCountMin, TxCountMax, QString::number(byte));
    case FieldKind::Period: {
        const int period = RadioCheckPeriod::Read(image);
        return InRange(period, RadioCheckPeriodMin, RadioCheckPeriodMax, QStringLiteral("%1 с").arg(period));
    }
    case FieldKind::EntryDelay:
        return DelayText(Delays{byte}.EntryIndex(), EntryDelayIndexMax, EntryDelayStepSeconds);
    case FieldKind::ExitDelay:
        return WithStrayBits(DelayText(Delays{byte}.ExitIndex(), ExitDelayIndexMax, ExitDelayStepSeconds),
                             Delays{byte}.StrayBits());
    case FieldKind::Expander:
        return OnOff(BitIsSet(byte, field.bit));
    case FieldKind::PowLevel:
        return OptionFlagsByte{byte}.PowLevelOne() ? QStringLiteral("'1'") : QStringLiteral("'0'");
    case FieldKind::CheckSpeed:
        return OptionFlagsByte{byte}.SlowCheck() ? QStringLiteral("Медленный") : QStringLiteral("Быстрый");
    case FieldKind::OptionRest:
        return Hex(OptionFlagsByte{byte}.CarriedBits());
    case FieldKind::Loop1Type:
        return LoopTypeNameOf(LoopTypeByte{byte}.ListLoop1Type())
            .value_or(QStringLiteral("код %1 (нет в списке типов)").arg(byte));
    case FieldKind::LoopType:
    case FieldKind::ResetLoopType: {
        const LoopTypeByte type{byte};
        return WithStrayBits(*LoopTypeNameOf(type.TypeCode()), type.StrayBits(field.kind == FieldKind::ResetLoopType));
    }
    case FieldKind::FireReset:
        return OnOff(LoopTypeByte{byte}.FireReset());
    case FieldKind::Event:
        if (const std::optional<QString> text = EventTextOf(byte))
            return QStringLiteral("%1 (код %2)").arg(*text).arg(byte);
        return QStringLiteral("код %1 (нет в каталоге)").arg(byte);
    case FieldKind::Byte:
        return QString::number(byte);
    }
    return {};
}

} // namespace

QList<Setting> DescribeImage(const DeviceModel &model, const quint8 *image)
{
    QList<Setting> settings;
    for (const Field &field : SettingsTable(model))
        settings << Setting{field.place, field.name, ValueOf(field, image), OffsetsOf(field)};
    return settings;
}

ImageComparison CompareImages(const DeviceModel &firstModel, const quint8 *first, const DeviceModel &secondModel,
                              const quint8 *second)
{
    ImageComparison comparison{&firstModel, &secondModel, {}};
    if (!comparison.SameModel())
        return comparison;
    const QList<Setting> a = DescribeImage(firstModel, first);
    const QList<Setting> b = DescribeImage(secondModel, second);
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].value != b[i].value)
            comparison.differences << SettingDifference{a[i], b[i]};
    }
    return comparison;
}

QString SettingLine(const Setting &setting)
{
    return QStringLiteral("%1: %2: %3").arg(setting.place, setting.name, setting.value);
}

QString DifferenceLine(const SettingDifference &difference)
{
    return QStringLiteral("%1: %2: %3 → %4")
        .arg(difference.first.place, difference.first.name, difference.first.value, difference.second.value);
}

QString ModelsDifferText(const ImageComparison &comparison)
{
    return QStringLiteral("Модели различаются: %1 и %2").arg(comparison.firstModel->Id(), comparison.secondModel->Id());
}

QString SettingsEqualText() { return QStringLiteral("Настройки совпадают"); }

QStringList ComparisonLines(const ImageComparison &comparison)
{
    if (!comparison.SameModel())
        return {ModelsDifferText(comparison)};
    if (comparison.differences.isEmpty())
        return {SettingsEqualText()};
    QStringList lines;
    for (const SettingDifference &difference : comparison.differences)
        lines << DifferenceLine(difference);
    return lines;
}

} // namespace kv717
