/*
 * Turns a configuration file into a printable document. RunCard picks the format from the output
 * name, loads the file, builds one HTML text from its model, image and card, and converts that
 * text to the bytes of the chosen format. The date in the document is the day of the run, so the
 * same file can give different bytes on another day.
 */
#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/NativeNames.h"
#include "print/DocumentFormat.h"

#include "documents/CardDocument.h"

#include <QDate>

namespace kv717::cli {
int RunCard(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the object card of FILE as a document for the customer and the\n"
                       "monitoring station: the object's fields, the date, the model, the zones\n"
                       "with their loop types, events and names, and the device's other settings.\n"
                       "The window prints the same card. Needs no display."));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The document to write: OUT ending in .pdf gets A4 pages with their "
                                                   "numbers, OUT ending in .html (or .htm) a web page in UTF-8."),
                                    QStringLiteral("OUT"));
    parser.addOption(output);
    const QCommandLineOption force = ForceOption();
    parser.addOption(force);
    QString fileName;
    if (const auto stop = ParseFileCommand(parser, arguments, fileName))
        return *stop;
    QString outputName;
    if (const auto stop = TakeOutput(parser, output, true, outputName, {fileName}))
        return *stop;
    // The name's ending alone decides the format. It is checked before FILE is opened, so a wrong
    // ending is a usage error with nothing loaded.
    const std::optional<DocumentFormat> format = DocumentFormatOf(outputName);
    if (!format)
        return UsageError(parser, QStringLiteral("-o %1 ends neither in .pdf nor in .html.").arg(ShownName(outputName)));

    ProgramState state;
    if (!OpenConfigFile(fileName, state))
        return ExitFailure;
    // A file does not know the device's version: only a Read in the window does.
    const QString html = CardDocumentHtml({state.Model(), state.ConfigImage(), state.Card, QDate::currentDate(), {}});
    // The configuration rule stays off because these bytes are a document: an older document is
    // replaced without --force, which matters here when a configuration stands there and the
    // journal cannot keep its copy.
    return WriteOutput(outputName, DocumentBytes(*format, html, CardDocumentTitle(state.Card)),
                       {.force = parser.isSet(force)});
}

} // namespace kv717::cli
