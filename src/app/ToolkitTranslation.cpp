/*
 * Loads Qt's own Russian texts from its translations folder and installs them in the application.
 * The application owns the translator; null means loading or installing failed.
 */
#include "app/ToolkitTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kv717app {

QTranslator *InstallToolkitTranslation(QCoreApplication *app)
{
    auto *translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        // Otherwise the unused object would live on as the application's child.
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace kv717app
