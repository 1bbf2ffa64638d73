/*
 * Turns the command line into a result for the caller to act on, without printing or ending the
 * program here. That is why parse() is called and not process(), which would print and exit by
 * itself. The outcomes exclude each other, and files are filled only when there is no error, help
 * or version request, which leaves exitCode unset.
 */
#include "app/desktop/WindowArguments.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace kv717app {

WindowArguments ParseWindowArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Programmer for KV-717 alarm devices: reads, edits and writes a device's\n"
                       "settings over a serial port and keeps them in .cf8 configuration files.\n"
                       "The window and its messages are in Russian; the manual is in\n"
                       "/usr/share/doc/progkv717 and opens from the window with F1."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and end."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the program's version and end."));
    parser.addOptions({help, version});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A configuration file (.cf8) to open at start."),
                                 QStringLiteral("[FILE]"));

    // value(0) gives an empty string for an empty list, where at(0) would be out of range.
    const QString program = QFileInfo(arguments.value(0)).fileName();
    WindowArguments result;
    // Errors come first: "--help" together with an unknown option gives the error and code 2, not
    // the help.
    if (!parser.parse(arguments)) {
        result.err = QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(program, parser.errorText());
        result.exitCode = 2;
    } else if (parser.isSet(help)) {
        result.out = parser.helpText();
        result.exitCode = 0;
    } else if (parser.isSet(version)) {
        result.out = QStringLiteral("%1 %2\n").arg(program, QCoreApplication::applicationVersion());
        result.exitCode = 0;
    } else {
        result.files = parser.positionalArguments();
    }
    return result;
}

} // namespace kv717app
