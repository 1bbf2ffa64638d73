#pragma once

// Shared pieces of the command line: the command table, exit codes, output
// and argument parsing.

#include "cli/ExitCode.h"

#include "model/ProgramState.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace kv717::cli {

/// One command of the tool.
struct Command {
    /// The word that selects the command.
    const char *name;
    /// One line for the tool's help.
    const char *summary;
    /// Runs the command. arguments are the program, the command word and what follows.
    int (*run)(const QStringList &arguments);
    /// Lays out pages with the toolkit's fonts: runs in a GUI application on the offscreen platform.
    bool laysOutPages = false;
};

/// Every command, in the order the help lists them.
std::span<const Command> Commands();

/// Writes text to stdout as UTF-8.
void Out(const QString &text);
/// Writes bytes to stdout as they are (file names in the system's own encoding).
void OutBytes(const QByteArray &bytes);
/// Writes text to stderr as UTF-8.
void Err(const QString &text);

/// A positional argument a command expects.
struct Positional {
    QString name;         ///< as the help shows it
    QString description;  ///< one line for the help
};

/// Parses arguments (program, command word, rest) for a command that takes
/// exactly the given positional arguments, none of them empty; the parser may carry options.
/// Returns the exit code when the command must stop here (help shown: success;
/// bad arguments: usage error, reported on stderr); otherwise nothing, and
/// values holds the positional arguments after the command word.
std::optional<int> ParseCommand(QCommandLineParser &parser, const QStringList &arguments,
                                const QList<Positional> &expected, QStringList &values);

/// Parses arguments for a command whose one positional argument is a
/// configuration file, as ParseCommand does; fileName receives it.
std::optional<int> ParseFileCommand(QCommandLineParser &parser, const QStringList &arguments, QString &fileName);

/// Reports a usage error with the command's help and returns its exit code.
int UsageError(const QCommandLineParser &parser, const QString &problem);

/// Loads a configuration file the way the window opens one: the file's model
/// becomes current and its image is loaded. On refusal prints the reader's
/// message (or why the file could not be opened) on stderr and returns false.
/// A damaged card is dropped, said on stderr, and the file loads.
/// The file is found under exactly the bytes of its name on the command line.
bool OpenConfigFile(const QString &fileName, ProgramState &state);

/// The catalogue id that text names in any letter case, for model arguments.
std::optional<QString> ModelIdOf(const QString &text);

/// The option -o / --output naming where a command writes; "-" is stdout.
QCommandLineOption OutputOption(const QString &description);

/// The option --force: replace an output that is no configuration file, or one the
/// journal cannot keep a copy of.
QCommandLineOption ForceOption();

/// The name given with the output option. Returns the usage error's exit code
/// when it is missing (and required) or empty, or when it names one of inputs
/// (the command's input files; "-" is stdin), and the failure's when a folder,
/// a pipe, a socket or a device stands there: nothing is written then.
std::optional<int> TakeOutput(const QCommandLineParser &parser, const QCommandLineOption &output, bool required,
                              QString &name, const QStringList &inputs = {});

/// How WriteOutput treats a file that is there already.
struct OutputRules {
    /// The bytes are a configuration file: a file that is no readable configuration
    /// is not replaced by them.
    bool configuration = false;
    /// Replace it all the same (--force): a file that is no configuration, or one
    /// whose copy the journal cannot keep.
    bool force = false;
};

/// Writes bytes to the output named with the output option: stdout for "-", else
/// the file under exactly the bytes of its name, replaced whole; a folder, a
/// pipe, a socket or a device there is refused. A configuration file there
/// already keeps its earlier bytes in the journal ("overwritten") when they
/// differ; any other file is replaced without a copy. Without force, a journal
/// that cannot keep them, or (for a configuration) a file that is no
/// configuration, leaves it untouched with exit code 1. Returns the exit code.
int WriteOutput(const QString &name, const QByteArray &bytes, const OutputRules &rules = {});

/// Reads an input file whole, or stdin for "-" when stdinAllowed: at most one byte
/// over limit, so an endless stream stops being read there and the reader can name
/// the size. Says why on stderr and returns nothing when it cannot be read.
std::optional<QByteArray> ReadInput(const QString &name, qint64 limit, bool stdinAllowed);

} // namespace kv717::cli
