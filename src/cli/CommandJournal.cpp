/*
 * Lists journal entries as tab-separated lines, or prints the journal's folder. RunJournal first
 * makes sure the journal is not refused, then handles --folder, then checks the filters, and
 * collects the lines as bytes before writing them in one go. Bytes are used because paths must
 * come out unchanged, whatever encoding the file system uses. An empty list is still a success.
 */
#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/NativeNames.h"

#include "journal/Journal.h"
#include "model/DeviceCatalogue.h"

#include <QDir>

#include <cerrno>

namespace kv717::cli {

int RunJournal(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Lists the journal's entries, the latest recorded first, one a line: time,\n"
                       "model, event, path and source (the port and the device's version, or the file\n"
                       "it replaced), separated by tabs; an entry whose card names the object adds its\n"
                       "name as a sixth column. Each entry is a configuration file: show, write or\n"
                       "open it like any other."));
    const QCommandLineOption model(QStringLiteral("model"), QStringLiteral("Only entries of MODEL."),
                                   QStringLiteral("MODEL"));
    const QCommandLineOption count(QStringLiteral("n"), QStringLiteral("Only the newest N entries."),
                                   QStringLiteral("N"));
    const QCommandLineOption folder(QStringLiteral("folder"), QStringLiteral("Print only the journal's folder."));
    parser.addOptions({model, count, folder});
    QStringList values;
    if (const auto stop = ParseCommand(parser, arguments, {}, values))
        return *stop;

    const Journal journal;
    // A journal that is refused would list as an empty one.
    if (const std::optional<FileFailure> refused = journal.Refusal()) {
        // ENOTDIR means a file stands where the folder belongs, which calls for different advice
        // than a folder that is refused.
        if (refused->code == ENOTDIR)
            Err(QStringLiteral("%1: the journal's place is taken by a file, not a folder; move the file away.\n")
                    .arg(ShownName(refused->path)));
        else
            Err(QStringLiteral("%1; the journal is not used. Move it away to start a new journal.\n").arg(refused->Text()));
        return ExitFailure;
    }
    // Paths go out as the bytes they are, so that they can be given back to the program.
    if (parser.isSet(folder)) {
        // --folder wins over the other options: it returns before --model and -n are checked. The
        // path is shown with the platform's separator, a backslash on Windows.
        OutBytes(journal.nativeFolder().replace('/', char(QDir::separator().unicode())) + '\n');
        return ExitSuccess;
    }
    // An empty modelId can mean no filter or an unknown name; the next test tells them apart by
    // whether --model was given.
    const std::optional<QString> modelId = parser.isSet(model) ? ModelIdOf(parser.value(model)) : std::nullopt;
    if (parser.isSet(model) && !modelId)
        return UsageError(parser, QStringLiteral("Unknown model: %1 (models: %2)")
                                      .arg(parser.value(model), CatalogueIds().join(QStringLiteral(", "))));
    // -1 stands for no limit, since listed counts up from 0 and never equals it.
    qsizetype limit = -1;
    if (parser.isSet(count)) {
        bool ok = false;
        limit = parser.value(count).toLongLong(&ok);
        // Negative numbers are refused, so a typed value cannot pass for the no-limit mark. 0 is
        // allowed and lists nothing.
        if (!ok || limit < 0)
            return UsageError(parser, QStringLiteral("-n expects a number of entries, not %1.").arg(parser.value(count)));
    }

    QByteArray text;
    qsizetype listed = 0;
    for (const JournalEntry &entry : journal.Entries()) {
        // The limit counts printed entries, not visited ones. With -n 2 and --model matching the
        // second and fourth of five entries, those two are printed and the loop stops at the
        // fifth.
        if (listed == limit)
            break;
        if (modelId && entry.model != *modelId)
            continue;
        text += QStringLiteral("%1\t%2\t%3\t")
                    .arg(entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), entry.model, entry.event)
                    .toUtf8();
        // The path and source are appended as raw bytes; passing them through QString could alter
        // names that are not valid text.
        text += entry.nativePath + '\t' + entry.nativeSource;
        // The name holds no tab or line break: the card refuses control characters.
        if (!entry.objectName.isEmpty())
            text += '\t' + entry.objectName.toUtf8();
        text += '\n';
        ++listed;
    }
    OutBytes(text);
    return ExitSuccess;
}

} // namespace kv717::cli
