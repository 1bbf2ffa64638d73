/*
 * Keeps the application title as a dynamic property on the running QCoreApplication, and composes
 * window captions by reading that property afresh on each call.
 */
#include "app/shell/AppTitle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QVariant>

namespace kv717app {
namespace {

// Kept apart from the display name: Qt would append that to every window caption.
constexpr char TitleProperty[] = "kv717ApplicationTitle";

} // namespace

QString ApplicationTitle()
{
    // Empty before the application object exists or before a title has been set.
    return QCoreApplication::instance() ? QCoreApplication::instance()->property(TitleProperty).toString()
                                        : QString();
}

void SetApplicationTitle(const QString &title)
{
    // Without an application object there is nowhere to keep the title, so it is dropped.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->setProperty(TitleProperty, title);
}

QString WindowCaption(const ShownSettings &shown, bool unsaved)
{
    QString caption = ApplicationTitle();
    // Order decides: a file name hides the other origins; with none set and nothing unsaved, the
    // title stands alone.
    if (!shown.fileName.isEmpty())
        caption += QStringLiteral(" : ") + QDir::toNativeSeparators(shown.fileName);
    else if (!shown.journalCopy.isEmpty())
        caption += QStringLiteral(" : %1 (копия из журнала)").arg(QFileInfo(shown.journalCopy).fileName());
    else if (!shown.deviceRead.isEmpty())
        caption += QStringLiteral(" : %1 (прочитано из прибора)").arg(shown.deviceRead);
    else if (unsaved)
        caption += QStringLiteral(" : без имени");
    // Applies to named origins too: unsaved with no origin gives "Prog KV717 : без имени*".
    if (unsaved)
        caption += QLatin1Char('*');
    return caption;
}

} // namespace kv717app
