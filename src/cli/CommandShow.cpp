/*
 * Lists what one configuration file holds, as text or JSON. The arguments are parsed, the file is
 * opened into a ProgramState, and the whole listing is built from that state and printed in one
 * call. A failure in either of the first two steps returns an exit code before any setting is
 * printed.
 */
#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/SettingsOutput.h"

#include "cli/NativeNames.h"
#include "model/CardSettings.h"

namespace kv717::cli {

int RunShow(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Prints the model id of FILE on the first line, then every setting it holds,\n"
                       "one \"place: name: value\" per line; bytes no setting uses appear as \"байт N\".\n"
                       "A file with an object card adds its lines: \"Объект: название: ...\" and the\n"
                       "other fields, then a \"название\" for every zone of the model, with '\\' written\n"
                       "\"\\\\\" and a line break \"\\n\"."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Print a JSON array of settings (place, name, value, offsets, raw)."));
    // Has to come before ParseFileCommand, which parses with this parser: an option added later
    // would be unknown to it.
    parser.addOption(json);
    QString fileName;
    if (const auto stop = ParseFileCommand(parser, arguments, fileName))
        return *stop;

    ProgramState state;
    if (!OpenConfigFile(fileName, state))
        return ExitFailure;
    Out(parser.isSet(json) ? SettingsJson(state) : SettingsText(state));
    // A count of zero skips the note, and a higher one still leaves the exit code at success.
    if (const int beyond = ZoneNamesBeyond(*state.Model(), state.Card))
        Err(QStringLiteral("%1: the object card names %2 zone(s) a %3 does not have; they are kept in the file "
                           "but not shown.\n")
                .arg(ShownName(fileName)).arg(beyond).arg(state.CurrentDevice));
    return ExitSuccess;
}

} // namespace kv717::cli
