/*
 * Asks serial ports for a device and reports the result for each of them. The work is
 * asynchronous: the prober is started with the list of ports and the model to try first, and a
 * local event loop holds the function until the prober signals that it has finished. The handler
 * of that signal prints the lines, sets the flag the exit code comes from and ends the loop.
 */
#include "cli/Command.h"
#include "cli/Commands.h"

#include "link/DeviceProber.h"
#include "link/SerialPortList.h"
#include "model/DeviceCatalogue.h"

#include <QEventLoop>

namespace kv717::cli {

int RunDetect(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Finds devices: asks each port with read requests only (never a write), one\n"
        "reply form after another, and prints one line per port: the port, a tab, then\n"
        "the model and version found or why none was (no answer, or why the port did\n"
        "not open).\n"
        "Exit 0 when a device was found, 1 when none."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("A port to ask; may be repeated (default every serial port the system reports)."),
                                  QStringLiteral("PORT"));
    const QCommandLineOption model(QStringLiteral("model"), QStringLiteral("The model whose reply form is asked first."),
                                   QStringLiteral("MODEL"), DeviceCatalogue().front().Id());
    parser.addOption(port);
    parser.addOption(model);
    QStringList values;
    if (const auto stop = ParseCommand(parser, arguments, {}, values))
        return *stop;
    // Without --model the option's default, the first model of the catalogue, goes through the
    // same lookup, so the prober gets a catalogue id either way.
    const std::optional<QString> first = ModelIdOf(parser.value(model));
    if (!first)
        return UsageError(parser, QStringLiteral("Unknown model: %1\nModels: %2")
                                      .arg(parser.value(model), CatalogueIds().join(QStringLiteral(", "))));

    // Ports given by hand replace the system's list rather than add to it, so a port the system
    // does not report can still be asked.
    QStringList ports = parser.values(port);
    if (ports.isEmpty()) {
        for (const SerialPortEntry &entry : SerialPortList())
            ports << entry.systemLocation;
    }
    // Can be true only after the system's list was tried and came back empty; the command ends
    // here instead of starting a probe with nothing to ask.
    if (ports.isEmpty()) {
        Err(QStringLiteral("The system reports no serial port.\n"));
        return ExitFailure;
    }

    DeviceProber prober;
    QEventLoop loop;
    // Shared with the handler by reference and read again after the loop ends.
    bool found = false;
    // One line per port, in the order the ports were given.
    QObject::connect(&prober, &DeviceProber::finished, &loop, [&](const QList<ProbeResult> &results) {
        for (const ProbeResult &result : results) {
            Out(result.port + QLatin1Char('\t') + result.Text() + QLatin1Char('\n'));
            // Once true it stays true: with three ports of which only the second has a device, the
            // third result does not reset it and the exit code is success.
            found = found || result.outcome == ProbeResult::Outcome::Found;
        }
        loop.quit();
    });
    prober.start(ports, *first);
    loop.exec();
    return found ? ExitSuccess : ExitFailure;
}

} // namespace kv717::cli
