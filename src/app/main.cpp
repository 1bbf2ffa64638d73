#include "app/AppTitle.h"
#include "app/Form1.h"
#include "app/QuitSignals.h"
#include "app/ToolkitTranslation.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    kv717app::InstallToolkitTranslation(&app);
    kv717app::SetApplicationTitle(QString::fromLatin1(kv717app::StartTitle));
    TForm1 Form1;
    Form1.SetCommandLineArguments(QCoreApplication::arguments().mid(1));
    kv717app::CloseOnQuitSignals(&Form1);
    Form1.show();
    return app.exec();
}
