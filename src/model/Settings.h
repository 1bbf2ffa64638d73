#pragma once

#include <QString>

namespace kv717 {

/// Names of the per-user settings.
inline constexpr char SettingPortName[] = "comportname";
inline constexpr char SettingDeviceType[] = "devicetype";
inline constexpr char SettingFilePath[] = "filepath";
/// The size the site library's window was last left at, "WIDTHxHEIGHT".
inline constexpr char SettingSitesWindowSize[] = "siteswindowsize";
/// The series dialog's ports as typed or listed (one a line) and its values file.
inline constexpr char SettingSeriesPorts[] = "seriesports";
inline constexpr char SettingSeriesValues[] = "seriesvalues";
/// The team server's connection string, never with a password.
inline constexpr char SettingTeamServer[] = "teamserver";

/// The stored value of a setting. A missing or empty value is replaced by
/// fallback, which is stored. When the store cannot be read, fallback is returned.
QString ReadSetting(const QString &name, const QString &fallback);

/// The stored value of a setting; empty when there is none. Nothing is stored.
QString StoredSetting(const QString &name);

/// Stores value under name; a value already stored is not written again. Returns false
/// when the store cannot be written.
bool WriteSetting(const QString &name, const QString &value);

} // namespace kv717
