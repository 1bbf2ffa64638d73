/*
 * Produces the list of alarm loops from a configuration file. RunReport loads the file, builds the
 * text once, and sends it to stdout as UTF-8 or to the output in the report file's encoding.
 */
#include "cli/Command.h"
#include "cli/Commands.h"

#include "documents/ShlfList.h"
#include "model/DeviceCatalogue.h"

namespace kv717::cli {

int RunReport(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the loop list of FILE's settings: to OUT as the report file is\n"
                       "written (Windows-1251, CR LF), or to stdout as UTF-8."));
    const QCommandLineOption output = OutputOption(QStringLiteral("The report file to write;"));
    parser.addOption(output);
    const QCommandLineOption force = ForceOption();
    parser.addOption(force);
    QString fileName;
    if (const auto stop = ParseFileCommand(parser, arguments, fileName))
        return *stop;
    QString outputName;
    // The output is optional here. An empty -o is refused, so an empty name afterwards means that
    // none was given.
    if (const auto stop = TakeOutput(parser, output, false, outputName, {fileName}))
        return *stop;

    ProgramState state;
    if (!OpenConfigFile(fileName, state))
        return ExitFailure;
    const DeviceModel &model = *state.Model();
    const std::optional<QString> text = LoopListText(state.TxFrame, model);
    // A model without loops fails before any output is touched.
    if (!text) {
        Err(QStringLiteral("%1 has no alarm loops to list.\n").arg(model.Id()));
        return ExitFailure;
    }
    if (outputName.isEmpty()) {
        Out(*text);
        return ExitSuccess;
    }
    // "-o -" also comes here, so it puts the report file's bytes on stdout, unlike leaving -o out.
    return WriteOutput(outputName, ReportFileBytes(*text), {.force = parser.isSet(force)});
}

} // namespace kv717::cli
