/*
 * Carries a configuration to another model, reports what became of each setting and writes the new
 * file. RunConvert loads FILE, does the carrying in memory, prints the report as lines or as JSON,
 * and then hands the result to WriteCarried. The report comes before the write, so it is printed
 * even when the write is refused. WriteCarried also serves the new command when it starts from a
 * template.
 */
#include "cli/CarriedOutput.h"
#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/NativeNames.h"

#include "documents/ConfigFile.h"
#include "journal/Journal.h"
#include "model/DeviceCatalogue.h"
#include "model/ModelCarry.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kv717::cli {
namespace {

// Every setting in the report becomes an entry, those left at the factory value too, so --full
// makes no difference to the JSON. The report's source and target must both be set.
QString ReportJson(const CarryReport &report)
{
    QJsonArray settings;
    for (const CarriedSetting &setting : report.settings) {
        QJsonObject entry{{QStringLiteral("outcome"), CarryOutcomeWord(setting.outcome)},
                          {QStringLiteral("place"), setting.from.place},
                          {QStringLiteral("name"), setting.from.name},
                          {QStringLiteral("from"), setting.from.value},
                          {QStringLiteral("factory"), setting.factory}};
        // A dropped setting has no value in the target, so its entry has no "to" key. Whoever
        // reads the JSON must look at "outcome" before relying on it.
        if (setting.outcome != CarryOutcome::Dropped)
            entry.insert(QStringLiteral("to"), setting.value);
        if (!setting.reason.isEmpty())
            entry.insert(QStringLiteral("reason"), setting.reason);
        settings << entry;
    }
    const QJsonObject whole{{QStringLiteral("source"), report.source->Id()},
                            {QStringLiteral("target"), report.target->Id()},
                            {QStringLiteral("otherBytesLeft"), report.otherBytes},
                            {QStringLiteral("settings"), settings}};
    return QString::fromUtf8(QJsonDocument(whole).toJson(QJsonDocument::Indented));
}

} // namespace

// The exit code is that of writing the file. source goes nowhere but into the journal entry, as
// the words telling where the configuration came from.
int WriteCarried(const QString &out, const CarriedConfiguration &carried, const QString &source, bool force)
{
    // The image is passed as a bare pointer with the target's size, so it must hold at least
    // imageSize bytes of the target model, not of the source.
    const QByteArray bytes = ConfigFileBytes(carried.report.target->Id(),
                                             reinterpret_cast<const quint8 *>(carried.image.constData()),
                                             carried.report.target->imageSize, carried.card);
    const int written = WriteOutput(out, bytes, {.configuration = true, .force = force});
    // The journal gets a carried entry only when the file was written and the model really
    // changed. A failed write or a copy within one model stops here.
    if (written != ExitSuccess || carried.report.SameModel())
        return written;
    // OUT is already in place, so a journal failure is told on stderr and the exit code stays a
    // success.
    if (const std::optional<FileFailure> failed =
            Journal().RecordImage(carried.report.target->Id(), reinterpret_cast<const quint8 *>(carried.image.constData()),
                                  carried.report.target->imageSize, JournalEvent::Carried, source, carried.card))
        Err(QStringLiteral("Journal not written: %1\n").arg(failed->Text()));
    return written;
}

int RunConvert(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Carries FILE's settings to another model and writes OUT for it, with a\n"
        "report: one line per setting, \"carried\", \"changed\" (the nearest value\n"
        "the model takes, with both values and why) or \"dropped\" (no place in\n"
        "the model), then the place and setting as show prints them. Settings\n"
        "left at the factory value are listed with --full only; dropped settings\n"
        "that were set come first. Bytes no setting names are never carried\n"
        "between models. The object card goes along for the zones the model has.\n"
        "Exit 0 when written (or with --dry-run, printed); 2: usage error."));
    const QCommandLineOption model(QStringLiteral("model"), QStringLiteral("The model to carry to: %1.").arg(CatalogueIds().join(QStringLiteral(", "))),
                                   QStringLiteral("MODEL"));
    const QCommandLineOption output = OutputOption(QStringLiteral("The configuration file to write;"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"), QStringLiteral("Print the report only; write nothing."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print the report as JSON, every setting in it."));
    const QCommandLineOption full(QStringLiteral("full"), QStringLiteral("List the settings left at the factory value too."));
    const QCommandLineOption force = ForceOption();
    parser.addOptions({model, output, dryRun, json, full, force});
    QString fileName;
    if (const auto stop = ParseFileCommand(parser, arguments, fileName))
        return *stop;
    // The parser does not demand options, so a missing --model has to be caught by hand.
    if (!parser.isSet(model))
        return UsageError(parser, QStringLiteral("--model MODEL is needed."));
    // This gives the catalogue's own spelling of the id, whatever the letter case typed. The
    // FindModel result is dereferenced below on the strength of this check.
    const std::optional<QString> id = ModelIdOf(parser.value(model));
    if (!id)
        return UsageError(parser, QStringLiteral("Unknown model: %1\nModels: %2")
                                      .arg(parser.value(model), CatalogueIds().join(QStringLiteral(", "))));
    QString outputName;
    // A dry run neither needs nor checks -o. outputName then stays empty, so the report goes to
    // stdout even with "--dry-run -o -".
    if (!parser.isSet(dryRun)) {
        if (const auto stop = TakeOutput(parser, output, true, outputName, {fileName}))
            return *stop;
    }

    ProgramState state;
    if (!OpenConfigFile(fileName, state))
        return ExitFailure;
    const CarriedConfiguration carried = CarryConfiguration(*state.Model(), state.ConfigImage(), state.Card, *FindModel(*id));
    const QString report = parser.isSet(json) ? ReportJson(carried.report)
                                              : CarryReportLines(carried.report, parser.isSet(full)).join(QLatin1Char('\n')) +
                                                    QLatin1Char('\n');
    // With the file on stdout the report goes to stderr, so the two never mix.
    if (outputName == QLatin1String("-"))
        Err(report);
    else
        Out(report);
    // Dropped or changed settings do not affect the exit code: a printed report is a success.
    if (parser.isSet(dryRun))
        return ExitSuccess;
    // The absolute path keeps the journal's source meaningful whatever folder the command was run
    // from.
    return WriteCarried(outputName, carried, ShownName(QFileInfo(fileName).absoluteFilePath()), parser.isSet(force));
}

} // namespace kv717::cli
