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

    if (!parser.isSet(output))
        return UsageError(parser, QStringLiteral("-o FILE is needed."));
    ProgramState state;
    if (!LoadDefaultImage(state, values[0]))
        return UsageError(parser, QStringLiteral("Unknown model: %1\nModels: %2").arg(values[0], ids));
    if (const auto reason = WriteConfigFile(parser.value(output), state)) {
        Err(QStringLiteral("%1: %2\n").arg(parser.value(output), *reason));
        return ExitFailure;
    }
    return ExitSuccess;
}

} // namespace kv717::cli
