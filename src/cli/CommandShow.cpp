#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/ImageDump.h"

namespace kv717::cli {

int RunShow(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Prints the model id of FILE on the first line, then every setting it holds."));
    QStringList values;
    if (const auto stop = ParseCommand(parser, arguments, {{QStringLiteral("FILE"), QStringLiteral("A configuration file.")}}, values))
        return *stop;

    ProgramState state;
    if (!OpenConfigFile(values[0], state))
        return ExitFailure;
    Out(DescribeImage(state));
    return ExitSuccess;
}

} // namespace kv717::cli
