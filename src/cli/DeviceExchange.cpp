#include "cli/DeviceExchange.h"

#include "cli/Command.h"

#include "files/Journal.h"
#include "link/ExchangeController.h"
#include "link/ExchangeTexts.h"
#include "link/PortName.h"
#include "link/SystemSerialPort.h"
#include "model/DeviceCatalogue.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>

namespace kv717::cli {
namespace {

const QString PortOption = QStringLiteral("port");
const QString TraceOption = QStringLiteral("trace");

void Trace(const QElapsedTimer &clock, const char *direction, const QByteArray &bytes)
{
    const QString seconds = QString::number(double(clock.elapsed()) / 1000.0, 'f', 3);
    Err(QStringLiteral("%1 %2 %3\n")
            .arg(seconds, 8)
            .arg(QLatin1String(direction), -8)
            .arg(QString::fromLatin1(bytes.toHex(' ').toUpper())));
}

/// The journal's note of where an image came from: the port as the system knows it and the device's version.
QString SourceOf(const DeviceArguments &device, std::optional<int> version)
{
    return DeviceSource(SystemDeviceOf(device.portName), version);
}

/// The card is the one of the site the command works for: a device's images are that site's too.
void RecordInJournal(JournalEvent event, const QString &modelId, const QByteArray &image, const QString &source,
                     const ObjectCard &card)
{
    // These entries lose nothing when missing: the device still holds the image.
    Journal journal;
    const auto failed = journal.RecordImage(modelId, reinterpret_cast<const quint8 *>(image.constData()),
                                            int(image.size()), event, source, card);
    if (failed)
        Err(QStringLiteral("Journal not written: %1\n").arg(failed->Text()));
}

enum class Kind { Read, Write, Inspect };

/// One exchange from start to end; inspection receives what an Inspect found.
/// lineSettles carries, from one exchange on the port to the next, until when
/// replies to the earlier one may still arrive.
ExchangeOutcome Run(ProgramState &state, const DeviceArguments &device, Kind kind, const QString &switchNote,
                    QDeadlineTimer &lineSettles, std::optional<Inspection> *inspection = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    SystemSerialPort port;
    port.setPortName(device.portName);
    // Connected before the controller's own connection, so a delivery is traced
    // ahead of the status texts it causes.
    if (device.trace)
        QObject::connect(&port, &SerialPort::dataReceived, [&clock](const QByteArray &bytes) { Trace(clock, "received", bytes); });

    ExchangeController controller(state, port);
    controller.setLineSettles(lineSettles);
    ExchangeOutcome outcome = ExchangeOutcome::Done;
    bool ended = false;
    QEventLoop loop;
    const QString chosen = state.CurrentDevice;

    QObject::connect(&controller, &ExchangeController::statusText, [](const QString &text) { Err(text + QLatin1Char('\n')); });
    if (device.trace)
        QObject::connect(&controller, &ExchangeController::frameSent, [&clock](const QByteArray &bytes) { Trace(clock, "sent", bytes); });
    QObject::connect(&controller, &ExchangeController::portOpenFailed, [&] {
        Err(exchange::PortOpenFailedMessage().text + QLatin1Char('\n') + port.lastError() + QLatin1Char('\n'));
    });
    QObject::connect(&controller, &ExchangeController::deviceImage,
                     [&](bool written, const QString &modelId, const QByteArray &image) {
                         RecordInJournal(written ? JournalEvent::Written : JournalEvent::Read, modelId, image,
                                         SourceOf(device, controller.deviceVersion()), state.Card);
                     });
    QObject::connect(&controller, &ExchangeController::inspected,
                     [&](const QString &modelId, const QByteArray &image, std::optional<int> version, int kind) {
                         if (inspection)
                             *inspection = Inspection{modelId, image, version, kind};
                     });
    QObject::connect(&controller, &ExchangeController::modelSwitched, [&](int catalogueIndex) {
        Err(switchNote.arg(DeviceCatalogue()[catalogueIndex].Id(), chosen) + QLatin1Char('\n'));
    });
    QObject::connect(&controller, &ExchangeController::writeVerified, [&](int count) {
        if (count == 0)
            return;
        Err(exchange::WriteErrorsMessage(count).text + QLatin1Char('\n'));
        outcome = ExchangeOutcome::EchoDiffered;
    });
    QObject::connect(&controller, &ExchangeController::gaveUp, [&] { outcome = ExchangeOutcome::NoAnswer; });
    // Only a Write leaves the device in doubt; a read's own texts say all there is.
    QObject::connect(&controller, &ExchangeController::unfinished, [&](bool write, bool portVanished) {
        if (portVanished)
            Err(exchange::PortVanishedText(SystemDeviceOf(device.portName)) + QLatin1Char('\n'));
        if (write)
            Err(exchange::UnfinishedWriteText() + QStringLiteral(" Какую, покажет progkv717-cli verify.\n"));
    });
    QObject::connect(&controller, &ExchangeController::finished, [&] {
        lineSettles = controller.lineSettles();
        ended = true;
        loop.quit();
    });

    const bool started = kind == Kind::Inspect ? controller.Inspect() : controller.SendData(kind == Kind::Write);
    if (!started)
        return ExchangeOutcome::PortNotOpened;
    if (!ended)
        loop.exec();
    return outcome;
}

} // namespace

int ExitCodeOf(ExchangeOutcome outcome)
{
    switch (outcome) {
    case ExchangeOutcome::Done:
        return ExitSuccess;
    case ExchangeOutcome::PortNotOpened:
        return ExitPortNotOpened;
    case ExchangeOutcome::EchoDiffered:
        return ExitDiffers;
    case ExchangeOutcome::OtherModel:
        return ExitOtherModel;
    case ExchangeOutcome::NoAnswer:
        break;
    }
    return ExitFailure;
}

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
    device.portName = *name;
    device.trace = parser.isSet(TraceOption);
    return std::nullopt;
}

std::optional<int> ParseDeviceFileCommand(QCommandLineParser &parser, const QStringList &arguments, QString &fileName,
                                          DeviceArguments &device)
{
    AddDeviceOptions(parser);
    if (const auto stop = ParseFileCommand(parser, arguments, fileName))
        return stop;
    return TakeDeviceOptions(parser, device);
}

ExchangeOutcome RunExchange(ProgramState &state, const DeviceArguments &device, bool write, const QString &switchNote)
{
    QDeadlineTimer lineSettles(0);
    return Run(state, device, write ? Kind::Write : Kind::Read, switchNote, lineSettles);
}

ExchangeOutcome WriteAfterReading(ProgramState &state, const DeviceArguments &device)
{
    Err(exchange::ReadBeforeWriteText() + QLatin1Char('\n'));
    std::optional<Inspection> found;
    QDeadlineTimer lineSettles(0);
    if (const ExchangeOutcome read = Run(state, device, Kind::Inspect, {}, lineSettles, &found);
        read != ExchangeOutcome::Done)
        return read;
    // Nothing is written into a device of no model the catalogue knows, so nothing
    // it holds is replaced, and there is no model to keep its image under.
    if (found->modelId.isEmpty()) {
        Err(QStringLiteral("The device is of unknown kind %1, the settings are for a %2: nothing was written.\n")
                .arg(found->kind)
                .arg(state.CurrentDevice));
        return ExchangeOutcome::OtherModel;
    }
    RecordInJournal(JournalEvent::Replaced, found->modelId, found->image, SourceOf(device, found->version), state.Card);
    if (found->modelId != state.CurrentDevice) {
        Err(QStringLiteral("The device is a %1, the settings are for a %2: nothing was written.\n")
                .arg(found->modelId, state.CurrentDevice));
        return ExchangeOutcome::OtherModel;
    }
    return Run(state, device, Kind::Write, QString::fromLatin1(FileModelSwitchNote), lineSettles);
}

} // namespace kv717::cli
