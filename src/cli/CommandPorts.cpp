/*
 * Prints the system's serial ports as a table for people and scripts. It only lists what
 * SerialPortList returns and does not ask any device.
 */
#include "cli/Command.h"
#include "cli/Commands.h"

#include "link/SerialPortList.h"

namespace kv717::cli {

int RunPorts(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Lists the serial ports the system reports, one a line: name, system path,\n"
                       "description, manufacturer, serial number and stable name (under\n"
                       "/dev/serial/by-id/, for USB adapters), separated by tabs; '-' where unknown.\n"
                       "Either path serves as --port."));
    QStringList values;
    if (const auto stop = ParseCommand(parser, arguments, {}, values))
        return *stop;

    // Keeps a line at six columns whatever is unknown: a port with only a name and a path gives
    // these two and then four dashes, so a script can pick columns by position.
    const auto field = [](const QString &value) { return value.isEmpty() ? QStringLiteral("-") : value; };
    QString text;
    for (const SerialPortEntry &port : SerialPortList()) {
        text += QStringList{field(port.name), field(port.systemLocation), field(port.description),
                            field(port.manufacturer), field(port.serialNumber), field(port.stableName)}
                    .join(QLatin1Char('\t'))
                + QLatin1Char('\n');
    }
    // With no port the text is empty and the command still succeeds, unlike detect, which treats
    // an empty list as a failure.
    Out(text);
    return ExitSuccess;
}

} // namespace kv717::cli
