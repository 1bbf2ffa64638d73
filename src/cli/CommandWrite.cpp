#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/DeviceExchange.h"

namespace kv717::cli {

int RunWrite(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the settings of the configuration file FILE into the device on PORT\n"
                       "and checks them against the device's echo. FILE is never changed."));
    QString fileName;
    DeviceArguments device;
    if (const auto stop = ParseDeviceFileCommand(parser, arguments, fileName, device))
        return *stop;

    ProgramState state;
    if (!OpenConfigFile(fileName, state))
        return ExitFailure;
    const ExchangeOutcome outcome = RunExchange(
        state, device, true, QString::fromLatin1(FileModelSwitchNote));
    return ExitCodeOf(outcome);
}

} // namespace kv717::cli
