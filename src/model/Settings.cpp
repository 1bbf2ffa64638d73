#include "model/Settings.h"

#include <QSettings>

namespace kv717 {
namespace {

// On Windows the store is HKEY_CURRENT_USER\Software\Merovata\ProgKV717; elsewhere
// Qt's per-user settings file of the same organisation and application.
constexpr char Organisation[] = "Merovata";
constexpr char Application[] = "ProgKV717";

} // namespace

QString ReadSetting(const QString &name, const QString &fallback)
{
    QSettings store(QString::fromLatin1(Organisation), QString::fromLatin1(Application));
    if (store.status() != QSettings::NoError)
        return fallback;
    const QString value = store.value(name).toString();
    if (!value.isEmpty())
        return value;
    store.setValue(name, fallback);
    store.sync();
    return fallback;
}

QString StoredSetting(const QString &name)
{
    return QSettings(QString::fromLatin1(Organisation), QString::fromLatin1(Application)).value(name).toString();
}

bool WriteSetting(const QString &name, const QString &value)
{
    QSettings store(QString::fromLatin1(Organisation), QString::fromLatin1(Application));
    // The model step stores its model at every start; the same value again would only
    // rewrite the store.
    if (store.contains(name) && store.value(name).toString() == value)
        return store.status() == QSettings::NoError;
    store.setValue(name, value);
    store.sync();
    return store.status() == QSettings::NoError;
}

} // namespace kv717
