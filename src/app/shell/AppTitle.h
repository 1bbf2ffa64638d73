#pragma once

#include <QString>

namespace kv717app {

/// Title the program starts with, before the window exists.
inline constexpr char StartTitle[] = "Prog KV717";

/// The application title, from which the window caption is built.
QString ApplicationTitle();

/// Replaces the application title.
void SetApplicationTitle(const QString &title);

/// Where the settings the window shows come from; the first one set is named.
struct ShownSettings {
    QString fileName;     ///< the file opened or saved
    QString journalCopy;  ///< a journal entry shown as an unnamed copy
    QString deviceRead;   ///< the device a Read brought them from: model and port
};

/// The window caption: the application title, then " : " and where the settings come
/// from (with a note for a journal copy and a device read), or "без имени" for unsaved
/// settings of no origin; "*" at the end while the image holds unsaved edits, so that
/// the mark never follows the version in the title.
QString WindowCaption(const ShownSettings &shown, bool unsaved);

} // namespace kv717app
