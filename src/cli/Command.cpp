/*
 * Gives the command-line commands their shared steps: parsing arguments, reading inputs, choosing
 * an output and writing it, with results on stdout and messages on stderr. A command parses first,
 * then has its output name checked before it does its work, and hands the finished bytes to the
 * writer, which looks at the place again. The parsing and checking steps return an exit code when
 * the command must stop and nothing when it may go on. A configuration about to be replaced goes
 * to the journal before the new bytes are saved, and the index is told last.
 */
#include "cli/Command.h"

#include "cli/NativeNames.h"
#include "cli/OutputPlace.h"

#include "documents/ConfigFile.h"
#include "journal/ConfigDocument.h"
#include "journal/Journal.h"
#include "library/IndexUpkeep.h"
#include "model/DeviceCatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kv717::cli {
namespace {

constexpr char StdoutName[] = "-";

bool WriteBytes(std::FILE *stream, const QByteArray &bytes)
{
    // A short count from fwrite must not skip the flush, so the two results are taken separately.
    // Both count: fwrite may merely fill the stream's buffer, and a full disk or closed pipe can
    // then show up first in fflush.
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size());
    return std::fflush(stream) == 0 && written;
}

void Write(std::FILE *stream, const QString &text) { WriteBytes(stream, text.toUtf8()); }

/// Why the output's place takes no output, or nothing.
std::optional<QString> RefusedPlace(const QString &name, const OutputPlace &place)
{
    if (place.kind != OutputPlace::Kind::Refused)
        return std::nullopt;
    return QStringLiteral("%1: %2: nothing was written. Give - to write to stdout.\n").arg(ShownName(name), place.refusal);
}

/// True for a file whose first bytes are a configuration the reader takes.
bool IsConfiguration(const OutputPlace &place)
{
    // The reader needs a state to fill; this one is thrown away, since just the verdict matters
    // here.
    ProgramState scratch;
    return place.kind == OutputPlace::Kind::File && place.readable && ReadConfigBytes(place.head, scratch).ok;
}

} // namespace

void Out(const QString &text) { Write(stdout, text); }

void OutBytes(const QByteArray &bytes) { WriteBytes(stdout, bytes); }

void Err(const QString &text) { Write(stderr, text); }

// The caller adds its own options to the parser beforehand, because parsing happens in here. An
// exit code means help was shown or the usage was wrong; values is filled only when nothing is
// returned, and then holds exactly one non-empty text for each expected argument.
std::optional<int> ParseCommand(QCommandLineParser &parser, const QStringList &arguments,
                                const QList<Positional> &expected, QStringList &values)
{
    const QString commandWord = arguments.value(1);
    parser.addHelpOption();
    // The command word comes first so that the usage line names it.
    parser.addPositionalArgument(commandWord, QStringLiteral("This command."), commandWord);
    for (const Positional &p : expected)
        parser.addPositionalArgument(p.name, p.description);

    const bool parsed = parser.parse(arguments);
    // Help is looked at before the arguments are counted, so a command asked for --help without
    // its file still shows it.
    if (parsed && parser.isSet(QStringLiteral("help"))) {
        Out(parser.helpText());
        return ExitSuccess;
    }
    QString problem;
    if (!parsed)
        problem = parser.errorText();
    else if (parser.positionalArguments().size() != expected.size() + 1)
        problem = QStringLiteral("%1 expects %2 argument(s).").arg(commandWord).arg(expected.size());
    else {
        // The count was checked just above, so i + 1 is in range; the 1 steps over the command
        // word. With FILE expected, "check a.cfg" has two positional arguments and FILE is number
        // 1.
        for (qsizetype i = 0; i < expected.size() && problem.isEmpty(); ++i) {
            if (parser.positionalArguments().at(i + 1).isEmpty())
                problem = QStringLiteral("%1 is empty.").arg(expected.at(i).name);
        }
    }
    if (!problem.isEmpty())
        return UsageError(parser, problem);
    values = parser.positionalArguments().mid(1);
    return std::nullopt;
}

std::optional<int> ParseFileCommand(QCommandLineParser &parser, const QStringList &arguments, QString &fileName)
{
    QStringList values;
    const std::optional<int> stop =
        ParseCommand(parser, arguments, {{QStringLiteral("FILE"), QStringLiteral("A configuration file.")}}, values);
    // With nothing returned, values holds the one expected name; after a stop it may be empty, so
    // first() must not be called then.
    if (!stop)
        fileName = values.first();
    return stop;
}

// Returns the usage exit code so that a caller can report and leave in one statement. Line breaks
// inside the problem become "; ", which keeps it on one line.
int UsageError(const QCommandLineParser &parser, const QString &problem)
{
    Q_UNUSED(parser);
    // One line and where to read more: the whole help again would bury the problem.
    Err(QStringLiteral("progkv717-cli %1: %2\nTry 'progkv717-cli %1 --help'.\n")
            .arg(QCoreApplication::arguments().value(1), QString(problem).replace(QLatin1Char('\n'), QLatin1String("; "))));
    return ExitUsage;
}

// The state goes to the loader only once the file is open, so a file that cannot be opened leaves
// it untouched.
bool OpenConfigFile(const QString &fileName, ProgramState &state)
{
    QFile file;
    ConfigFileReadResult result;
    if (OpenNative(file, fileName, result.openError))
        result = LoadConfigFile(file, state);
    if (!result.ok) {
        // The file as named on the command line, the reader's text, then what to do.
        const QString problem = result.message
                                    ? QString(result.message->text).replace(QLatin1String("\r\n"), QLatin1String(" "))
                                          + QLatin1Char('\n') + result.message->detail
                                    : UnreadableFileReason(ShownName(fileName));
        Err(ShownName(fileName) + QStringLiteral(": ") + problem + QLatin1Char('\n'));
        return false;
    }
    // Card damage is a warning and not a failure: the caller still gets true and goes on with the
    // loaded settings.
    if (!result.cardDamage.isEmpty())
        Err(QStringLiteral("%1: %2: the card was dropped and the settings loaded; the file's old bytes go to the "
                           "journal when it is next replaced.\n")
                .arg(ShownName(fileName), result.cardDamage));
    return true;
}

std::optional<QString> ModelIdOf(const QString &text)
{
    const DeviceModel *model = FindModelByName(text);
    return model ? std::optional<QString>(model->Id()) : std::nullopt;
}

QCommandLineOption OutputOption(const QString &description)
{
    return QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                              description + QStringLiteral(" - writes to stdout."), QStringLiteral("OUT"));
}

QCommandLineOption ForceOption()
{
    return QCommandLineOption(QStringLiteral("force"),
                              QStringLiteral("Replace OUT even when it is no configuration file, or when the "
                                             "journal cannot keep a copy of it."));
}

// Without the option, name stays as the caller set it, and the result depends on required. The
// place is looked at with a limit of 0 because its kind is enough here; the contents are examined
// in WriteOutput.
std::optional<int> TakeOutput(const QCommandLineParser &parser, const QCommandLineOption &output, bool required,
                              QString &name, const QStringList &inputs)
{
    if (!parser.isSet(output))
        return required ? std::optional<int>(UsageError(parser, QStringLiteral("-o OUT is needed."))) : std::nullopt;
    name = parser.value(output);
    if (name.isEmpty())
        return UsageError(parser, QStringLiteral("-o names no file: give a file name, or - for stdout."));
    // Stdout has no folder, no old contents and no input file to collide with, so the checks below
    // do not apply.
    if (name == QLatin1String(StdoutName))
        return std::nullopt;
    // An input of - is stdin, which no output file can replace, so it is not compared.
    for (const QString &input : inputs) {
        if (input != QLatin1String(StdoutName) && SameFile(NativeName(name), NativeName(input)))
            return UsageError(parser, QStringLiteral("-o %1 is the command's input: it would be replaced by its own "
                                                     "result. Give another file.")
                                          .arg(ShownName(name)));
    }
    // Told before any work is done: a device is not read only to find its result has nowhere to go.
    if (const std::optional<QString> refused = RefusedPlace(name, LookAtOutput(NativeName(name), 0))) {
        Err(*refused);
        return ExitFailure;
    }
    // A bare name is resolved against the current folder: "out.cfg" given in /home/work checks
    // /home/work.
    const QFileInfo folder(QFileInfo(name).absolutePath());
    if (!folder.isDir()) {
        Err(QStringLiteral("%1: the folder %2 is not there: nothing was written.\n")
                .arg(ShownName(name), QDir::toNativeSeparators(folder.filePath())));
        return ExitFailure;
    }
    if (const std::optional<QString> blocked = OutputBlocked(NativeName(name))) {
        Err(QStringLiteral("%1: %2: nothing was done. Give another file, or - to write to stdout.\n")
                .arg(ShownName(name), *blocked));
        return ExitFailure;
    }
    return std::nullopt;
}

// The steps run from refusing to replacing: each check that can stop the command comes before
// SaveNative, so the old file is still in place when one fails.
int WriteOutput(const QString &name, const QByteArray &bytes, const OutputRules &rules)
{
    if (name == QLatin1String(StdoutName)) {
        StdoutTakesBytes();
        if (WriteBytes(stdout, bytes))
            return ExitSuccess;
        Err(QStringLiteral("stdout: %1\n").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return ExitFailure;
    }
    // Looked at afresh, since the file may have changed while the command worked, and this time
    // with enough of its head to tell a configuration.
    const OutputPlace place = LookAtOutput(NativeName(name), cf8::ReadLimit);
    if (const std::optional<QString> refused = RefusedPlace(name, place)) {
        Err(*refused);
        return ExitFailure;
    }
    const bool configuration = IsConfiguration(place);
    // An unreadable file counts as no configuration here, so a command that writes configurations
    // stops at it unless forced. Forced, it still reaches the journal attempt below.
    if (rules.configuration && !rules.force && place.kind == OutputPlace::Kind::File && !configuration) {
        Err(QStringLiteral("%1 is no configuration file; nothing was written. Give --force to replace it.\n")
                .arg(ShownName(name)));
        return ExitFailure;
    }
    // The journal keeps configurations only: a report, a card or a file forced
    // away is replaced without a copy. A file that could not be read may be a
    // configuration: the journal's attempt tells why it cannot keep it.
    const bool keep = configuration || (place.kind == OutputPlace::Kind::File && !place.readable);
    // This has to come before the save, after which the old bytes can no longer be read from the
    // file.
    const std::optional<FileFailure> failed =
        keep ? Journal().RecordOverwrittenNative(NativeName(name), bytes) : std::nullopt;
    if (failed) {
        if (!rules.force) {
            Err(QStringLiteral("The journal cannot keep a copy of %1: %2\nNothing was written. Give --force to "
                               "replace it without a copy.\n")
                    .arg(ShownName(name), failed->Text()));
            return ExitFailure;
        }
        // Under force a journal failure is only reported; the save goes ahead and can still end in
        // success.
        Err(QStringLiteral("Journal not written: %1\n").arg(failed->Text()));
    }
    if (const std::optional<QString> reason = SaveNative(name, bytes)) {
        Err(QStringLiteral("%1: %2\n").arg(ShownName(name), *reason));
        return ExitFailure;
    }
    // A name only the system's own bytes spell is not indexed: the index keeps text.
    // (Compared with UTF-8, not the local code page: Windows' ANSI page spells no Cyrillic name in UTF-8.)
    if (rules.configuration && name.toUtf8() == NativeName(name))
        NoteSavedFile(name);
    return ExitSuccess;
}

// Returns at most limit + 1 bytes. A result longer than limit tells the caller that the input was
// too big, without reading the rest of it.
std::optional<QByteArray> ReadInput(const QString &name, qint64 limit, bool stdinAllowed)
{
    QFile file;
    QString reason;
    // Where stdin is not allowed, - is taken as an ordinary file name.
    const bool open = stdinAllowed && name == QLatin1String("-") ? file.open(fileno(stdin), QIODevice::ReadOnly)
                                                                  : OpenNative(file, name, reason);
    if (!open) {
        Err(QStringLiteral("%1: %2\n").arg(ShownName(name), reason.isEmpty() ? file.errorString() : reason));
        return std::nullopt;
    }
    // A pipe gives what it has at each read.
    QByteArray bytes;
    // With a limit of 10 and a pipe that first gives 4 bytes, the next read asks for 7. An input
    // of exactly 10 bytes gets one more read, for 1 byte, which comes back empty and ends the
    // loop.
    while (bytes.size() <= limit) {
        const QByteArray chunk = file.read(limit + 1 - bytes.size());
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    // An empty chunk means either the end or a failed read, and the error state tells them apart.
    // After a failure the bytes already read are dropped, so a cut-off input is not taken for a
    // whole one.
    if (file.error() != QFileDevice::NoError) {
        Err(QStringLiteral("%1: %2\n").arg(ShownName(name), file.errorString()));
        return std::nullopt;
    }
    return bytes;
}

} // namespace kv717::cli
