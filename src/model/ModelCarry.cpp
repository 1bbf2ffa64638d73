/*
 * Moves a configuration from one device model to another by matching settings on their place and
 * name, not on byte offsets. Image settings are described from the source, tried one at a time on
 * a copy of the target's factory image, then written together and read back, so the report shows
 * what the target really holds. Card lines follow and are matched in the same way. Both steps
 * append to one shared report, whose order the text functions at the end rely on. When source and
 * target are the same object, the image and card are copied instead.
 */
#include "model/ModelCarry.h"

#include "model/CardSettings.h"
#include "model/DeviceCatalogue.h"

#include <algorithm>
#include <optional>

namespace kv717 {
namespace {

// The pointer leads into the given list, so it is valid only while that list lives unchanged; null
// means no setting has both the same place and the same name.
const Setting *Find(const QList<Setting> &settings, const Setting &like)
{
    const auto found = std::find_if(settings.begin(), settings.end(), [&](const Setting &s) {
        return s.place == like.place && s.name == like.name;
    });
    return found == settings.end() ? nullptr : &*found;
}

// Reads only digits at the very start: "12 abc" gives 12, while "abc 12" and "-5" give nothing.
// Stopping at six digits keeps toInt within the range of int.
std::optional<int> LeadingNumber(const QString &text)
{
    qsizetype digits = 0;
    while (digits < text.size() && digits < 6 && text[digits].isDigit())
        ++digits;
    return digits == 0 ? std::nullopt : std::optional<int>(text.left(digits).toInt());
}

/// Of the values a person would pick (no remark in brackets, no bare code), the one
/// nearest to value: the same without its remark, else the nearest number.
std::optional<QString> NearestChoice(const QString &value, const QStringList &choices)
{
    QStringList plain;
    for (const QString &choice : choices) {
        if (!choice.contains(QStringLiteral(" (")) && !choice.startsWith(u"код "))
            plain << choice;
    }
    // Cuts the value at its first " (", so "A (B)" is looked up as "A". An exact match wins before
    // any numbers are compared.
    const QString bare = value.section(QStringLiteral(" ("), 0, 0);
    if (plain.contains(bare))
        return bare;
    const std::optional<int> number = LeadingNumber(bare);
    if (!number)
        return std::nullopt;
    std::optional<QString> nearest;
    int distance = 0;
    for (const QString &choice : plain) {
        const std::optional<int> n = LeadingNumber(choice);
        // The first numbered choice is taken whatever its distance; after that only a strictly
        // smaller distance replaces it, so a tie keeps the earlier choice. For 15 with choices 10
        // and 20, both are 5 away and 10 stays.
        if (n && (!nearest || std::abs(*n - *number) < distance)) {
            nearest = choice;
            distance = std::abs(*n - *number);
        }
    }
    return nearest;
}

// Tries the write on a copy: the non-const data() detaches probe, so the caller's image keeps its
// bytes. No refusal means the value is taken.
bool Takes(const DeviceModel &model, const QByteArray &image, const SettingInput &input)
{
    QByteArray probe = image;
    return !WriteSettings(model, reinterpret_cast<quint8 *>(probe.data()), {input});
}

QString NoPlaceReason(const DeviceModel &target, bool card)
{
    return card ? QStringLiteral("у %1 нет этой зоны").arg(target.Id())
                : QStringLiteral("у %1 нет такой настройки").arg(target.Id());
}

/// The image settings of the source onto the target's factory image.
void CarryImage(const DeviceModel &source, const quint8 *image, const DeviceModel &target, CarriedConfiguration &result)
{
    const QList<Setting> from = DescribeImage(source, image);
    // Paired with the list above by index: factory[i] must be the same setting as from[i], which
    // holds because both describe the same model.
    const QList<Setting> factory = DescribeImage(source, source.defaultImage.data());
    const QByteArray targetFactory(reinterpret_cast<const char *>(target.defaultImage.data()), target.imageSize);
    const QList<Setting> places = DescribeImage(target, target.defaultImage.data());
    const QString otherBytes = QString::fromUtf8(settingwords::OtherBytes);

    QList<SettingInput> inputs;
    QList<qsizetype> inputOf;  // report index of each input
    for (qsizetype i = 0; i < from.size(); ++i) {
        const Setting &setting = from[i];
        // These are counted but get no report line, so their number appears only in the summary.
        if (setting.place == otherBytes) {
            ++result.report.otherBytes;
            continue;
        }
        // The target value stays empty here and is filled in after the write; a dropped setting
        // keeps it empty.
        CarriedSetting carried{CarryOutcome::Carried, setting, {}, setting.value == factory[i].value, {}};
        if (!Find(places, setting)) {
            carried.outcome = CarryOutcome::Dropped;
            carried.reason = NoPlaceReason(target, false);
            result.report.settings << carried;
            continue;
        }
        SettingInput input{setting.place, setting.name, setting.value, {}, {}};
        // Each value is tested alone against the factory image, so a refusal here is about the
        // value itself and not about its neighbours.
        if (!Takes(target, targetFactory, input)) {
            const QStringList choices = SettingValues(target, target.defaultImage.data(), setting.place, setting.name);
            const std::optional<QString> nearest = NearestChoice(setting.value, choices);
            // With no usable choice the target's own factory value is written. Find cannot return
            // null here, since settings without a place were skipped above.
            input.value = nearest ? *nearest : Find(places, setting)->value;
            carried.reason = nearest ? QStringLiteral("у %1 нет значения «%2», взято ближайшее").arg(target.Id(), setting.value)
                                     : QStringLiteral("у %1 нет значения «%2», оставлено заводское").arg(target.Id(), setting.value);
        }
        // Must run before the report line is appended: the current size is the index that line is
        // about to get.
        inputOf << result.report.settings.size();
        inputs << input;
        result.report.settings << carried;
    }

    // Each input alone is taken; together they are too unless one depends on
    // another's bits, and then the refused one is dropped and the rest written.
    result.image = targetFactory;
    // Taken after the assignment because data() detaches result.image from targetFactory. The
    // pointer is used until the values are read back, so the array must not be resized or replaced
    // in between.
    quint8 *out = reinterpret_cast<quint8 *>(result.image.data());
    // A refused write leaves the image untouched, so each retry starts from the factory bytes
    // again. Every pass removes one input, which guarantees that the loop ends.
    while (const std::optional<SettingRefusal> refusal = WriteSettings(target, out, inputs)) {
        CarriedSetting &refused = result.report.settings[inputOf[refusal->index]];
        refused.outcome = CarryOutcome::Dropped;
        refused.reason = refusal->problem;
        // Both lists lose the same position; otherwise later refusals and the read-back would land
        // on the wrong report lines.
        inputs.removeAt(refusal->index);
        inputOf.removeAt(refusal->index);
    }

    // The values as the target now shows them: what show of the result prints.
    const QList<Setting> written = DescribeImage(target, out);
    for (qsizetype index : inputOf) {
        CarriedSetting &carried = result.report.settings[index];
        carried.value = Find(written, carried.from)->value;
        if (carried.value != carried.from.value) {
            carried.outcome = CarryOutcome::Changed;
            // A reason given when a substitute was chosen is kept; the general one covers values
            // that were accepted but read back as different text.
            if (carried.reason.isEmpty())
                carried.reason = QStringLiteral("так это значение показывает %1").arg(target.Id());
        }
    }
}

/// The card's fields, and the names of the zones the target has.
void CarryCard(const DeviceModel &source, const ObjectCard &card, const DeviceModel &target, CarriedConfiguration &result)
{
    // An empty card is enough here, because only the places and names are looked up in this list.
    const QList<Setting> places = DescribeCard(target, {});
    QList<SettingInput> inputs;
    for (const Setting &line : DescribeCard(source, card)) {
        CarriedSetting carried{CarryOutcome::Carried, line, line.value, line.value.isEmpty(), {}};
        if (Find(places, line))
            inputs << SettingInput{line.place, line.name, line.value, {}, {}};
        else {
            carried.outcome = CarryOutcome::Dropped;
            carried.value.clear();
            carried.reason = NoPlaceReason(target, true);
        }
        result.report.settings << carried;
    }
    // The lines come from a sound card of the same limits, so none is refused.
    WriteCardSettings(target, result.card, inputs);
}

// Ranks dropped settings that differed from factory as 0 and everything else as 1. All others
// compare equal, so the order within each group depends on a stable sort.
bool SetDroppedFirst(const CarriedSetting &a, const CarriedSetting &b)
{
    auto rank = [](const CarriedSetting &s) { return s.outcome == CarryOutcome::Dropped && !s.factory ? 0 : 1; };
    return rank(a) < rank(b);
}

} // namespace

qsizetype CarryReport::Count(CarryOutcome outcome) const
{
    return std::count_if(settings.begin(), settings.end(), [&](const CarriedSetting &s) { return s.outcome == outcome; });
}

CarriedConfiguration CarryConfiguration(const DeviceModel &source, const quint8 *image, const ObjectCard &card,
                                        const DeviceModel &target)
{
    CarriedConfiguration result;
    result.report.source = &source;
    result.report.target = &target;
    // Models are compared by address, and the report keeps these addresses, so both models must
    // outlive the result.
    if (&source == &target) {
        // A copy: every byte, the card whole.
        result.image = QByteArray(reinterpret_cast<const char *>(image), source.imageSize);
        result.card = card;
        const QList<Setting> factory = DescribeImage(source, source.defaultImage.data());
        // Bytes that no setting uses are listed here as ordinary carried lines, so otherBytes
        // stays 0 for a copy.
        const QList<Setting> from = DescribeImage(source, image);
        for (qsizetype i = 0; i < from.size(); ++i)
            result.report.settings << CarriedSetting{CarryOutcome::Carried, from[i], from[i].value,
                                                     from[i].value == factory[i].value, {}};
        for (const Setting &line : DescribeCard(source, card))
            result.report.settings << CarriedSetting{CarryOutcome::Carried, line, line.value, line.value.isEmpty(), {}};
        return result;
    }
    CarryImage(source, image, target, result);
    CarryCard(source, card, target, result);
    return result;
}

QString CarryOutcomeWord(CarryOutcome outcome)
{
    switch (outcome) {
    case CarryOutcome::Carried:
        return QStringLiteral("carried");
    case CarryOutcome::Changed:
        return QStringLiteral("changed");
    case CarryOutcome::Dropped:
        return QStringLiteral("dropped");
    }
    return {};
}

QString CarryLine(const CarriedSetting &setting)
{
    // The three-argument arg() substitutes in one pass, so a "%1" inside a place or name is not
    // replaced by a later argument.
    const QString head = QStringLiteral("%1: %2: %3: ").arg(CarryOutcomeWord(setting.outcome), setting.from.place, setting.from.name);
    switch (setting.outcome) {
    case CarryOutcome::Carried:
        return head + setting.value;
    case CarryOutcome::Changed:
        return head + QStringLiteral("%1 → %2 (%3)").arg(setting.from.value, setting.value, setting.reason);
    case CarryOutcome::Dropped:
        return head + QStringLiteral("%1 (%2)").arg(setting.from.value, setting.reason);
    }
    return head;
}

QStringList CarryReportLines(const CarryReport &report, bool full)
{
    // Dereferences both models, so a default-constructed report, whose pointers are null, must not
    // be passed.
    QStringList lines{QStringLiteral("%1 → %2").arg(report.source->Id(), report.target->Id())};
    if (report.SameModel())
        lines << QStringLiteral("Модель та же: настройки скопированы, ничего не изменилось");
    QList<CarriedSetting> shown;
    for (const CarriedSetting &setting : report.settings) {
        // Without full, a setting at its factory value is shown only if it changed; one that was
        // carried or dropped is hidden.
        if (full || setting.outcome == CarryOutcome::Changed || !setting.factory)
            shown << setting;
    }
    std::stable_sort(shown.begin(), shown.end(), SetDroppedFirst);
    for (const CarriedSetting &setting : shown)
        lines << CarryLine(setting);
    if (report.otherBytes > 0)
        lines << QStringLiteral("%1: %2 не переносятся между моделями (у них разный смысл)")
                     .arg(QString::fromUtf8(settingwords::OtherBytes))
                     .arg(report.otherBytes);
    // Counts over the whole report, not just the shown lines. "dropped 5 (2 of them set)" means
    // that 3 more were dropped at their factory value, and those 3 have no line unless full is
    // given.
    const qsizetype setDropped = std::count_if(report.settings.begin(), report.settings.end(), [](const CarriedSetting &s) {
        return s.outcome == CarryOutcome::Dropped && !s.factory;
    });
    lines << QStringLiteral("carried %1, changed %2, dropped %3 (%4 of them set)")
                 .arg(report.Count(CarryOutcome::Carried))
                 .arg(report.Count(CarryOutcome::Changed))
                 .arg(report.Count(CarryOutcome::Dropped))
                 .arg(setDropped);
    return lines;
}

} // namespace kv717
