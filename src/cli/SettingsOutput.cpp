/*
 * Formats a state's settings as text or JSON, and a comparison of two images as lines. The
 * settings come from the describer's list for the configuration image, followed by the card's
 * lines, so both formats give them in the same order.
 */
#include "cli/SettingsOutput.h"

#include "model/CardSettings.h"
#include "model/DeviceCatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kv717::cli {

namespace {

/// The card's lines; none for a file without a card, so its text stays as it always was.
QList<Setting> CardSettingsOf(const ProgramState &state)
{
    return state.Card.IsEmpty() ? QList<Setting>() : DescribeCard(*state.Model(), state.Card);
}

} // namespace

QString SettingsText(const ProgramState &state)
{
    const DeviceModel &model = *state.Model();
    QString text = model.Id() + QLatin1Char('\n');
    for (const Setting &setting : DescribeImage(model, state.ConfigImage()) + CardSettingsOf(state))
        text += SettingLine(setting) + QLatin1Char('\n');
    return text;
}

QString SettingsJson(const ProgramState &state)
{
    const DeviceModel &model = *state.Model();
    QJsonArray settings;
    for (const Setting &setting : DescribeImage(model, state.ConfigImage())) {
        QJsonArray offsets;
        QJsonArray raw;
        for (int offset : setting.offsets) {
            offsets << offset;
            // Filled in step with offsets: raw[i] is the byte at offsets[i].
            raw << state.Image(offset);
        }
        settings << QJsonObject{{QStringLiteral("place"), setting.place},
                                {QStringLiteral("name"), setting.name},
                                {QStringLiteral("value"), setting.value},
                                {QStringLiteral("offsets"), offsets},
                                {QStringLiteral("raw"), raw}};
    }
    // Card entries leave out the "offsets" and "raw" keys altogether instead of giving empty
    // arrays, so a reader of the JSON must expect them to be absent.
    for (const Setting &setting : CardSettingsOf(state)) {
        settings << QJsonObject{{QStringLiteral("place"), setting.place},
                                {QStringLiteral("name"), setting.name},
                                {QStringLiteral("value"), setting.value}};
    }
    // Indented output already ends with a line break, so none is added here.
    return QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Indented));
}

QString DifferencesText(const ImageComparison &comparison)
{
    // Equal images must give truly empty text; the line below would add a newline even to an empty
    // list.
    if (comparison.Equal())
        return {};
    return ComparisonLines(comparison).join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace kv717::cli
