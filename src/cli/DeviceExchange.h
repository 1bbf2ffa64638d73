#pragma once

// What the commands that talk to a device share: the port and trace options
// and running one exchange with its output.

#include "model/ProgramState.h"

#include <QCommandLineParser>
#include <QString>

#include <optional>

namespace kv717::cli {

/// The port and trace options of a device command, once parsed.
struct DeviceArguments {
    /// The port name as the window's port box forms it ("\\.\COM3" or a device path).
    QString portName;
    /// Print every frame sent and every delivery received.
    bool trace = false;
};

/// Adds --port PORT and --trace to parser.
void AddDeviceOptions(QCommandLineParser &parser);

/// Takes --port and --trace from a parsed parser. A missing port, or a text that
/// names no port, is a usage error: it is reported and its exit code returned.
std::optional<int> TakeDeviceOptions(const QCommandLineParser &parser, DeviceArguments &device);

/// Adds the device options to parser and parses arguments for a device command whose
/// one positional argument is a configuration file (fileName), as ParseFileCommand
/// and TakeDeviceOptions do. Returns the exit code when the command must stop here.
std::optional<int> ParseDeviceFileCommand(QCommandLineParser &parser, const QStringList &arguments, QString &fileName,
                                          DeviceArguments &device);

/// What the read before a write found.
struct Inspection {
    QString modelId;               ///< the device's model; empty for a kind the catalogue does not know
    QByteArray image;              ///< what it holds
    std::optional<int> version;    ///< its version, when its reply carries one
    int kind = -1;                 ///< the kind byte, when the reply's kind names the model
};

/// How an exchange ended.
enum class ExchangeOutcome {
    Done,           ///< the read succeeded, or the write's echo matched
    PortNotOpened,  ///< nothing was sent
    NoAnswer,       ///< no valid reply to any transmission, or the port went away
    EchoDiffered,   ///< the write was answered with an echo that differs
    OtherModel,     ///< the device is of another model than the settings to be written; nothing was written
};

/// The exit code of a command that ended with outcome.
int ExitCodeOf(ExchangeOutcome outcome);

/// Runs a Read (write false) or a Write of the state's image on the port and
/// applies the result to the state as the window does. Prints on stderr, as they
/// happen, the status texts, the window's messages and, with trace, every frame
/// sent and every delivery received in hex behind the seconds since the start.
/// switchNote is printed when the device reports another model; %1 is the
/// device's model, %2 the model chosen. What the device holds afterwards (the
/// image read, or the echo of a write) is recorded in the journal; a journal that
/// cannot be written is reported in one line and changes nothing else.
ExchangeOutcome RunExchange(ProgramState &state, const DeviceArguments &device, bool write,
                            const QString &switchNote);

/// Writes the state's image into the device as the window's Write does: first reads
/// the device (nothing is written when it does not answer validly) and records what
/// it holds as "replaced" in the journal; a device of another model than the state's
/// is not written (OtherModel, both models named on stderr). Then the write runs as
/// RunExchange runs it.
ExchangeOutcome WriteAfterReading(ProgramState &state, const DeviceArguments &device);

/// The switchNote of the commands whose model comes from a configuration file.
inline constexpr char FileModelSwitchNote[] = "Note: the device is a %1, not a %2 as the file says.";

} // namespace kv717::cli
