#include "cli/Command.h"
#include "cli/Commands.h"

#include "documents/ConfigFile.h"
#include "model/DeviceCatalogue.h"

namespace kv717::cli {

int RunNew(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a configuration file holding MODEL's factory settings."));
    const QCommandLineOption output = OutputOption(QStringLiteral("The configuration file to write;"));
    parser.addOption(output);
    const QCommandLineOption force = ForceOption();
    parser.addOption(force);
    const QString ids = CatalogueIds().join(QStringLiteral(", "));
    QStringList values;
    if (const auto stop = ParseCommand(parser, arguments, {{QStringLiteral("MODEL"), ids}}, values))
        return *stop;

    QString outputName;
    if (const auto stop = TakeOutput(parser, output, true, outputName))
        return *stop;
    const std::optional<QString> id = ModelIdOf(values[0]);
    ProgramState state;
    if (!id || !LoadDefaultImage(state, *id))
        return UsageError(parser, QStringLiteral("Unknown model: %1\nModels: %2").arg(values[0], ids));
    return WriteOutput(outputName, ConfigFileBytes(state), {.configuration = true, .force = parser.isSet(force)});
}

} // namespace kv717::cli
