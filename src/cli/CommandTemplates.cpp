/*
 * Handles three modes in one run of checks: keep a file as a template, remove one, or list them
 * when neither option is given. Option combinations are refused first, with a usage error, before
 * the store is touched. Each mode then returns its own exit code, and store errors are turned into
 * text by TemplateErrorText and sent to Err, so Out carries only the list.
 */
#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/NativeNames.h"

#include "library/TemplateStore.h"

namespace kv717::cli {

int RunTemplates(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists the templates, one \"name<TAB>model\" a line (a damaged one says\n"
        "why), or keeps a configuration file as a template (--add FILE --name\n"
        "NAME), or removes one (--remove NAME). A name is kept as typed, slashes\n"
        "and all. new --template NAME starts a new site from one."));
    const QCommandLineOption add(QStringLiteral("add"), QStringLiteral("Keep FILE as a template."), QStringLiteral("FILE"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("The name to keep it under."), QStringLiteral("NAME"));
    const QCommandLineOption replace(QStringLiteral("replace"), QStringLiteral("Replace a template of that name."));
    const QCommandLineOption remove(QStringLiteral("remove"), QStringLiteral("Remove the template NAME."), QStringLiteral("NAME"));
    parser.addOptions({add, name, replace, remove});
    QStringList values;
    // The test asks whether a code is present, not its value: a stop holding 0 ends the command
    // too.
    if (const auto stop = ParseCommand(parser, arguments, {}, values))
        return *stop;
    if (parser.isSet(add) && parser.isSet(remove))
        return UsageError(parser, QStringLiteral("--add and --remove cannot go together."));
    // Comparing the two flags catches either one given alone. As --add with --remove is already
    // refused, this also turns away --remove A --name B.
    if (parser.isSet(add) != parser.isSet(name))
        return UsageError(parser, QStringLiteral("--add FILE needs --name NAME, and --name goes with --add."));

    const TemplateStore store;
    if (parser.isSet(add)) {
        // Checked before FILE is opened, so a bad name gives a usage error whatever the file
        // holds.
        if (const std::optional<QString> problem = TemplateNameProblem(parser.value(name)))
            return UsageError(parser, QStringLiteral("\"%1\": %2.").arg(parser.value(name), *problem));
        ProgramState state;
        if (!OpenConfigFile(parser.value(add), state))
            return ExitFailure;
        // A value here is the failure; an empty optional means the template was kept.
        if (const std::optional<TemplateError> error = store.Add(parser.value(name), state, parser.isSet(replace))) {
            Err(TemplateErrorText(parser.value(name), *error) + QLatin1Char('\n'));
            return ExitFailure;
        }
        return ExitSuccess;
    }
    if (parser.isSet(remove)) {
        if (const std::optional<TemplateError> error = store.Remove(parser.value(remove))) {
            Err(TemplateErrorText(parser.value(remove), *error) + QLatin1Char('\n'));
            return ExitFailure;
        }
        return ExitSuccess;
    }
    // Both texts go into one arg call, so a name that itself contains %2 is printed as it is. A
    // damaged entry shows its reason in the model's column and does not change the exit code.
    for (const TemplateEntry &entry : store.List())
        Out(QStringLiteral("%1\t%2\n").arg(entry.name, entry.damage.isEmpty() ? entry.model
                                                                              : QStringLiteral("damaged: ") + entry.damage));
    return ExitSuccess;
}

} // namespace kv717::cli
