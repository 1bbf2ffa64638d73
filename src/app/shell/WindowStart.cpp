#include "app/shell/WindowStart.h"

#include "app/desktop/ToolkitTranslation.h"
#include "app/shell/AppTitle.h"
#include "app/shell/Form1.h"
#include "app/widgets/ProgramIcon.h"
#include "platform/QuitSignals.h"

#include <QApplication>
#include <QSessionManager>

namespace kv717app {

std::unique_ptr<TForm1> StartWindow(QApplication &app, const QStringList &files)
{
    InstallToolkitTranslation(&app);
    QApplication::setWindowIcon(ProgramIcon());
    SetApplicationTitle(QString::fromLatin1(StartTitle));
    auto window = std::make_unique<TForm1>();
    TForm1 *form = window.get();
    form->SetCommandLineArguments(files);
    form->KeepSiteIndex();
    form->KeepTeamSynced();
    // The system ending the program closes the window the normal way, without questions,
    // and ends the event loop even where a dialog runs one of its own.
    auto *quit = new kv717::QuitSignals(form);
    QObject::connect(quit, &kv717::QuitSignals::received, form, [form] {
        form->CloseWithoutQuestions();
        QCoreApplication::exit(0);
    });
    // Windows ends a session (log-off, shut-down) through the session manager, not a signal.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, form,
                     [form](QSessionManager &) { form->CloseWithoutQuestions(); });
    return window;
}

} // namespace kv717app
