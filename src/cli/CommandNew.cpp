#include "cli/Command.h"
#include "cli/Commands.h"

#include "files/ConfigFile.h"
#include "model/DeviceCatalogue.h"

namespace kv717::cli {

int RunNew(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a configuration file holding MODEL's factory settings."));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The configuration file to write."), QStringLiteral("FILE"));
    parser.addOption(output);
    const QString ids = CatalogueIds().join(QStringLiteral(", "));
    QStringList values;
    if (const auto stop = ParseCommand(parser, arguments, {{QStringLiteral("MODEL"), ids}}, values))
        return *stop;

    if (!parser.isSet(output)) {
        Err(QStringLiteral("new needs -o FILE.\n") + parser.helpText());
        return ExitUsage;
    }
    ProgramState state;
    if (!LoadDefaultImage(state, values[0])) {
        Err(QStringLiteral("Unknown model: %1\nModels: %2\n").arg(values[0], ids));
        return ExitUsage;
    }
    if (const auto reason = WriteConfigFile(parser.value(output), state)) {
        Err(QStringLiteral("%1: %2\n").arg(parser.value(output), *reason));
        return ExitFailure;
    }
    return ExitSuccess;
}

} // namespace kv717::cli
