/*
 * Writes one configuration file into a device: the arguments give the file and the port, the file
 * is loaded into a ProgramState, and RunSession does the exchange. The file is opened first, so
 * one that cannot be opened ends the command before the port is touched.
 */
#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/DeviceExchange.h"

namespace kv717::cli {

int RunWrite(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the settings of the configuration file FILE into the device on PORT\n"
                       "and checks them against the device's echo. FILE is never changed.\n"
                       "The device is read first and what it held is kept in the journal as \"replaced\";\n"
                       "a device of another model than FILE's is not written (exit code 5)."));
    QString fileName;
    DeviceArguments device;
    if (const auto stop = ParseDeviceFileCommand(parser, arguments, fileName, device))
        return *stop;

    ProgramState state;
    if (!OpenConfigFile(fileName, state))
        return ExitFailure;
    // RunSession has already printed the messages, so only the outcome is left to turn into an
    // exit code.
    return ExitCodeOf(RunSession(state, device, SessionKind::Write, QString::fromLatin1(FileModelSwitchNote)).outcome);
}

} // namespace kv717::cli
