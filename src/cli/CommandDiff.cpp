/*
 * Compares two configuration files setting by setting and tells the result both as text and as an
 * exit code. Each file is loaded into a state of its own, and the comparison of the two states
 * feeds the printed text and the exit code alike, so the two cannot disagree.
 */
#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/SettingsOutput.h"
#include "model/CardSettings.h"

namespace kv717::cli {

int RunDiff(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Compares the settings of two configuration files: one line per differing\n"
                       "setting, \"place: name: value in A → value in B\", or that the models differ.\n"
                       "Exit code 0: equal; 4: they differ; 1: a file is refused."));
    QStringList values;
    if (const auto stop = ParseCommand(parser, arguments,
                                       {{QStringLiteral("A"), QStringLiteral("A configuration file.")},
                                        {QStringLiteral("B"), QStringLiteral("Another configuration file.")}},
                                       values))
        return *stop;

    ProgramState first;
    ProgramState second;
    // A is opened first, and if it is refused B is not opened, so stderr explains only the first
    // refusal.
    if (!OpenConfigFile(values.at(0), first) || !OpenConfigFile(values.at(1), second))
        return ExitFailure;
    const ImageComparison comparison = CompareStates(first, second);
    Out(DifferencesText(comparison));
    // Differing files get a code of their own, apart from the failure code, so a script can tell
    // "they differ" from "a file was refused".
    return comparison.Equal() ? ExitSuccess : ExitDiffers;
}

} // namespace kv717::cli
