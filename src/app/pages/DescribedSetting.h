#pragma once

// A setting of the image as the describer names it, read and written through the
// describer's row: the pages keep no byte offsets of their own.

#include "model/ProgramState.h"

#include <QString>

namespace kv717app {

class DescribedSetting {
public:
    /// The setting named by its place and name, in the describer's words (UTF-8).
    DescribedSetting(const char *place, const char *name);
    DescribedSetting(const char *place, const QString &name);

    /// Its value as the describer shows it in a model's image; empty when the model has no
    /// such setting.
    QString Value(const kv717::DeviceModel &model, const quint8 *image) const;
    QString Value(const kv717::ProgramState &state) const;

    /// The number its value starts with ("5", "20 (вне 1-15)"); 0 without one.
    int Number(const kv717::DeviceModel &model, const quint8 *image) const;
    int Number(const kv717::ProgramState &state) const;

    /// Writes a value as the describer shows it, changing only the setting's own bits;
    /// false, with nothing changed, when the model has no such setting or not that value.
    bool Set(kv717::ProgramState &state, const QString &value) const;

private:
    QString m_place;
    QString m_name;
};

} // namespace kv717app
