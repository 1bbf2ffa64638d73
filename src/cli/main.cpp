#include "cli/Command.h"
#include "cli/NativeNames.h"
#include "cli/PagePlatform.h"

#include "library/IndexUpkeep.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstring>
#include <memory>

namespace {

using namespace kv717::cli;

QString Usage()
{
    QString text = QStringLiteral("Usage: progkv717-cli COMMAND [ARGUMENTS]\n\n"
                                  "Configures KV-717 alarm devices and their configuration files.\n\n"
                                  "Commands:\n");
    for (const Command &command : Commands())
        text += QStringLiteral("  %1  %2\n").arg(QString::fromLatin1(command.name), -8).arg(QString::fromUtf8(command.summary));
    text += QStringLiteral("\nprogkv717-cli COMMAND --help describes a command.\n");
    return text;
}

QtMessageHandler shownMessages = nullptr;

/// Passes on only what stops the toolkit from working.
void SeriousOnly(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if ((type == QtCriticalMsg || type == QtFatalMsg) && shownMessages)
        shownMessages(type, context, message);
}

/// A command that lays out pages needs the toolkit's fonts, so a GUI application,
/// on a platform that needs no display. Its start-up warns
/// about the session it finds (no runtime folder under cron or su), which is
/// nothing to the command's user, so those warnings are not shown.
std::unique_ptr<QCoreApplication> MakeApplication(int &argc, char *argv[])
{
    for (const Command &command : Commands()) {
        if (command.laysOutPages && argc > 1 && std::strcmp(argv[1], command.name) == 0) {
            qputenv("QT_QPA_PLATFORM", PagePlatform());
            shownMessages = qInstallMessageHandler(SeriousOnly);
            auto application = std::make_unique<QGuiApplication>(argc, argv);
            qInstallMessageHandler(shownMessages);
            return application;
        }
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace

int main(int argc, char *argv[])
{
    const std::unique_ptr<QCoreApplication> app = MakeApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("progkv717-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROGKV717_VERSION));

    // The system's own bytes: the toolkit's decoding would lose a name that is not UTF-8.
    const QStringList arguments = ArgumentsOf(argc, argv);
    const QString word = arguments.value(1);
    if (word == QLatin1String("--help") || word == QLatin1String("-h") || word == QLatin1String("help")) {
        Out(Usage());
        return ExitSuccess;
    }
    if (word == QLatin1String("--version")) {
        Out(QStringLiteral("progkv717-cli %1\n").arg(QCoreApplication::applicationVersion()));
        return ExitSuccess;
    }
    // The site library learns of every configuration recorded or saved; a library
    // that cannot is said once and stops nothing.
    kv717::KeepSiteIndexUpdated([](const QString &problem) {
        Err(QStringLiteral("Site library not updated: %1\n").arg(problem));
    });
    for (const Command &command : Commands()) {
        if (word == QLatin1String(command.name))
            return command.run(arguments);
    }
    Err(QStringLiteral("progkv717-cli: %1\nTry 'progkv717-cli --help'.\n")
            .arg(word.isEmpty() ? QStringLiteral("no command given.") : QStringLiteral("unknown command: %1").arg(word)));
    return ExitUsage;
}
