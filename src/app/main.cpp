#include "app/desktop/ToolkitTranslation.h"
#include "app/desktop/WindowArguments.h"
#include "app/shell/AppTitle.h"
#include "app/shell/Form1.h"
#include "app/widgets/ProgramIcon.h"
#include "platform/QuitSignals.h"

#include <QApplication>
#include <QSessionManager>

#include <cstdio>

namespace {

void Print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList files;
    {
        // --help and --version answer where no display is (a terminal over ssh, the
        // build writing the manual pages), so they are settled before the window's toolkit starts.
        QCoreApplication probe(argc, argv);
        QCoreApplication::setApplicationVersion(QStringLiteral(PROGKV717_VERSION));
        const kv717app::WindowArguments arguments = kv717app::ParseWindowArguments(QCoreApplication::arguments());
        if (arguments.exitCode) {
            Print(stdout, arguments.out);
            Print(stderr, arguments.err);
            return *arguments.exitCode;
        }
        files = arguments.files;
    }
    QApplication app(argc, argv);
    kv717app::InstallToolkitTranslation(&app);
    QApplication::setWindowIcon(kv717app::ProgramIcon());
    kv717app::SetApplicationTitle(QString::fromLatin1(kv717app::StartTitle));
    TForm1 Form1;
    Form1.SetCommandLineArguments(files);
    Form1.KeepSiteIndex();
    // The system ending the program closes the window the normal way, without questions,
    // and ends the event loop even where a dialog runs one of its own.
    auto *quit = new kv717::QuitSignals(&Form1);
    QObject::connect(quit, &kv717::QuitSignals::received, &Form1, [&Form1] {
        Form1.CloseWithoutQuestions();
        QCoreApplication::exit(0);
    });
    // Windows ends a session (log-off, shut-down) through the session manager, not a signal.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &Form1,
                     [&Form1](QSessionManager &) { Form1.CloseWithoutQuestions(); });
    Form1.show();
    return app.exec();
}
