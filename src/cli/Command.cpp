#include "cli/Command.h"

#include "files/ConfigFile.h"
#include "model/DeviceCatalogue.h"

#include <cstdio>

namespace kv717::cli {
namespace {

void Write(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

void Out(const QString &text) { Write(stdout, text); }

void Err(const QString &text) { Write(stderr, text); }

std::optional<int> ParseCommand(QCommandLineParser &parser, const QStringList &arguments,
                                const QList<Positional> &expected, QStringList &values)
{
    const QString commandWord = arguments.value(1);
    parser.addHelpOption();
    // The command word comes first so that the usage line names it.
    parser.addPositionalArgument(commandWord, QStringLiteral("This command."), commandWord);
    for (const Positional &p : expected)
        parser.addPositionalArgument(p.name, p.description);

    const bool parsed = parser.parse(arguments);
    if (parsed && parser.isSet(QStringLiteral("help"))) {
        Out(parser.helpText());
        return ExitSuccess;
    }
    QString problem;
    if (!parsed)
        problem = parser.errorText();
    else if (parser.positionalArguments().size() != expected.size() + 1)
        problem = QStringLiteral("%1 expects %2 argument(s).").arg(commandWord).arg(expected.size());
    if (!problem.isEmpty()) {
        Err(problem + QLatin1Char('\n') + parser.helpText());
        return ExitUsage;
    }
    values = parser.positionalArguments().mid(1);
    return std::nullopt;
}

std::optional<int> ParseFileCommand(QCommandLineParser &parser, const QStringList &arguments, QString &fileName)
{
    QStringList values;
    const std::optional<int> stop =
        ParseCommand(parser, arguments, {{QStringLiteral("FILE"), QStringLiteral("A configuration file.")}}, values);
    if (!stop)
        fileName = values.first();
    return stop;
}

int UsageError(const QCommandLineParser &parser, const QString &problem)
{
    Err(problem + QLatin1Char('\n') + parser.helpText());
    return ExitUsage;
}

bool OpenConfigFile(const QString &fileName, ProgramState &state)
{
    const ConfigFileReadResult result = ReadConfigFile(fileName, state);
    if (!result.ok) {
        Err((result.message ? result.message->text : fileName + QStringLiteral(": ") + result.openError)
            + QLatin1Char('\n'));
        return false;
    }
    const DeviceModel &model = DeviceCatalogue()[result.modelIndex];
    state.CurrentDevice = model.Id();
    state.ImageSize = model.imageSize;
    return true;
}

} // namespace kv717::cli
