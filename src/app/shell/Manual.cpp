/*
 * Finds the HTML manual in places relative to the program's folder and hands it to the desktop to
 * open. The list of places serves both the search and the message shown when none of them exists,
 * so the user sees exactly where it looked. If the desktop cannot open the file, a callback shows
 * the reason together with the path.
 */
#include "app/shell/Manual.h"

#include "app/desktop/DesktopOpen.h"
#include "app/dialogs/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>

namespace kv717app {
namespace {

/// Relative to the program's folder: installed (bin/ beside share/), and in a build
/// (src/app/ or tests/app/ two levels below docs/).
constexpr const char *Places[] = {"../share/doc/progkv717/manual.html", "../../docs/manual.html"};

const QString Caption = QStringLiteral("Руководство");

} // namespace

// Cleaning resolves the ".." steps as text: a program in /usr/bin gives
// /usr/share/doc/progkv717/manual.html.
QStringList ManualPlaces()
{
    const QDir program(QCoreApplication::applicationDirPath());
    QStringList places;
    for (const char *place : Places)
        places << QDir::cleanPath(program.filePath(QString::fromLatin1(place)));
    return places;
}

void OpenManual(QWidget *parent)
{
    const QStringList places = ManualPlaces();
    // The first existing file wins, so the order of Places puts an installed manual before a
    // build's.
    const auto found = std::find_if(places.cbegin(), places.cend(), [](const QString &place) { return QFileInfo::exists(place); });
    if (found == places.cend()) {
        QStringList shown;
        for (const QString &place : places)
            shown << QDir::toNativeSeparators(place);
        ShowMessage(parent, {QStringLiteral("Руководство не найдено."), Caption, kv717::MessageIcon::Warning,
                             QStringLiteral("Искали здесь:\n%1\nУстановите пакет progkv717 заново, "
                                            "или прочитайте руководство в docs/manual.md исходных текстов.")
                                 .arg(shown.join(QLatin1Char('\n')))});
        return;
    }
    // Copied out of the local list, so the callback below owns its path however late it runs.
    const QString manual = *found;
    OpenWithDesktop(manual, parent, [parent, manual](const QString &reason) {
        ShowMessage(parent, {QStringLiteral("Руководство не удалось показать."), Caption, kv717::MessageIcon::Warning,
                             QStringLiteral("%1.\nРуководство лежит в файле\n%2\nОткройте его в любом браузере.")
                                 .arg(reason, QDir::toNativeSeparators(manual))});
    });
}

} // namespace kv717app
