/*
 * Reads a device's settings over a port and saves them as a configuration file. RunRead checks the
 * options and the output name before any exchange, fills a ProgramState with the factory image of
 * the named model, lets the session read into that state, and writes the file from it.
 */
#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/DeviceExchange.h"

#include "documents/ConfigFile.h"
#include "model/DeviceCatalogue.h"

namespace kv717::cli {

int RunRead(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Reads the settings of the device on PORT into the configuration file FILE.\n"
                       "A device that reports another model of the same image size is read as that\n"
                       "model, and FILE names it. FILE is written only after a successful read."));
    // The device options must be in the parser before it parses; TakeDeviceOptions later collects
    // their values.
    AddDeviceOptions(parser);
    const QString ids = CatalogueIds().join(QStringLiteral(", "));
    const QCommandLineOption model(QStringLiteral("model"), QStringLiteral("The device's model: %1.").arg(ids),
                                   QStringLiteral("MODEL"));
    const QCommandLineOption output = OutputOption(QStringLiteral("The configuration file to write;"));
    parser.addOption(model);
    parser.addOption(output);
    const QCommandLineOption force = ForceOption();
    parser.addOption(force);
    QStringList values;
    if (const auto stop = ParseCommand(parser, arguments, {}, values))
        return *stop;

    DeviceArguments device;
    if (const auto stop = TakeDeviceOptions(parser, device))
        return *stop;
    if (!parser.isSet(model))
        return UsageError(parser, QStringLiteral("--model MODEL is needed."));
    QString outputName;
    // Checking the output now means a bad name is refused before the device is contacted.
    if (const auto stop = TakeOutput(parser, output, true, outputName))
        return *stop;
    const std::optional<QString> id = ModelIdOf(parser.value(model));
    ProgramState state;
    // The session needs a state that already has a model and an image. The id is tested first, so
    // it is not dereferenced when the name is unknown.
    if (!id || !LoadDefaultImage(state, *id))
        return UsageError(parser, QStringLiteral("Unknown model: %1\nModels: %2").arg(parser.value(model), ids));

    // In the note, %1 is the model the device reports and %2 the one given. The file takes its
    // model from state after the session, not from --model.
    const SessionResult read = RunSession(state, device, SessionKind::Read,
                                          QStringLiteral("Note: the device is a %1, not a %2; the file names %1."));
    // After a failed read the state is discarded and the output stays as it was.
    if (!read.Ok())
        return ExitCodeOf(read.outcome);
    return WriteOutput(outputName, ConfigFileBytes(state), {.configuration = true, .force = parser.isSet(force)});
}

} // namespace kv717::cli
