/*
 * Runs the series command: the arguments become a SeriesPlan, a SeriesRun carries it out inside
 * the Qt event loop, and the outcome becomes an exit code and, if asked for, a report. RunSeries
 * checks the arguments first, then reads the configuration file and the values file, so that a
 * mistake there ends the command before a run starts. The run speaks through signals: device lines
 * go to stdout through DeviceLine, progress goes to stderr, and the finished signal ends the loop.
 * The report comes last, as it is made from the devices the run has gathered by then.
 */
#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/NativeNames.h"
#include "print/DocumentFormat.h"

#include "journal/Journal.h"
#include "link/PortName.h"
#include "model/DeviceCatalogue.h"
#include "platform/QuitSignals.h"
#include "series/SeriesReport.h"
#include "series/SeriesRun.h"
#include "series/SeriesValues.h"

#include <QCoreApplication>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>

namespace kv717::cli {
namespace {

/// The values file, read up to one byte over its bound so that the reader names the size.
std::optional<QList<SeriesValueRow>> ReadValues(const QString &name)
{
    const std::optional<QByteArray> bytes = ReadInput(name, MaxSeriesValuesSize, false);
    if (!bytes)
        return std::nullopt;
    const auto read = ReadSeriesValues(*bytes);
    if (const auto *error = std::get_if<SeriesValuesError>(&read)) {
        // An error whose line is 0 belongs to no single row, so the message then leaves the line
        // number out.
        Err(error->line > 0 ? QStringLiteral("%1: line %2: %3\n").arg(ShownName(name)).arg(error->line).arg(error->reason.Line())
                            : QStringLiteral("%1: %2\n").arg(ShownName(name), error->reason.Line()));
        return std::nullopt;
    }
    return std::get<QList<SeriesValueRow>>(read);
}

/// The details are Russian, as the device's texts are: quoted, so that they read apart
/// from the English result word beside them.
QString QuotedDetails(const QStringList &details)
{
    // No details give an empty field, not a pair of quotes, so a script can test the column for
    // emptiness.
    if (details.isEmpty())
        return {};
    QString joined = details.join(QStringLiteral("; "));
    // Inner quotes are doubled as in CSV, and this must come before the outer pair is added, or
    // that pair would be doubled too. The details <a "b"> and <c> become <"a ""b""; c">.
    joined.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + joined + QLatin1Char('"');
}

// Formats one device as a single line that ends in a newline, in either form, so that stdout can
// be read line by line while the series is still running.
QString DeviceLine(const SeriesDevice &device, bool json)
{
    if (json) {
        // A device whose version is unknown gets a JSON null here, so the key is present either
        // way.
        QJsonObject object{{QStringLiteral("number"), device.number},
                                 {QStringLiteral("time"), device.time.toString(Qt::ISODate)},
                                 {QStringLiteral("port"), device.port},
                                 {QStringLiteral("version"), device.version ? QJsonValue(*device.version) : QJsonValue()},
                                 {QStringLiteral("model"), device.model},
                                 {QStringLiteral("result"), SeriesOutcomeWord(device.outcome)},
                                 {QStringLiteral("details"), QJsonArray::fromStringList(device.details)},
                                 {QStringLiteral("replaced"), device.replacedEntry},
                                 {QStringLiteral("written"), device.writtenEntry}};
        // The "values" key is left out altogether when the device has none, unlike "version",
        // which stays as null.
        if (!device.values.isEmpty()) {
            QJsonObject values;
            for (const SeriesValue &value : device.values)
                values.insert(value.name, value.value);
            object.insert(QStringLiteral("values"), values);
        }
        // The compact form holds no line breaks; the indented one would spread a device over
        // several lines.
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
    }
    // The columns go by position: an unknown version or empty details still take up their field,
    // so a line has nine fields whatever is missing. A new field belongs at the end, or scripts
    // that count columns will read the wrong one.
    return QStringList{QString::number(device.number), device.time.toString(Qt::ISODate), device.port,
                       device.version ? QString::number(*device.version) : QString(), device.model,
                       SeriesOutcomeWord(device.outcome), QuotedDetails(device.details),
                       device.replacedEntry, device.writtenEntry}
               .join(QLatin1Char('\t'))
           + QLatin1Char('\n');
}

} // namespace

int RunSeries(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes the settings of FILE into one device after another on PORT (or on\n"
        "several ports at once): waits for a device, reads it and keeps what it held\n"
        "in the journal (\"replaced\"), refuses one of another model, writes, checks\n"
        "the echo and keeps it (\"written\"), then waits until the device is unplugged\n"
        "before the next. Prints a line per device on stdout as it passes, progress\n"
        "on stderr, and keeps the record in the journal's folder. Ctrl+C stops after\n"
        "the running exchange. The count is of devices written: one of another model\n"
        "or one not written is listed and does not count. Exit 0 only when the count\n"
        "was written and verified (without a count: every device that passed)."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("A serial port to write on, as write takes it; give it again for more ports."),
                                  QStringLiteral("PORT"));
    const QCommandLineOption count(QStringLiteral("count"),
                                   QStringLiteral("Stop after N devices written (default: no limit, or one per values row)."),
                                   QStringLiteral("N"));
    const QCommandLineOption values(QStringLiteral("values"),
                                    QStringLiteral("A UTF-8 CSV whose header names settings as show prints them "
                                                   "(\"place: name\"); each row is set in one device's image, in turn."),
                                    QStringLiteral("CSV"));
    const QCommandLineOption report(QStringLiteral("report"),
                                    QStringLiteral("At the end, write the report: OUT ending in .pdf or .html, and a copy of the record beside it as OUT's name with .csv."),
                                    QStringLiteral("OUT"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("One JSON object per device instead of tab-separated fields."));
    const QCommandLineOption force = ForceOption();
    parser.addOptions({port, count, values, report, json, force});
    QString fileName;
    if (const auto stop = ParseFileCommand(parser, arguments, fileName))
        return *stop;

    SeriesPlan plan;
    for (const QString &text : parser.values(port)) {
        // One bad port name refuses the whole command, before the configuration file is opened.
        const std::optional<QString> name = PortNameFromBoxText(text);
        if (!name)
            return UsageError(parser, QStringLiteral("Not a port: %1 (give COM3, say, or a path such as /dev/ttyUSB0).").arg(text));
        plan.ports << *name;
    }
    if (plan.ports.isEmpty())
        return UsageError(parser, QStringLiteral("--port PORT is needed."));
    if (parser.isSet(count)) {
        bool ok = false;
        // toInt clears ok for text that is no number and for one too large for an int; 0 and
        // negative numbers convert well and are caught by the second test. So "3" passes, while
        // "x", "0" and "-2" are usage errors.
        plan.count = parser.value(count).toInt(&ok);
        if (!ok || plan.count < 1)
            return UsageError(parser, QStringLiteral("--count needs a whole number from 1, not '%1'.").arg(parser.value(count)));
    }
    QString reportName;
    std::optional<DocumentFormat> format;
    if (parser.isSet(report)) {
        if (const auto stop = TakeOutput(parser, report, false, reportName, {fileName}))
            return *stop;
        // The format is settled from the ending now, though the report is written last: a wrong
        // ending found after the series would cost the user the report of devices already written.
        format = DocumentFormatOf(reportName);
        if (!format)
            return UsageError(parser, QStringLiteral("--report %1 ends neither in .pdf nor in .html.").arg(ShownName(reportName)));
    }

    ProgramState state;
    if (!OpenConfigFile(fileName, state))
        return ExitFailure;
    plan.modelId = state.CurrentDevice;
    // This QByteArray constructor copies the bytes, so the plan's image does not depend on the
    // state's memory.
    plan.image = QByteArray(reinterpret_cast<const char *>(state.ConfigImage()), state.ImageSize);
    plan.card = state.Card;
    if (parser.isSet(values)) {
        const auto rows = ReadValues(parser.value(values));
        if (!rows)
            return ExitFailure;
        plan.values = *rows;
    }

    // Declared before the run that is handed it, so that it is destroyed after the run.
    Journal journal;
    SeriesRun run(plan, journal);
    const bool asJson = parser.isSet(json);
    // The slots are connected before start(), since a signal sent while nothing is connected is
    // lost.
    QObject::connect(&run, &SeriesRun::lineChanged,
                     [](const QString &port, SeriesLineState lineState, const QString &, const QString &detailLine) {
                         Err(QStringLiteral("%1: %2\n").arg(ShownPortName(port), SeriesLineLine(lineState, detailLine)));
                     });
    QObject::connect(&run, &SeriesRun::devicePassed, [asJson](const SeriesDevice &device) { Out(DeviceLine(device, asJson)); });
    QObject::connect(&run, &SeriesRun::keepingFailed,
                     [](const QString &, const QString &reasonLine) { Err(QStringLiteral("Not kept: %1\n").arg(reasonLine)); });
    // Queued on purpose: quit() does nothing while no event loop runs, so a finish signalled
    // inside start() would be missed and exec() would wait for ever. Queued, the call is delivered
    // once the loop is running.
    QObject::connect(&run, &SeriesRun::finished, QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    // Declared after the run and so destroyed before it: the handler below holds a reference to
    // the run and must not outlive it.
    QuitSignals quit;
    QObject::connect(&quit, &QuitSignals::received, [&run](int signalNumber) {
        // Ctrl+C waits for the exchange; a closing console or terminal, a log-off or
        // shut-down ends the program within seconds, so the exchange is let go.
        if (signalNumber == SIGINT) {
            Err(QStringLiteral("Stopping after the running exchange...\n"));
            // Neither branch leaves the event loop by itself; that is left to the finished signal.
            run.stop();
        } else {
            Err(QStringLiteral("Closing: the running exchange is let go...\n"));
            run.abandon();
        }
    });
    // A refusal returns before exec() is entered and before a report is written.
    if (const std::optional<SeriesReason> refused = run.start()) {
        Err(QStringLiteral("The series does not start: %1\n").arg(refused->Line()));
        return ExitFailure;
    }
    Err(QStringLiteral("Record: %1\n").arg(ShownName(run.recordFile())));
    QCoreApplication::exec();

    // Two different counts: devices that passed include those refused or not written. With --count
    // 3 and five devices passed, two of them refused, the line reads "3 of 3; devices in all: 5".
    const int written = run.written();
    const int passed = int(run.devices().size());
    Err(run.count() > 0 ? QStringLiteral("Written and verified: %1 of %2; devices in all: %3.\n").arg(written).arg(run.count()).arg(passed)
                        : QStringLiteral("Written and verified: %1; devices in all: %2.\n").arg(written).arg(passed));
    int exitCode = run.AllWritten() ? ExitSuccess : ExitFailure;
    // The report is also made for a series that fell short, and the exit code then still tells of
    // the shortfall.
    if (format) {
        const QString html = SeriesReportHtml({{state.Model(), state.ConfigImage(), state.Card, QDate::currentDate(), {}},
                                               run.devices(), run.valueNames()});
        if (const int saved = WriteOutput(reportName, DocumentBytes(*format, html, SeriesReportTitle(state.Card)),
                                          {.force = parser.isSet(force)});
            saved != ExitSuccess) {
            // A report that could not be saved puts its own code in place of the series' result,
            // even where that was a success, and the record is then not copied.
            exitCode = saved;
        } else {
            // The record goes beside the report, out of the journal's hidden folder.
            const RecordCopy copy = CopyRecordBeside(run.recordFile(), reportName);
            // An empty file name marks a failed copy. It is only told on stderr and leaves the
            // exit code alone, since the record itself stays where the run keeps it.
            Err(copy.fileName.isEmpty() ? QStringLiteral("Record not copied beside the report: %1\n").arg(copy.failure)
                                        : QStringLiteral("Record beside the report: %1\n").arg(copy.fileName));
        }
    }
    return exitCode;
}

} // namespace kv717::cli
