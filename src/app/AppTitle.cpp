#include "app/AppTitle.h"

#include <QCoreApplication>
#include <QVariant>

namespace kv717app {
namespace {

// Kept apart from the display name: Qt would append that to every window caption.
constexpr char TitleProperty[] = "kv717ApplicationTitle";

} // namespace

QString ApplicationTitle()
{
    return QCoreApplication::instance() ? QCoreApplication::instance()->property(TitleProperty).toString()
                                        : QString();
}

void SetApplicationTitle(const QString &title)
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->setProperty(TitleProperty, title);
}

} // namespace kv717app
