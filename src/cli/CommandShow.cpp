#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/ImageDump.h"

namespace kv717::cli {

int RunShow(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Prints the model id of FILE on the first line, then every setting it holds."));
    QString fileName;
    if (const auto stop = ParseFileCommand(parser, arguments, fileName))
        return *stop;

    ProgramState state;
    if (!OpenConfigFile(fileName, state))
        return ExitFailure;
    Out(DescribeImage(state));
    return ExitSuccess;
}

} // namespace kv717::cli
