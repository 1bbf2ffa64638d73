#include "cli/Command.h"
#include "cli/Commands.h"

#include "files/Journal.h"
#include "model/DeviceCatalogue.h"

#include <QDir>
#include <QFileInfo>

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
    // A file in the folder's place would list as an empty journal.
    const QFileInfo place(journal.folder());
    if (place.exists() && !place.isDir()) {
        Err(QStringLiteral("%1: the journal's place is taken by a file, not a folder; move the file away.\n")
                .arg(QDir::toNativeSeparators(journal.folder())));
        return ExitFailure;
    }
    if (parser.isSet(folder)) {
        Out(QDir::toNativeSeparators(journal.folder()) + QLatin1Char('\n'));
        return ExitSuccess;
    }
    const std::optional<QString> modelId = parser.isSet(model) ? ModelIdOf(parser.value(model)) : std::nullopt;
    if (parser.isSet(model) && !modelId)
        return UsageError(parser, QStringLiteral("Unknown model: %1 (models: %2)")
                                      .arg(parser.value(model), CatalogueIds().join(QStringLiteral(", "))));
    qsizetype limit = -1;
    if (parser.isSet(count)) {
        bool ok = false;
        limit = parser.value(count).toLongLong(&ok);
        if (!ok || limit < 0)
            return UsageError(parser, QStringLiteral("-n expects a number of entries, not %1.").arg(parser.value(count)));
    }

    QString text;
    qsizetype listed = 0;
    for (const JournalEntry &entry : journal.Entries()) {
        if (listed == limit)
            break;
        if (modelId && entry.model != *modelId)
            continue;
        text += QStringLiteral("%1\t%2\t%3\t%4\t%5")
                    .arg(entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), entry.model, entry.event,
                         QDir::toNativeSeparators(entry.path), entry.source);
        // The name holds no tab or line break: the card refuses control characters.
        if (!entry.objectName.isEmpty())
            text += QLatin1Char('\t') + entry.objectName;
        text += QLatin1Char('\n');
        ++listed;
    }
    Out(text);
    return ExitSuccess;
}

} // namespace kv717::cli
