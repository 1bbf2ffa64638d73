#pragma once

#include <QString>

namespace kv717app {

/// Title the program starts with, before the window exists.
inline constexpr char StartTitle[] = "Prog KV717";

/// The application title, from which the window caption is built.
QString ApplicationTitle();

/// Replaces the application title.
void SetApplicationTitle(const QString &title);

/// The window caption: the application title, then " : " and the file shown, or the name
/// of a journal entry shown as an unnamed copy with a note saying so; "*" at the end while
/// the image holds unsaved edits. fileName wins when both are given.
QString WindowCaption(const QString &fileName, const QString &journalCopy, bool unsaved);

} // namespace kv717app
