/*
 * Finds a setting by its place and name on each call and keeps no image or model itself. Reading
 * and writing go through SettingValue() and WriteSettings(), and the ProgramState overloads also
 * cope with a state that has no model.
 */
#include "app/pages/DescribedSetting.h"

#include "model/DeviceCatalogue.h"
#include "model/ImageSettings.h"

namespace kv717app {

DescribedSetting::DescribedSetting(const char *place, const char *name)
    : DescribedSetting(place, QString::fromUtf8(name))
{
}

DescribedSetting::DescribedSetting(const char *place, const QString &name) : m_place(QString::fromUtf8(place)), m_name(name)
{
}

QString DescribedSetting::Value(const kv717::DeviceModel &model, const quint8 *image) const
{
    return kv717::SettingValue(model, image, m_place, m_name).value_or(QString());
}

QString DescribedSetting::Value(const kv717::ProgramState &state) const
{
    const kv717::DeviceModel *model = state.Model();
    return model ? Value(*model, state.ConfigImage()) : QString();
}

int DescribedSetting::Number(const kv717::DeviceModel &model, const quint8 *image) const
{
    // Takes the text before the first space: "20 (вне 1-15)" gives 20. Text that isn't a number
    // gives 0, just like a real zero.
    return Value(model, image).section(QLatin1Char(' '), 0, 0).toInt();
}

int DescribedSetting::Number(const kv717::ProgramState &state) const
{
    return Value(state).section(QLatin1Char(' '), 0, 0).toInt();
}

bool DescribedSetting::Set(kv717::ProgramState &state, const QString &value) const
{
    const kv717::DeviceModel *model = state.Model();
    // WriteSettings() returns something only on failure, hence the negation.
    return model && !kv717::WriteSettings(*model, state.ConfigImage(), {{m_place, m_name, value, {}, {}}});
}

} // namespace kv717app
