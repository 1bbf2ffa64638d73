#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/DeviceExchange.h"
#include "cli/SettingsOutput.h"
#include "model/CardSettings.h"

namespace kv717::cli {

int RunVerify(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Reads the settings of the device on PORT (never writes it) and compares them\n"
                       "with the configuration file FILE, whose model is the one asked for: one line\n"
                       "per differing setting, \"place: name: value in FILE → value in the device\".\n"
                       "Exit code 0: equal; 4: they differ; 3: the port cannot be opened;\n"
                       "1: no answer or a refused file."));
    QString fileName;
    DeviceArguments device;
    if (const auto stop = ParseDeviceFileCommand(parser, arguments, fileName, device))
        return *stop;

    ProgramState expected;
    if (!OpenConfigFile(fileName, expected))
        return ExitFailure;
    ProgramState read;
    LoadDefaultImage(read, expected.CurrentDevice);
    // The device holds no card: what it sends is the file's site, and only its bytes are compared.
    read.Card = expected.Card;
    // Read as the model the device reports, as a Read would, so a device of another
    // model is compared as such.
    const SessionResult result = RunSession(read, device, SessionKind::Read, QString::fromLatin1(FileModelSwitchNote));
    if (!result.Ok())
        return result.outcome == SessionOutcome::PortFailed ? ExitPortNotOpened : ExitFailure;
    const ImageComparison comparison = CompareStates(expected, read);
    Out(DifferencesText(comparison));
    return comparison.Equal() ? ExitSuccess : ExitDiffers;
}

} // namespace kv717::cli
