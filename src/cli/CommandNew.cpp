/*
 * Writes a new configuration file from a model's factory settings or from a stored template.
 * RunNew takes the model as a positional argument in the first case and from the optional --model
 * in the second. The factory path writes the file directly, while the template path clears the
 * site's details, carries the settings to the target model and finishes through WriteCarried, as
 * convert does.
 */
#include "cli/CarriedOutput.h"
#include "cli/Command.h"
#include "cli/Commands.h"

#include "documents/ConfigFile.h"
#include "library/TemplateStore.h"
#include "model/DeviceCatalogue.h"

namespace kv717::cli {
namespace {

// Looks at the raw arguments because the positional arguments ParseCommand must expect depend on
// the answer, before anything is parsed. Both "--template NAME" and "--template=NAME" match;
// "--templates" does not.
bool NamesTemplate(const QStringList &arguments)
{
    return std::any_of(arguments.begin(), arguments.end(), [](const QString &argument) {
        return argument == QLatin1String("--template") || argument.startsWith(QLatin1String("--template="));
    });
}

} // namespace

int RunNew(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a configuration file holding MODEL's factory settings; with\n"
        "--template NAME, one starting from that template: its settings and zone\n"
        "names, without the site's name, address, account and phone. With --model\n"
        "too, a template of another model is carried to MODEL as convert carries\n"
        "it, and the report printed."));
    const QCommandLineOption output = OutputOption(QStringLiteral("The configuration file to write;"));
    const QCommandLineOption force = ForceOption();
    const QCommandLineOption fromTemplate(QStringLiteral("template"), QStringLiteral("The template to start from."),
                                          QStringLiteral("NAME"));
    const QCommandLineOption model(QStringLiteral("model"), QStringLiteral("With --template: the model of the new file."),
                                   QStringLiteral("MODEL"));
    parser.addOptions({output, force, fromTemplate, model});
    const QString ids = CatalogueIds().join(QStringLiteral(", "));
    const bool withTemplate = NamesTemplate(arguments);
    QStringList values;
    const QList<Positional> expected =
        withTemplate ? QList<Positional>{} : QList<Positional>{{QStringLiteral("MODEL"), ids}};
    if (const auto stop = ParseCommand(parser, arguments, expected, values))
        return *stop;
    if (!withTemplate && parser.isSet(model))
        return UsageError(parser, QStringLiteral("--model goes with --template; give MODEL alone otherwise."));

    QString outputName;
    if (const auto stop = TakeOutput(parser, output, true, outputName))
        return *stop;
    // An empty name is possible only with --template and no --model, because ParseCommand refuses
    // an empty positional argument.
    const QString modelName = withTemplate ? parser.value(model) : values[0];
    // No id here means either that no model was asked for or that the name is unknown; the next
    // test lets the first case through.
    const std::optional<QString> id = modelName.isEmpty() ? std::nullopt : ModelIdOf(modelName);
    if (!modelName.isEmpty() && !id)
        return UsageError(parser, QStringLiteral("Unknown model: %1\nModels: %2").arg(modelName, ids));

    ProgramState state;
    if (!withTemplate) {
        // Without a template the name was not empty and passed the check above, so id is set.
        LoadDefaultImage(state, *id);
        return WriteOutput(outputName, ConfigFileBytes(state), {.configuration = true, .force = parser.isSet(force)});
    }
    const QString name = parser.value(fromTemplate);
    if (const std::optional<TemplateError> error = TemplateStore().Load(name, state)) {
        Err(TemplateErrorText(name, *error) + QLatin1Char('\n'));
        return ExitFailure;
    }
    // This must come before the carrying, so that the site's details reach neither OUT nor the
    // journal entry.
    state.Card = CardForNewSite(state.Card);
    // Without --model the template's own model is the target. The carrying still runs, but then no
    // report is printed and no carried entry is recorded.
    const DeviceModel &target = id ? *FindModel(*id) : *state.Model();
    const CarriedConfiguration carried = CarryConfiguration(*state.Model(), state.ConfigImage(), state.Card, target);
    // With the file on stdout the report moves to stderr. Settings left at the factory value are
    // not listed.
    if (!carried.report.SameModel())
        (outputName == QLatin1String("-") ? Err : Out)(CarryReportLines(carried.report, false).join(QLatin1Char('\n')) + QLatin1Char('\n'));
    return WriteCarried(outputName, carried, QStringLiteral("template: %1").arg(name), parser.isSet(force));
}

} // namespace kv717::cli
