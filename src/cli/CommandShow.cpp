#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/SettingsOutput.h"

namespace kv717::cli {

int RunShow(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Prints the model id of FILE on the first line, then every setting it holds,\n"
                       "one \"place: name: value\" per line; bytes no setting uses appear as \"байт N\"."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Print a JSON array of settings (place, name, value, offsets, raw)."));
    parser.addOption(json);
    QString fileName;
    if (const auto stop = ParseFileCommand(parser, arguments, fileName))
        return *stop;

    ProgramState state;
    if (!OpenConfigFile(fileName, state))
        return ExitFailure;
    Out(parser.isSet(json) ? SettingsJson(state) : SettingsText(state));
    return ExitSuccess;
}

} // namespace kv717::cli
