#pragma once

// What the commands that talk to a device share: the port and trace options
// and running one exchange with its output.

#include "link/DeviceSession.h"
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

/// The exit code of a command whose session ended with outcome.
int ExitCodeOf(SessionOutcome outcome);

/// Runs a session of kind on the port over the state, as the window does. Prints
/// on stderr, as they happen, the status texts, the window's messages and, with
/// trace, every frame sent and every delivery received in hex behind the seconds
/// since the start. switchNote is printed when the device reports another model;
/// %1 is the device's model, %2 the model chosen. A Write names its read first and
/// names both models when it refuses a device of another. A journal that cannot be
/// written is reported in one line and changes nothing else.
SessionResult RunSession(ProgramState &state, const DeviceArguments &device, SessionKind kind,
                         const QString &switchNote);

/// The switchNote of the commands whose model comes from a configuration file.
inline constexpr char FileModelSwitchNote[] = "Note: the device is a %1, not a %2 as the file says.";

} // namespace kv717::cli
