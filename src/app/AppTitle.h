#pragma once

#include <QString>

namespace kv717app {

/// Title the program starts with, before the window exists.
inline constexpr char StartTitle[] = "Prog KV717";

/// The application title, from which the window caption is built.
QString ApplicationTitle();

/// Replaces the application title.
void SetApplicationTitle(const QString &title);

} // namespace kv717app
