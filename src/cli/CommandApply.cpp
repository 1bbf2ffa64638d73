/*
 * Takes settings from a text, applies them to a configuration and writes the result as a new file.
 * RunApply settles the arguments and the output name first, then loads BASE into a ProgramState,
 * changes that state's image and card in memory, and writes last. A failure at any earlier step
 * returns before the output is touched.
 */
#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/NativeNames.h"

#include "documents/ConfigFile.h"
#include "model/DeviceCatalogue.h"
#include "model/SettingsText.h"


namespace kv717::cli {

int RunApply(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Sets the settings TEXT names in BASE's image and writes the result to OUT.\n"
        "TEXT holds lines as show prints them (\"place: name: value\"), any of them in any\n"
        "order, or show --json's array; a first line naming the model must name BASE's.\n"
        "Values are taken by name or by their code (\"код 131\", a byte's number). Blank\n"
        "lines and lines starting with '#' are comments. A loop's type given without its\n"
        "event brings the type's default event, and without its power reset the reset\n"
        "the type gives (on for \"Пожарный\" only). Object card lines\n"
        "(\"Объект: адрес: ...\", \"<zone place>: название: ...\") set the card of OUT;\n"
        "their value is all that follows \"name: \", with \"\\\\\" for '\\' and \"\\n\" for a\n"
        "line break. Any refused line: exit 1, nothing written."));
    const QCommandLineOption output = OutputOption(QStringLiteral("The configuration file to write;"));
    const QCommandLineOption force = ForceOption();
    parser.addOptions({output, force});
    QStringList values;
    if (const auto stop = ParseCommand(parser, arguments,
                                       {{QStringLiteral("TEXT"), QStringLiteral("The settings text; - reads stdin.")},
                                        {QStringLiteral("BASE"), QStringLiteral("The configuration file the settings start from.")}},
                                       values))
        return *stop;
    QString outputName;
    // Passing values as the inputs makes an OUT that names TEXT or BASE a usage error.
    if (const auto stop = TakeOutput(parser, output, true, outputName, values))
        return *stop;

    ProgramState state;
    if (!OpenConfigFile(values[1], state))
        return ExitFailure;
    // BASE is open by now, so a refused BASE leaves stdin unread. Up to one byte over the limit is
    // read, which is enough to tell that a text is too long.
    const std::optional<QByteArray> text = ReadInput(values[0], MaxSettingsTextSize, true);
    if (!text)
        return ExitFailure;
    if (const std::optional<SettingsTextError> error = ApplySettingsText(*state.Model(), state.ConfigImage(), state.Card, *text)) {
        const QString name = values[0] == QLatin1String("-") ? QStringLiteral("stdin") : ShownName(values[0]);
        // An error without a place prints on one line; otherwise the refused text follows on a
        // second, indented line.
        if (error->where.isEmpty())
            Err(QStringLiteral("%1: %2\n").arg(name, error->problem));
        else
            Err(QStringLiteral("%1: %2: %3\n  %4\n").arg(name, error->where, error->problem, error->text));
        return ExitFailure;
    }
    // The configuration rule keeps a file that is no configuration from being replaced unless
    // --force is given.
    return WriteOutput(outputName, ConfigFileBytes(state), {.configuration = true, .force = parser.isSet(force)});
}

} // namespace kv717::cli
