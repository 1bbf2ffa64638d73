#pragma once

#include <QString>

namespace kv717 {

/// Names of the per-user settings.
inline constexpr char SettingPortName[] = "comportname";
inline constexpr char SettingDeviceType[] = "devicetype";
inline constexpr char SettingFilePath[] = "filepath";

/// The stored value of a setting. A missing or empty value is replaced by
/// fallback, which is stored. When the store cannot be read, fallback is returned.
QString ReadSetting(const QString &name, const QString &fallback);

/// Stores value under name; a value already stored is not written again. Returns false
/// when the store cannot be written.
bool WriteSetting(const QString &name, const QString &value);

} // namespace kv717
