/*
 * Turns an object card into a flat list of place, name and value settings and writes such settings
 * back, with escaping applied on the way out and undone on the way in. DescribeCard fixes the
 * order of the list, and CompareCards relies on that order to pair two cards line by line. Writing
 * goes through WriteCardSettings, which tries the inputs on a copy and replaces the caller's card
 * only once each of them is accepted.
 */
#include "model/CardSettings.h"

#include "model/DeviceCatalogue.h"
#include "model/Zones.h"

#include <QStringList>

namespace kv717 {
namespace {

// Card values live outside the image, so the last member stays empty: there are no bytes to
// report.
Setting CardSetting(const QString &place, const QString &name, const QString &value)
{
    return {place, name, EscapeCardValue(value), {}};
}

QStringList FieldLabels()
{
    QStringList labels;
    for (CardField field : CardFields)
        labels << CardFieldLabel(field);
    return labels;
}

std::optional<CardField> FieldLabelled(const QString &label)
{
    for (CardField field : CardFields) {
        if (CardFieldLabel(field) == label)
            return field;
    }
    return std::nullopt;
}

std::optional<int> ZoneAt(const DeviceModel &model, const QString &place)
{
    for (const Zone &zone : ZonesOf(model)) {
        if (zone.place == place)
            return zone.number;
    }
    return std::nullopt;
}

/// Writes one setting into the card, or says why not (index left to the caller).
std::optional<SettingRefusal> WriteCardSetting(const DeviceModel &model, ObjectCard &card, const SettingInput &input)
{
    // Index 0 is a placeholder that WriteCardSettings overwrites. The unknown flag marks a field
    // or zone that does not exist, as opposed to a bad value.
    const auto refused = [](const QString &problem, bool unknown = false) { return SettingRefusal{0, problem, unknown}; };
    if (!input.offsets.isEmpty() || !input.raw.isEmpty())
        return refused(QStringLiteral("the object card has no bytes: give its value alone"));
    const std::optional<QString> value = UnescapeCardValue(input.value);
    if (!value)
        return refused(QStringLiteral("a '\\' in a value stands before '\\' or 'n' only (\"\\\\\" is a '\\', \"\\n\" a line break)"));
    if (input.place == CardPlace()) {
        const std::optional<CardField> field = FieldLabelled(input.name);
        if (!field)
            return refused(QStringLiteral("the object card has no \"%1\"; its fields are: %2")
                               .arg(input.name, FieldLabels().join(QStringLiteral(", "))),
                           true);
        if (const std::optional<QString> problem = CardFieldProblem(*field, *value))
            return refused(QStringLiteral("the value %1").arg(*problem));
        card.SetField(*field, *value);
        return std::nullopt;
    }
    // Any place other than the card's own is taken as a zone. The setting's name is not looked at
    // on this path, so inputs are expected to be ones IsCardSetting accepts.
    const std::optional<int> zone = ZoneAt(model, input.place);
    if (!zone)
        return refused(QStringLiteral("%1 has no zone \"%2\"").arg(model.Id(), input.place), true);
    if (const std::optional<QString> problem = ZoneNameProblem(*value))
        return refused(QStringLiteral("the name %1").arg(*problem));
    card.SetZoneName(*zone, *value);
    return std::nullopt;
}

} // namespace

QList<Setting> DescribeCard(const DeviceModel &model, const ObjectCard &card)
{
    QList<Setting> settings;
    for (CardField field : CardFields)
        settings << CardSetting(CardPlace(), CardFieldLabel(field), card.Field(field));
    for (const Zone &zone : ZonesOf(model))
        settings << CardSetting(zone.place, ZoneNameSetting(), card.ZoneName(zone.number));
    return settings;
}

int ZoneNamesBeyond(const DeviceModel &model, const ObjectCard &card)
{
    // Starts from all stored names and takes one off for each model zone that has one: 5 names, 3
    // of them on the model's zones, leave 2.
    int beyond = int(card.zoneNames.size());
    for (const Zone &zone : ZonesOf(model))
        beyond -= card.zoneNames.contains(zone.number) ? 1 : 0;
    return beyond;
}

bool IsCardSetting(const QString &place, const QString &name)
{
    return place == CardPlace() || name == ZoneNameSetting();
}

std::optional<SettingRefusal> WriteCardSettings(const DeviceModel &model, ObjectCard &card,
                                                const QList<SettingInput> &inputs)
{
    // Work on a copy: if the third input is refused, the first two must not remain in the caller's
    // card.
    ObjectCard written = card;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        if (std::optional<SettingRefusal> refusal = WriteCardSetting(model, written, inputs[i])) {
            refusal->index = i;
            return refusal;
        }
    }
    card = written;
    return std::nullopt;
}

QList<SettingDifference> CompareCards(const DeviceModel &model, const ObjectCard &first, const ObjectCard &second)
{
    const QList<Setting> a = DescribeCard(model, first);
    const QList<Setting> b = DescribeCard(model, second);
    QList<SettingDifference> differences;
    // Both lists come from the same model, so they have equal length and index i means the same
    // field or zone in both.
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].value != b[i].value)
            differences << SettingDifference{a[i], b[i]};
    }
    return differences;
}

ImageComparison CompareStates(const ProgramState &first, const ProgramState &second)
{
    ImageComparison comparison =
        CompareImages(*first.Model(), first.ConfigImage(), *second.Model(), second.ConfigImage());
    // Zones are matched by position under one model, so cards of different models are not
    // compared.
    if (comparison.SameModel())
        comparison.differences += CompareCards(*first.Model(), first.Card, second.Card);
    return comparison;
}

} // namespace kv717
