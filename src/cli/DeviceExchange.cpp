/*
 * Runs one device session for a command line command and turns its signals into text on stderr and
 * its outcome into an exit code. A command declares the options, parses, takes the port and trace
 * flag into DeviceArguments, then calls RunSession, which blocks in a local event loop until the
 * session reports its end. The final messages are printed from inside that end signal, and the
 * result goes back to the caller, which picks the exit code.
 */
#include "cli/DeviceExchange.h"

#include "cli/Command.h"

#include "journal/Journal.h"
#include "link/ExchangeTexts.h"
#include "link/PortName.h"
#include "link/SystemSerialPort.h"
#include "model/DeviceCatalogue.h"

#include <QElapsedTimer>
#include <QEventLoop>

namespace kv717::cli {
namespace {

// Shared by the code that declares the options and the code that queries them, so the two cannot
// come to use different names.
const QString PortOption = QStringLiteral("port");
const QString TraceOption = QStringLiteral("trace");

// Writes one line in fixed columns, so sent and received bytes line up. At 1234 ms, the bytes 01
// AB going out give "   1.234 sent     01 AB".
void Trace(const QElapsedTimer &clock, const char *direction, const QByteArray &bytes)
{
    const QString seconds = QString::number(double(clock.elapsed()) / 1000.0, 'f', 3);
    Err(QStringLiteral("%1 %2 %3\n")
            .arg(seconds, 8)
            .arg(QLatin1String(direction), -8)
            .arg(QString::fromLatin1(bytes.toHex(' ').toUpper())));
}

/// What the end of a session leaves to say beyond its status texts.
void ReportEnd(const SessionResult &result, const DeviceArguments &device, const SerialPort &port,
               const QString &chosen)
{
    // Names each outcome and has no default, so a compiler can warn when a new one is added
    // without deciding what to say.
    switch (result.outcome) {
    case SessionOutcome::PortFailed:
        Err(exchange::PortOpenFailedMessage().text + QLatin1Char('\n') + port.lastError() + QLatin1Char('\n'));
        return;
    // Nothing is written into a device of no model the catalogue knows, so nothing
    // it holds is replaced, and there is no model to keep its image under.
    case SessionOutcome::UnknownKind:
        Err(QStringLiteral("The device is of unknown kind %1, the settings are for a %2: nothing was written.\n")
                .arg(result.unknownKind)
                .arg(chosen));
        return;
    case SessionOutcome::OtherModel:
        Err(QStringLiteral("The device is a %1, the settings are for a %2: nothing was written.\n")
                .arg(result.device.modelId, chosen));
        return;
    case SessionOutcome::NotKept:
        // keepFailure is optional; without it the parentheses stay empty.
        Err(QStringLiteral("Nothing was written: the device's settings could not be kept first (%1). "
                           "Free the disk or close the program holding the journal, then write again.\n")
                .arg(result.keepFailure ? result.keepFailure->Text() : QString()));
        return;
    // Only a write leaves the device in doubt; a read's own texts say all there is.
    case SessionOutcome::NoAnswer:
    case SessionOutcome::CutWrite:
        // The two tests are independent: a cut write on a vanished port prints both lines, while a
        // NoAnswer with the port still there adds nothing.
        if (result.portVanished)
            Err(exchange::PortVanishedText(ShownPortName(device.portName)) + QLatin1Char('\n'));
        if (result.outcome == SessionOutcome::CutWrite)
            Err(exchange::UnfinishedWriteText() + QStringLiteral(" Какую, покажет progkv717-cli verify.\n"));
        return;
    // A differing echo needs no text here, as the echoDiffers handler in RunSession reports it
    // with its count.
    case SessionOutcome::Read:
    case SessionOutcome::Written:
    case SessionOutcome::Compared:
    case SessionOutcome::EchoDiffers:
        return;
    }
}

} // namespace

int ExitCodeOf(SessionOutcome outcome)
{
    switch (outcome) {
    case SessionOutcome::Read:
    case SessionOutcome::Written:
    case SessionOutcome::Compared:
        return ExitSuccess;
    case SessionOutcome::PortFailed:
        return ExitPortNotOpened;
    case SessionOutcome::EchoDiffers:
        return ExitDiffers;
    case SessionOutcome::OtherModel:
    case SessionOutcome::UnknownKind:
        return ExitOtherModel;
    case SessionOutcome::NotKept:
    case SessionOutcome::NoAnswer:
    case SessionOutcome::CutWrite:
        // Leaves the switch for the general failure code below.
        break;
    }
    return ExitFailure;
}

// Must run before the parser parses, or --port and --trace would be rejected as unknown.
void AddDeviceOptions(QCommandLineParser &parser)
{
    parser.addOption({PortOption,
                      QStringLiteral("The serial port: COMn as on Windows (COM1 is /dev/ttyS0 here), "
                                     "or the absolute path of a device or of a link to one, such as /dev/ttyUSB0."),
                      QStringLiteral("PORT")});
    parser.addOption({TraceOption, QStringLiteral("Also print every frame sent and every delivery received, in hex.")});
}

std::optional<int> TakeDeviceOptions(const QCommandLineParser &parser, DeviceArguments &device)
{
    if (!parser.isSet(PortOption))
        return UsageError(parser, QStringLiteral("--port PORT is needed."));
    const QString text = parser.value(PortOption);
    const std::optional<QString> name = PortNameFromBoxText(text);
    if (!name)
        return UsageError(parser, QStringLiteral("Not a port: %1 (give COM3, say, or a path such as /dev/ttyUSB0).").arg(text));
    // Filled in only once the port text is accepted, so a usage error leaves device as it was.
    device.portName = *name;
    device.trace = parser.isSet(TraceOption);
    return std::nullopt;
}

// The order matters: options are declared, then the line is parsed, and only then are the port and
// trace values read.
std::optional<int> ParseDeviceFileCommand(QCommandLineParser &parser, const QStringList &arguments, QString &fileName,
                                          DeviceArguments &device)
{
    AddDeviceOptions(parser);
    if (const auto stop = ParseFileCommand(parser, arguments, fileName))
        return stop;
    return TakeDeviceOptions(parser, device);
}

SessionResult RunSession(ProgramState &state, const DeviceArguments &device, SessionKind kind,
                         const QString &switchNote)
{
    QElapsedTimer clock;
    clock.start();
    // The session is built on the port and the journal, so they are declared before it and outlive
    // it.
    SystemSerialPort port;
    port.setPortName(device.portName);
    // Connected before the session's own connection, so a delivery is traced
    // ahead of the status texts it causes.
    if (device.trace)
        QObject::connect(&port, &SerialPort::dataReceived, [&clock](const QByteArray &bytes) { Trace(clock, "received", bytes); });

    Journal journal;
    DeviceSession session(state, port, journal);
    SessionResult result;
    // Tells the code below whether the end has already come, since a quit sent before the loop
    // runs is lost.
    bool ended = false;
    QEventLoop loop;
    // Copied before the start, because the session works on state by reference and a switch of
    // model may change CurrentDevice. The messages need the model first asked for.
    const QString chosen = state.CurrentDevice;

    QObject::connect(&session, &DeviceSession::statusText, [](const QString &text) { Err(text + QLatin1Char('\n')); });
    if (device.trace)
        QObject::connect(&session, &DeviceSession::frameSent, [&clock](const QByteArray &bytes) { Trace(clock, "sent", bytes); });
    // These entries lose nothing when missing: the device still holds the image.
    QObject::connect(&session, &DeviceSession::journalFailed, [](const FileFailure &failure) {
        Err(QStringLiteral("Journal not written: %1\n").arg(failure.Text()));
    });
    // Both names go in with one arg call. With the file commands' note, a device X and a file for
    // Y give "Note: the device is a X, not a Y as the file says."
    QObject::connect(&session, &DeviceSession::modelSwitched, [&](int catalogueIndex) {
        Err(switchNote.arg(DeviceCatalogue()[catalogueIndex].Id(), chosen) + QLatin1Char('\n'));
    });
    QObject::connect(&session, &DeviceSession::echoDiffers,
                     [](int count) { Err(exchange::WriteErrorsMessage(count).text + QLatin1Char('\n')); });
    // The result is copied out because the reference is only good during the signal. The report
    // comes before quit, while the port still exists to give its last error.
    QObject::connect(&session, &DeviceSession::finished, [&](const SessionResult &end) {
        result = end;
        ReportEnd(result, device, port, chosen);
        ended = true;
        loop.quit();
    });

    // Printed before the start, so it stands ahead of any status text the session sends.
    if (kind == SessionKind::Write)
        Err(exchange::ReadBeforeWriteText() + QLatin1Char('\n'));
    // The session may finish within start itself. Entering the loop then would wait for an end
    // that has already passed, so the loop runs only if start succeeded and ended is still false.
    if (session.start(kind) && !ended)
        loop.exec();
    return result;
}

} // namespace kv717::cli
