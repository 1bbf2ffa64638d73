// progkv717-sim: a simulated device on a pseudo-terminal.

#include "documents/ConfigFile.h"
#include "link/Frames.h"
#include "model/DeviceCatalogue.h"
#include "model/ImageLayout.h"
#include "sim/EndlessStream.h"
#include "sim/LinePacer.h"
#include "sim/PlugSchedule.h"
#include "sim/PseudoTerminal.h"
#include "sim/ReplyDelivery.h"
#include "sim/SimulatedDevice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

using namespace kv717;

// Exit codes: 2 when the command line is wrong, 1 when a configuration file is refused or the
// pseudo-terminal does not open.
constexpr int UsageError = 2;
constexpr int StartError = 1;

// What the command line asked for, filled by Parse and then only read. A replugged device takes
// its version and misbehaviour from here and, once next has run out, its model; image and kind go
// to the first device alone.
struct SimSettings {
    const DeviceModel *model = nullptr;
    QByteArray image;  ///< empty: the model's factory image
    quint8 kind = 0;
    quint8 version = 1;
    int delayMs = 0;
    bool paced = false;
    Misbehaviour misbehaviour;
    DeliveryShape shape;
    bool endless = false;
    std::optional<quint8> endlessByte;  ///< nothing: random bytes
    std::optional<QPair<int, int>> replugMs;  ///< answering and unplugged times; nothing: never unplugged
    QList<PluggedDevice> next;                ///< the devices plugged in after the first
};

// Ends the program, so a caller can go on after a check as if it had passed. std::exit does not
// destroy local objects; Parse is done before the terminal is opened.
[[noreturn]] void FailUsage(const QString &message)
{
    std::fprintf(stderr, "progkv717-sim: %s\nTry 'progkv717-sim --help'.\n", qPrintable(message));
    std::exit(UsageError);
}

// Reads a whole number from 0 to max inclusive or ends the program: with max 1000, 1000 passes
// while 1001, -1, 2.5 and an empty text are refused. An option left out gives its default text, so
// one declared without a default may only be read after isSet has said yes.
int NumberOption(const QCommandLineParser &parser, const QString &name, int max)
{
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    // The user's text goes in last, so a %1 typed by the user is not taken for a place to fill.
    if (!ok || value < 0 || value > max)
        FailUsage(QStringLiteral("--%1 needs a whole number from 0 to %2, not '%3'").arg(name).arg(max).arg(parser.value(name)));
    return value;
}

void Log(const QString &line) { std::fprintf(stderr, "progkv717-sim: %s\n", qPrintable(line)); }

/// The model and image a configuration file holds; a refused file ends the program.
void LoadFile(const QString &fileName, SimSettings &settings)
{
    ProgramState state;
    const ConfigFileReadResult result = ReadConfigFile(fileName, state);
    if (!result.ok) {
        Log(QStringLiteral("%1: %2").arg(fileName, result.message ? result.message->text : result.openError));
        std::exit(StartError);
    }
    settings.model = &DeviceCatalogue()[result.modelIndex];
    // This constructor copies the bytes, so the image outlives state, which is local here. The
    // model has to be set first, as its imageSize gives the length.
    settings.image = QByteArray(reinterpret_cast<const char *>(state.ConfigImage()), settings.model->imageSize);
}

// Turns the command line into settings or ends the program. The order matters: the model is
// settled first, because the reply form, the default kind and the upper limit of --change depend
// on it, and --replug is read before --next, which is refused without it.
SimSettings Parse(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated KV-717 device on a pseudo-terminal. Prints the terminal's path on the\n"
        "first line of its output; open that path as the serial port. Answers read and\n"
        "write requests like a device of the chosen model until it is stopped."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("model"), QStringLiteral("Device model: %1 (default KV717ZC8).").arg(CatalogueIds().join(QStringLiteral(", "))), QStringLiteral("ID"), QStringLiteral("KV717ZC8")},
        {QStringLiteral("file"), QStringLiteral("Hold the settings of this configuration file; the device is the file's model."), QStringLiteral("F.cf8")},
        {QStringLiteral("kind"), QStringLiteral("Device kind byte of the reply (default: the model's own, 0 for KV717ZC8)."), QStringLiteral("N")},
        {QStringLiteral("version"), QStringLiteral("Version byte of the reply (default 1)."), QStringLiteral("N"), QStringLiteral("1")},
        {QStringLiteral("silent"), QStringLiteral("Answer nothing, like a device that is not there.")},
        {QStringLiteral("garble"), QStringLiteral("Send the first N replies with a wrong CRC."), QStringLiteral("N"), QStringLiteral("0")},
        {QStringLiteral("stray"), QStringLiteral("Send a stray byte before each of the first N replies."), QStringLiteral("N"), QStringLiteral("0")},
        {QStringLiteral("change"), QStringLiteral("Store every write with its first N image bytes changed."), QStringLiteral("N"), QStringLiteral("0")},
        {QStringLiteral("delay"), QStringLiteral("Answer MS milliseconds after a request has arrived."), QStringLiteral("MS"), QStringLiteral("0")},
        {QStringLiteral("pace"), QStringLiteral("Take and send bytes at the real line's pace, 9600 bit/s with 10 bits a byte.")},
        {QStringLiteral("split"), QStringLiteral("Send each reply in deliveries of N bytes (see --gap)."), QStringLiteral("N"), QStringLiteral("0")},
        {QStringLiteral("gap"), QStringLiteral("Pause MS milliseconds between the deliveries of --split."), QStringLiteral("MS"), QStringLiteral("0")},
        {QStringLiteral("trailing"), QStringLiteral("Send these bytes, in hex, after each reply's CR LF (see --trailing-after)."), QStringLiteral("HEX")},
        {QStringLiteral("trailing-after"), QStringLiteral("Send the --trailing bytes MS milliseconds after the reply; 0 (default): in the same delivery."), QStringLiteral("MS"), QStringLiteral("0")},
        {QStringLiteral("reply-size"), QStringLiteral("Reply with a valid frame carrying an image of N bytes instead of the model's own (cut, or padded with zero bytes)."), QStringLiteral("N")},
        {QStringLiteral("endless"), QStringLiteral("From the first request on, send bytes without end: 'random', or the byte N (0 to 255) over and over."), QStringLiteral("random|N")},
        {QStringLiteral("hang-up-after"), QStringLiteral("Send only the first N bytes of the first reply, then close the line and end, like a device unplugged mid-reply."), QStringLiteral("N")},
        {QStringLiteral("silent-on-write"), QStringLiteral("Store every write but answer none, like a device whose echo is lost.")},
        {QStringLiteral("lose-after-write"), QStringLiteral("Answer none of the first N read requests after each write, as when replies are lost on the line."), QStringLiteral("N"), QStringLiteral("0")},
        {QStringLiteral("answer-from"), QStringLiteral("Answer nothing before the Nth request (counting from 1), then answer as usual."), QStringLiteral("N"), QStringLiteral("1")},
        {QStringLiteral("replug"), QStringLiteral("Be unplugged and plugged in again, over and over: answer for ON seconds, stay silent for OFF seconds, then be a fresh device with its model's factory settings and the next version."), QStringLiteral("ON,OFF")},
        {QStringLiteral("next"), QStringLiteral("With --replug: the models of the devices plugged in after the first, in turn, comma-separated, each optionally with ':silent-on-write' (then the first device's model again)."), QStringLiteral("IDS")},
    });
    // Unlike process, parse only records errors and does not act on --help, so both are dealt with
    // here and a bad command line ends with UsageError.
    if (!parser.parse(app.arguments()))
        FailUsage(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        std::exit(0);
    }
    if (!parser.positionalArguments().isEmpty())
        FailUsage(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    SimSettings settings;
    if (parser.isSet(QStringLiteral("file"))) {
        // isSet is true only for an option that was typed, not for a default, so --file alone
        // passes although --model has the default KV717ZC8.
        if (parser.isSet(QStringLiteral("model")))
            FailUsage(QStringLiteral("--file names the model already; leave out --model"));
        LoadFile(parser.value(QStringLiteral("file")), settings);
    } else {
        settings.model = FindModelByName(parser.value(QStringLiteral("model")));
    }
    if (!settings.model)
        FailUsage(QStringLiteral("unknown model '%1'; choose one of %2").arg(parser.value(QStringLiteral("model")), CatalogueIds().join(QStringLiteral(", "))));
    const bool longReply = ReplyNamesDevice(*settings.model);
    // Here too only a typed option counts: --version has the default 1, and testing its value
    // would refuse every model with short replies.
    if (!longReply && (parser.isSet(QStringLiteral("kind")) || parser.isSet(QStringLiteral("version"))))
        FailUsage(QStringLiteral("%1 sends short replies, which carry no kind or version").arg(settings.model->Id()));
    // A typed kind wins over the model's own. A negative deviceKind such as -1 is raised to 0
    // before the cast, which would otherwise turn it into 255.
    settings.kind = quint8(parser.isSet(QStringLiteral("kind")) ? NumberOption(parser, QStringLiteral("kind"), 255)
                                                               : qMax(0, settings.model->deviceKind));
    settings.version = quint8(NumberOption(parser, QStringLiteral("version"), 255));
    settings.misbehaviour.silent = parser.isSet(QStringLiteral("silent"));
    settings.misbehaviour.garbledReplies = NumberOption(parser, QStringLiteral("garble"), 1000);
    settings.misbehaviour.strayReplies = NumberOption(parser, QStringLiteral("stray"), 1000);
    settings.misbehaviour.changedOnWrite = NumberOption(parser, QStringLiteral("change"), settings.model->imageSize);
    settings.delayMs = NumberOption(parser, QStringLiteral("delay"), 600'000);
    settings.paced = parser.isSet(QStringLiteral("pace"));
    settings.misbehaviour.answerFrom = NumberOption(parser, QStringLiteral("answer-from"), 1000);
    settings.misbehaviour.silentOnWrite = parser.isSet(QStringLiteral("silent-on-write"));
    settings.misbehaviour.lostAfterWrite = NumberOption(parser, QStringLiteral("lose-after-write"), 1000);
    if (parser.isSet(QStringLiteral("reply-size")))
        settings.misbehaviour.replyImageSize = NumberOption(parser, QStringLiteral("reply-size"), layout::MaxImageSize);
    settings.shape.pieceBytes = NumberOption(parser, QStringLiteral("split"), 1000);
    settings.shape.gapMs = NumberOption(parser, QStringLiteral("gap"), 600'000);
    settings.shape.trailingAfterMs = NumberOption(parser, QStringLiteral("trailing-after"), 600'000);
    if (parser.isSet(QStringLiteral("trailing"))) {
        const QString hex = parser.value(QStringLiteral("trailing"));
        settings.shape.trailing = QByteArray::fromHex(hex.toLatin1());
        // fromHex skips characters that are not hex, so the bytes are turned back into text and
        // compared. 0D0A comes back as 0d0a and passes; 0D 0A with a space, or D0A, also comes
        // back as 0d0a, which differs from what was typed, and is refused. Lowering the typed text
        // lets upper and lower case in.
        if (settings.shape.trailing.isEmpty() || settings.shape.trailing.toHex() != hex.toLatin1().toLower())
            FailUsage(QStringLiteral("--trailing needs bytes in hex such as 0D0A, not '%1'").arg(hex));
    }
    if (parser.isSet(QStringLiteral("hang-up-after")))
        settings.shape.hangUpAfter = NumberOption(parser, QStringLiteral("hang-up-after"), 1000);
    if (parser.isSet(QStringLiteral("endless"))) {
        settings.endless = true;
        // The word must be exactly random, in lower case. Other text has to be a number: --endless
        // 85 sets the byte 85, and Random is refused.
        if (parser.value(QStringLiteral("endless")) != QLatin1String("random"))
            settings.endlessByte = quint8(NumberOption(parser, QStringLiteral("endless"), 255));
    }
    if (parser.isSet(QStringLiteral("replug"))) {
        settings.replugMs = ParseReplugTimes(parser.value(QStringLiteral("replug")));
        if (!settings.replugMs)
            FailUsage(QStringLiteral("--replug needs two times in seconds such as 2.0,1.0, not '%1'").arg(parser.value(QStringLiteral("replug"))));
    }
    if (parser.isSet(QStringLiteral("next"))) {
        if (!settings.replugMs)
            FailUsage(QStringLiteral("--next needs --replug"));
        const auto next = ParsePluggedDevices(parser.value(QStringLiteral("next")));
        if (!next)
            FailUsage(QStringLiteral("--next needs models such as KV717LD,KV717ZH8:silent-on-write; choose of %1, not '%2'")
                          .arg(CatalogueIds().join(QStringLiteral(", ")), parser.value(QStringLiteral("next"))));
        settings.next = *next;
    }
    return settings;
}

/// The device plugged in as number (2 and on): a fresh one of its model, from the factory.
std::unique_ptr<SimulatedDevice> FreshDevice(const SimSettings &settings, int number)
{
    // Device 1 is made in main, so number 2 maps to entry 0 of next. With two entries, devices 2
    // and 3 take them and device 4 falls back to the first device's model.
    const qsizetype turn = number - 2;
    const PluggedDevice plugged = turn < settings.next.size() ? settings.next[turn] : PluggedDevice{settings.model, false};
    // The version rises by one with each plugging: after --version 5, device 2 gets 6 and device 3
    // gets 7. The cast wraps, so 255 is followed by 0. The kind is the plugged model's own,
    // whatever --kind said.
    auto device = std::make_unique<SimulatedDevice>(*plugged.model, quint8(qMax(0, plugged.model->deviceKind)),
                                                    quint8(settings.version + number - 1));
    // A copy, so that an entry's own flag does not stick to the devices after it. An entry can add
    // silence on writes but not lift it: --silent-on-write holds for every later device too.
    Misbehaviour misbehaviour = settings.misbehaviour;
    misbehaviour.silentOnWrite = misbehaviour.silentOnWrite || plugged.silentOnWrite;
    device->setMisbehaviour(misbehaviour);
    return device;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("progkv717-sim"));
    const SimSettings settings = Parse(app);

    // Held through a pointer because replugging swaps the object. The handlers below capture the
    // variable itself, so they find whichever device is current.
    auto device = std::make_unique<SimulatedDevice>(*settings.model, settings.kind, settings.version);
    if (!settings.image.isEmpty())
        device->setImage(settings.image);
    device->setMisbehaviour(settings.misbehaviour);

    PseudoTerminal line;
    if (!line.open()) {
        Log(QStringLiteral("cannot open a pseudo-terminal: %1").arg(line.errorString()));
        return StartError;
    }
    // Each direction has its own pacer. Bytes go from line through incoming to the device, and its
    // replies pass through delivery and outgoing back to line. The endless stream joins at
    // outgoing, so --pace governs it as well.
    LinePacer incoming(settings.paced);
    LinePacer outgoing(settings.paced);
    ReplyDelivery delivery(settings.shape);
    EndlessStream stream(settings.endlessByte);
    QObject::connect(&line, &PseudoTerminal::received, &incoming, &LinePacer::push);
    QObject::connect(&outgoing, &LinePacer::released, &line, &PseudoTerminal::write);
    QObject::connect(&delivery, &ReplyDelivery::bytes, &outgoing, &LinePacer::push);
    QObject::connect(&stream, &EndlessStream::bytes, &outgoing, &LinePacer::push);
    // The line going down takes the simulator with it: its terminal goes away.
    QObject::connect(&delivery, &ReplyDelivery::hangUp, &app, [] {
        Log(QStringLiteral("hanging up in the middle of a reply"));
        QCoreApplication::exit(0);
    });
    // Without --replug the two ones are mere fillers: start is not called, and the handler of
    // incoming bytes does not ask the schedule.
    PlugSchedule schedule(settings.replugMs ? settings.replugMs->first : 1, settings.replugMs ? settings.replugMs->second : 1);
    QObject::connect(&schedule, &PlugSchedule::unplugged, &app, [](int number) {
        Log(QStringLiteral("device %1 unplugged").arg(number));
    });
    QObject::connect(&schedule, &PlugSchedule::pluggedIn, &app, [&](int number) {
        device = FreshDevice(settings, number);
        Log(QStringLiteral("device %1 plugged in: %2").arg(number).arg(device->model().Id()));
    });
    QObject::connect(&incoming, &LinePacer::released, &app, [&](const QByteArray &bytes) {
        // Bytes sent while no device is on the line reach nobody.
        if (settings.replugMs && !schedule.plugged())
            return;
        // One batch of bytes can yield any number of answers, each logged and timed by itself.
        // receive has returned before a timer starts, so --delay holds back the reply and not the
        // device's handling of the request.
        for (const Answer &answer : device->receive(bytes)) {
            const char *what = answer.command == frame::WriteCommand ? "write" : "read";
            if (settings.endless) {
                Log(QStringLiteral("%1 request, answering with an endless stream").arg(QLatin1String(what)));
                QTimer::singleShot(settings.delayMs, &stream, &EndlessStream::start);
                continue;
            }
            // An empty reply stands for a request that the device leaves unanswered. It is logged,
            // so this silence can be told from a request that never arrived.
            if (answer.reply.isEmpty()) {
                Log(QStringLiteral("%1 request, no answer").arg(QLatin1String(what)));
                continue;
            }
            Log(QStringLiteral("%1 request, answering with %2 bytes").arg(QLatin1String(what)).arg(answer.reply.size()));
            // The lambda carries its own copy of the reply, because answer is gone when the timer
            // fires. Even a delay of 0 waits until control is back in the event loop, so send does
            // not run inside this handler.
            QTimer::singleShot(settings.delayMs, &delivery, [&delivery, reply = answer.reply] { delivery.send(reply); });
        }
    });

    std::printf("%s\n", qPrintable(line.slavePath()));
    // stdout is usually buffered in blocks when it is a pipe. Without the flush, a program waiting
    // for the path might not get it while the simulator sits in app.exec.
    std::fflush(stdout);
    Log(QStringLiteral("%1 ready").arg(settings.model->Id()));
    if (settings.replugMs)
        schedule.start();
    return app.exec();
}
