#pragma once

class QCoreApplication;
class QTranslator;

namespace kv717app {

/// Gives the toolkit's own texts (file dialog, message box buttons) in Russian, like the
/// rest of the window, and makes Russian the default locale (dates, file type names),
/// whatever the system's locale. Returns the translator installed, owned by app, or nullptr when the
/// system has no Russian toolkit texts; the program then carries on with the built-in ones.
QTranslator *InstallToolkitTranslation(QCoreApplication *app);

} // namespace kv717app
