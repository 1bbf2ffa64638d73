#include "cli/SettingsOutput.h"

#include "model/DeviceCatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kv717::cli {

QString SettingsText(const ProgramState &state)
{
    const DeviceModel &model = *state.Model();
    QString text = model.Id() + QLatin1Char('\n');
    for (const Setting &setting : DescribeImage(model, state.ConfigImage()))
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
            raw << state.Image(offset);
        }
        settings << QJsonObject{{QStringLiteral("place"), setting.place},
                                {QStringLiteral("name"), setting.name},
                                {QStringLiteral("value"), setting.value},
                                {QStringLiteral("offsets"), offsets},
                                {QStringLiteral("raw"), raw}};
    }
    return QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Indented));
}

QString DifferencesText(const ImageComparison &comparison)
{
    if (comparison.Equal())
        return {};
    return ComparisonLines(comparison).join(QLatin1Char('\n')) + QLatin1Char('\n');
}

ImageComparison CompareStates(const ProgramState &first, const ProgramState &second)
{
    return CompareImages(*first.Model(), first.ConfigImage(), *second.Model(), second.ConfigImage());
}

} // namespace kv717::cli
