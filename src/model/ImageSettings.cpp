#include "model/ImageSettings.h"

#include "model/BitOps.h"
#include "model/DeviceCatalogue.h"
#include "model/EventCatalogue.h"
#include "model/ImageFields.h"
#include "model/ImageLayout.h"
#include "model/Zones.h"

#include <QMutex>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <span>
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

/// Whether the window lets the installer set a setting of a model that has it.
enum class InWindow { Set, Kept };

/// One row of the settings table outside the loops and expanders.
struct FieldRow {
    Scope scope;
    FieldKind kind;
    const char *place;
    const char *name;
    int offset;
    InWindow window;
};

using settingwords::RadioPlace;

// The radio figures are carried only: the eight-loop models have no radio page, and the
// transmitters' page keeps them out of sight.
constexpr std::array<FieldRow, 8> Fields = {{
    {Scope::All, FieldKind::TxCount, RadioPlace, settingwords::AlarmTxCount, AlarmTxCount, InWindow::Kept},
    {Scope::All, FieldKind::TxCount, RadioPlace, settingwords::ChangeTxCount, ChangeTxCount, InWindow::Kept},
    {Scope::All, FieldKind::Period, RadioPlace, "период контроля канала", RadioCheckPeriodLow, InWindow::Kept},
    {Scope::Delays, FieldKind::EntryDelay, "Задержки", "вход", DelayByte, InWindow::Set},
    {Scope::Delays, FieldKind::ExitDelay, "Задержки", "выход", DelayByte, InWindow::Set},
    {Scope::Transmitter, FieldKind::CheckSpeed, RadioPlace, settingwords::CheckSpeed, OptionFlags, InWindow::Set},
    {Scope::Transmitter, FieldKind::PowLevel, settingwords::InputsPlace, settingwords::PowLevel, OptionFlags, InWindow::Set},
    {Scope::Transmitter, FieldKind::OptionRest, "Опции", "биты 2-7", OptionFlags, InWindow::Kept},
}};

/// A setting to read: where, what, how and from which bytes.
struct Field {
    QString place;
    QString name;
    FieldKind kind;
    int offset;
    int bit = 0;  ///< the expander mask bit of an Expander field
    InWindow window = InWindow::Set;  ///< loops and expanders are set in the window; bytes no setting uses are not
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

void AddLoop(std::vector<Field> &fields, const QString &place, int typeOffset, int eventOffset, FieldKind typeKind)
{
    fields.push_back({place, Utf8(settingwords::LoopType), typeKind, typeOffset});
    if (typeKind == FieldKind::ResetLoopType)
        fields.push_back({place, Utf8(settingwords::FireReset), FieldKind::FireReset, typeOffset});
    fields.push_back({place, Utf8(settingwords::LoopEvent), FieldKind::Event, eventOffset});
}

void AddPanelLoops(std::vector<Field> &fields, const DeviceModel &model)
{
    const LoopArrangement own = model.Arrangement();
    for (int n = own.firstLoop; own.Holds(n); ++n) {
        const FieldKind kind = n == 1              ? FieldKind::Loop1Type
                               : own.CarriesReset(n) ? FieldKind::ResetLoopType
                                                     : FieldKind::LoopType;
        AddLoop(fields, OwnLoopPlace(own.ZoneOf(n)), PanelLoopTypeOffset(n), PanelLoopEventOffset(n), kind);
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
        place = Utf8(settingwords::PartitionExpanders);
        break;
    case ExpanderRole::Carried:
    case ExpanderRole::None:
        return;
    }
    for (int e = 1; e <= Expanders; ++e)
        fields.push_back({place, Utf8(settingwords::Expander).arg(e), FieldKind::Expander, ExpanderMask, ExpanderBit(e)});
    if (!model.HasZoneExpanderArea())
        return;
    for (int e = 1; e <= Expanders; ++e) {
        for (int n = 1; n <= LoopsPerExpander; ++n) {
            AddLoop(fields, ExpanderLoopPlace(e, n), ExpanderLoopTypeOffset(e, n), ExpanderLoopEventOffset(e, n), FieldKind::ResetLoopType);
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
            fields.push_back({Utf8(row.place), Utf8(row.name), row.kind, row.offset, 0, row.window});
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
            fields.push_back({Utf8(settingwords::OtherBytes), QStringLiteral("байт %1").arg(offset), FieldKind::Byte, offset,
                              0, InWindow::Kept});
    }
    std::stable_sort(fields.begin(), fields.end(), [](const Field &a, const Field &b) { return a.offset < b.offset; });
    return fields;
}

/// The settings table of a catalogue model, made once: the window reads one setting at
/// a time on every refresh. A model from elsewhere gets a table of its own each time.
std::shared_ptr<const std::vector<Field>> TableOf(const DeviceModel &model)
{
    const std::span<const DeviceModel> catalogue = DeviceCatalogue();
    const std::less<const DeviceModel *> before;
    if (before(&model, catalogue.data()) || !before(&model, catalogue.data() + catalogue.size()))
        return std::make_shared<const std::vector<Field>>(SettingsTable(model));
    static QMutex lock;
    static std::vector<std::shared_ptr<const std::vector<Field>>> tables(catalogue.size());
    const QMutexLocker hold(&lock);
    std::shared_ptr<const std::vector<Field>> &table = tables[size_t(&model - catalogue.data())];
    if (!table)
        table = std::make_shared<const std::vector<Field>>(SettingsTable(model));
    return table;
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

QString OnOff(bool on) { return Utf8(on ? settingwords::On : settingwords::Off); }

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
    const std::shared_ptr<const std::vector<Field>> table = TableOf(model);
    for (const Field &field : *table)
        settings << Setting{field.place, field.name, ValueOf(field, image), OffsetsOf(field)};
    return settings;
}

std::optional<QString> SettingValue(const DeviceModel &model, const quint8 *image, const QString &place,
                                    const QString &name)
{
    const std::shared_ptr<const std::vector<Field>> table = TableOf(model);
    for (const Field &field : *table) {
        if (field.place == place && field.name == name)
            return ValueOf(field, image);
    }
    return std::nullopt;
}

QList<Setting> WindowSettings(const DeviceModel &model, const quint8 *image)
{
    QList<Setting> settings;
    const std::shared_ptr<const std::vector<Field>> table = TableOf(model);
    for (const Field &field : *table) {
        if (field.window == InWindow::Set)
            settings << Setting{field.place, field.name, ValueOf(field, image), OffsetsOf(field)};
    }
    return settings;
}

namespace {

// The writer reads values back through ValueOf, so a value means what the
// describer shows for it, and a setting owns exactly the bits its text shows.

/// The bits of each of its bytes that a setting's text shows: those whose
/// change changes the text.
QList<quint8> BitsShown(const Field &field, std::vector<quint8> &image)
{
    const QString shown = ValueOf(field, image.data());
    QList<quint8> masks;
    for (int offset : OffsetsOf(field)) {
        quint8 mask = 0;
        for (int bit = 0; bit < 8; ++bit) {
            image[size_t(offset)] ^= quint8(1 << bit);
            if (ValueOf(field, image.data()) != shown)
                mask |= quint8(1 << bit);
            image[size_t(offset)] ^= quint8(1 << bit);
        }
        masks << mask;
    }
    return masks;
}

/// The number a text starts with ("45 с", "5 (вне 1-15)", "код 131"), if any.
std::optional<int> LeadingNumber(QStringView text)
{
    if (text.startsWith(u"код "))
        text = text.mid(4);
    qsizetype digits = 0;
    while (digits < text.size() && digits < 6 && text[digits].isDigit())
        ++digits;
    if (digits == 0)
        return std::nullopt;
    return text.left(digits).toInt();
}

bool IsWholeNumber(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

/// One setting's values as the describer writes them.
class ValueSpace {
public:
    ValueSpace(const Field &field, std::vector<quint8> &image) : m_field(field), m_image(image)
    {
        m_masks = BitsShown(field, image);
        if (m_masks.size() != 1)
            return;
        // Every value of the shown bits, each with its text.
        const size_t at = size_t(field.offset);
        const quint8 kept = image[at];
        const quint8 mask = m_masks.first();
        for (int bits = 0;; bits = (bits - mask) & mask) {
            image[at] = quint8((kept & ~mask) | bits);
            m_values.push_back({ValueOf(field, image.data()), quint8(bits)});
            if (bits == mask)
                break;
        }
        image[at] = kept;
    }

    /// Sets the value a text names; the problem when it names none.
    QString Set(const QString &text)
    {
        if (m_masks.size() != 1)
            return SetNumber(text);
        QList<quint8> found = Matching([&](const QString &shown) { return shown == text; });
        if (found.isEmpty())
            found = Matching([&](const QString &shown) { return shown.compare(text, Qt::CaseInsensitive) == 0; });
        if (found.isEmpty() && m_masks.first() == 0xFF) {
            // By code: "код 131", or a byte's number.
            const std::optional<int> code = LeadingNumber(text);
            const bool plain = IsWholeNumber(text) || (text.startsWith(u"код ") && IsWholeNumber(text.mid(4)));
            if (plain && code && *code <= 0xFF)
                found = {quint8(*code)};
        }
        if (found.isEmpty()) {
            // An event by its text alone.
            found = Matching([&](const QString &shown) { return shown.startsWith(text + QStringLiteral(" (код ")); });
            if (found.size() > 1)
                return QStringLiteral("\"%1\" has several codes; give one as \"код N\"").arg(text);
        }
        if (found.size() != 1)
            return QStringLiteral("\"%1\" is not a value of this setting; %2").arg(text, Choices());
        const size_t at = size_t(m_field.offset);
        m_image[at] = quint8((m_image[at] & ~m_masks.first()) | found.first());
        return {};
    }

    /// Sets the setting's bits from whole bytes.
    QString SetRaw(const QList<int> &offsets, const QList<int> &raw)
    {
        const QList<int> own = OffsetsOf(m_field);
        if ((!offsets.isEmpty() && offsets != own) || raw.size() != own.size())
            return QStringLiteral("raw bytes must be %1 value(s) for offsets %2").arg(own.size()).arg(Joined(own));
        for (qsizetype i = 0; i < own.size(); ++i) {
            if (raw[i] < 0 || raw[i] > 0xFF)
                return QStringLiteral("raw byte %1 is not 0-255").arg(raw[i]);
            const size_t at = size_t(own[i]);
            m_image[at] = quint8((m_image[at] & ~m_masks[i]) | (raw[i] & m_masks[i]));
        }
        return {};
    }

    /// Every text the setting shows, once each.
    QStringList Texts() const
    {
        QStringList texts;
        for (const Value &value : m_values) {
            if (!texts.contains(value.text))
                texts << value.text;
        }
        return texts;
    }

private:
    struct Value {
        QString text;
        quint8 bits;
    };

    static QString Joined(const QList<int> &numbers)
    {
        QStringList texts;
        for (int n : numbers)
            texts << QString::number(n);
        return texts.join(QLatin1Char(','));
    }

    template <typename Test>
    QList<quint8> Matching(Test test) const
    {
        QList<quint8> found;
        for (const Value &value : m_values) {
            if (test(value.text))
                found << value.bits;
        }
        return found;
    }

    /// The values a person would pick: the named ones, or their range.
    QString Choices() const
    {
        QStringList named;
        for (const Value &value : m_values) {
            if (!value.text.contains(QStringLiteral(" (")) && !named.contains(value.text))
                named << value.text;
        }
        const QString byCode = m_masks.first() == 0xFF ? QStringLiteral(", or a code 0-255") : QString();
        if (!named.isEmpty() && std::all_of(named.begin(), named.end(), IsWholeNumber))
            return QStringLiteral("values: %1-%2%3").arg(named.first(), named.last(), byCode);
        if (named.isEmpty() || named.size() > 16) {
            const auto example = std::find_if(m_values.begin(), m_values.end(),
                                              [](const Value &value) { return !value.text.startsWith(u"код "); });
            return QStringLiteral("values: as show prints them, such as \"%1\"%2")
                .arg(example == m_values.end() ? m_values.front().text : example->text, byCode);
        }
        return QStringLiteral("values: %1%2").arg(named.join(QStringLiteral(", ")), byCode);
    }

    /// A value spread over two bytes: its number, in seconds.
    QString SetNumber(const QString &text)
    {
        const std::optional<int> number = LeadingNumber(text);
        if (number && *number <= 0xFFFF) {
            std::vector<quint8> probe = m_image;
            RadioCheckPeriod::Write(probe.data(), *number);
            const QString shown = ValueOf(m_field, probe.data());
            const QString n = QString::number(*number);
            if (text == shown || text == n || text == n + QStringLiteral(" с")) {
                m_image = probe;
                return {};
            }
        }
        return QStringLiteral("\"%1\" is not a value of this setting; values: %2-%3 с, or any 0-65535 с")
            .arg(text)
            .arg(RadioCheckPeriodMin)
            .arg(RadioCheckPeriodMax);
    }

    const Field &m_field;
    std::vector<quint8> &m_image;
    QList<quint8> m_masks;
    std::vector<Value> m_values;
};

bool IsLoopType(FieldKind kind)
{
    return kind == FieldKind::Loop1Type || kind == FieldKind::LoopType || kind == FieldKind::ResetLoopType;
}

/// The type code a loop's type byte names, nothing for a code no type has.
std::optional<int> TypeCodeOf(const Field &field, quint8 byte)
{
    const int code = field.kind == FieldKind::Loop1Type ? LoopTypeByte{byte}.ListLoop1Type() : LoopTypeByte{byte}.TypeCode();
    return LoopTypeNameOf(code) ? std::optional<int>(code) : std::nullopt;
}

/// As the window's type choice: every type but "off" brings its default event, and on a
/// loop with a power reset the fire type switches it on and any other type off. A loop's
/// event or reset that the inputs set stays as written.
void SetTypeDefaults(const std::vector<Field> &table, const QList<size_t> &typesSet, const QList<size_t> &set,
                     std::vector<quint8> &image)
{
    for (size_t typeAt : typesSet) {
        const Field &type = table[typeAt];
        const std::optional<int> code = TypeCodeOf(type, image[size_t(type.offset)]);
        if (!code)
            continue;
        for (size_t at = 0; at < table.size(); ++at) {
            const Field &field = table[at];
            if (field.place != type.place || set.contains(at))
                continue;
            quint8 &byte = image[size_t(field.offset)];
            if (field.kind == FieldKind::Event && *code != OffLoopType)
                byte = DefaultEventCode(*code);
            else if (field.kind == FieldKind::FireReset)
                byte = LoopTypeByte{byte}.WithFireReset(*code == FireLoopType);
        }
    }
}

} // namespace

std::optional<SettingRefusal> WriteSettings(const DeviceModel &model, quint8 *image, const QList<SettingInput> &inputs)
{
    const std::shared_ptr<const std::vector<Field>> held = TableOf(model);
    const std::vector<Field> &table = *held;
    std::vector<quint8> edited(image, image + model.imageSize);
    QList<size_t> typesSet;
    QList<size_t> set;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const SettingInput &input = inputs[i];
        const auto field = std::find_if(table.begin(), table.end(), [&](const Field &f) {
            return f.place == input.place && f.name == input.name;
        });
        if (field == table.end())
            return SettingRefusal{i, QStringLiteral("%1 has no setting \"%2: %3\"").arg(model.Id(), input.place, input.name), true};
        ValueSpace values(*field, edited);
        const QString problem = input.raw.isEmpty() ? values.Set(input.value) : values.SetRaw(input.offsets, input.raw);
        if (!problem.isEmpty())
            return SettingRefusal{i, problem};
        const size_t at = size_t(field - table.begin());
        set << at;
        if (IsLoopType(field->kind))
            typesSet << at;
    }
    SetTypeDefaults(table, typesSet, set, edited);
    std::copy(edited.begin(), edited.end(), image);
    return std::nullopt;
}

QStringList SettingValues(const DeviceModel &model, const quint8 *image, const QString &place, const QString &name)
{
    const std::vector<Field> table = SettingsTable(model);
    const auto field = std::find_if(table.begin(), table.end(), [&](const Field &f) { return f.place == place && f.name == name; });
    if (field == table.end())
        return {};
    std::vector<quint8> probe(image, image + model.imageSize);
    return ValueSpace(*field, probe).Texts();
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
