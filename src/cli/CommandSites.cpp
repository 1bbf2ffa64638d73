/*
 * Runs the sites command: lists and searches the local site index, shows a site's history, writes
 * out its current configuration, and exports, imports or rebuilds. RunSites first settles that the
 * options fit together, then opens the index, and only then turns to the one action asked for.
 * Actions on a single site go through FindSite, which turns the user's text into an id;
 * ListHistory and GetSite work from that id. Both also look into the laptop's team state, but only
 * when its file exists already. Results go to stdout and complaints to stderr, so JSON output
 * stays parseable.
 */
#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/NativeNames.h"

#include "journal/Journal.h"
#include "library/IndexUpkeep.h"
#include "library/SiteArchive.h"
#include "library/SiteHistory.h"
#include "library/SiteIndex.h"
#include "library/VersionBytes.h"
#include "platform/SaveWhole.h"
#include "team/Heads.h"
#include "team/TeamState.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kv717::cli {
namespace {

// Stored times are shown in the laptop's own zone, to the second; the JSON forms keep the
// milliseconds.
QString TimeText(const QDateTime &time) { return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Holds what a text line shows and more: the zone names, the card's fields by key and the visit
// time with milliseconds.
QJsonObject SiteJson(const SiteSummary &site)
{
    QJsonObject zones;
    // JSON keys are text, so zone numbers are turned into strings. QJsonObject orders its keys as
    // text as well, which puts "10" before "2": a reader who wants zone order must sort by number.
    for (auto zone = site.card.zoneNames.cbegin(); zone != site.card.zoneNames.cend(); ++zone)
        zones.insert(QString::number(zone.key()), zone.value());
    QJsonObject object{{QStringLiteral("id"), site.id},
                       {QStringLiteral("title"), site.Title()},
                       {QStringLiteral("models"), QJsonArray::fromStringList(site.models)},
                       {QStringLiteral("lastVisit"), site.lastVisit.toLocalTime().toString(Qt::ISODateWithMs)},
                       {QStringLiteral("notWritten"), site.notWritten},
                       {QStringLiteral("zones"), zones}};
    // Inserted last, and insert() replaces an equal key: a card field must not have a key used
    // above, such as "id" or "title", or it would overwrite that value.
    for (const CardField field : CardFields)
        object.insert(CardFieldKey(field), site.card.Field(field));
    return object;
}

/// One line a site: id, name, address, account, models, last visit, the mark.
QString SiteLine(const SiteSummary &site)
{
    // A site without the mark keeps an empty last field, so the number of columns does not change.
    return QStringList{QString::number(site.id), site.Title(), site.card.Field(CardField::Address),
                       site.card.Field(CardField::Account), site.models.join(QLatin1Char(' ')),
                       TimeText(site.lastVisit), site.notWritten ? NotWrittenMark() : QString()}
               .join(QLatin1Char('\t')) +
           QLatin1Char('\n');
}

/// The site a SITE argument names: its id as listed, or its name when only one site has it.
std::optional<qint64> FindSite(const SiteIndex &index, const QString &text)
{
    bool isNumber = false;
    const qint64 id = text.toLongLong(&isNumber);
    // The id is tried first, and a number that is no site's id falls through to the names. So "12"
    // means site 12 if there is one, and otherwise a site whose name is "12".
    if (isNumber && index.Site(id))
        return id;
    QList<SiteSummary> named;
    for (const SiteSummary &site : index.Search(text)) {
        // The search is wider than a name, so its hits are narrowed to titles equal to the whole
        // text, in any letter case. "School" may find "School 5" too, but that title differs and
        // is dropped.
        if (site.Title().compare(text, Qt::CaseInsensitive) == 0)
            named << site;
    }
    if (named.size() == 1)
        return named.first().id;
    if (named.isEmpty()) {
        Err(QStringLiteral("No site is named %1; progkv717-cli sites WORDS finds it.\n").arg(text));
        return std::nullopt;
    }
    QString lines;
    for (const SiteSummary &site : std::as_const(named))
        lines += SiteLine(site);
    // The text and the lines go in by one arg() call because both hold free text: with separate
    // calls, a "%3" inside the typed name would be taken for a place to fill.
    Err(QStringLiteral("%1 sites are named %2; give the id of one (the first column):\n%3")
            .arg(named.size())
            .arg(text, lines));
    return std::nullopt;
}

// Prints a site's versions in the order the index gives them, with the state of its file and its
// changes for each. Reading a version's file is how its state is found, so a long history means as
// many reads.
int ListHistory(const SiteIndex &index, qint64 siteId, bool json)
{
    // A copy of its own, since the sender's name is written over "who" below.
    QList<SiteVersion> versions = index.History(siteId);
    // A version sent to the team library names who sent it, as the server recorded it.
    if (QFileInfo::exists(TeamState::DefaultFile())) {
        TeamState team;
        // Open() returns the error, so an empty result means success. A team state that cannot be
        // opened is passed over in silence: the history is still whole, only with the names
        // recorded locally.
        if (!team.Open()) {
            for (SiteVersion &version : versions) {
                // The sender is looked up by a key made of the version's place, time, event and
                // content hash. An empty answer leaves the local name as it was.
                const QString sender =
                    team.SenderOf(LocalVersionKey(version.place, version.time, version.event, version.contentHash));
                if (!sender.isEmpty())
                    version.who = sender;
            }
        }
    }
    QJsonArray array;
    QString text;
    for (qsizetype i = 0; i < versions.size(); ++i) {
        const SiteVersion &version = versions[i];
        const QString state = VersionStateText(ReadVersion(index, version).state);
        // The whole list and a position are passed, because the changes depend on a neighbour in
        // the list as well as on the version itself. No value and an empty list are different
        // answers: the first gives no comparison, the second one without changes.
        const std::optional<QStringList> changes = ChangesSincePrevious(index, versions, i);
        if (json) {
            QJsonObject object{{QStringLiteral("time"), version.time.toLocalTime().toString(Qt::ISODateWithMs)},
                               {QStringLiteral("event"), version.event},
                               {QStringLiteral("model"), version.model},
                               {QStringLiteral("who"), version.who},
                               {QStringLiteral("place"), version.place},
                               {QStringLiteral("source"), version.source},
                               {QStringLiteral("state"), state}};
            // JSON keeps the two apart, leaving "changes" out or giving an empty array; the text
            // form prints no change lines in either case.
            if (changes)
                object.insert(QStringLiteral("changes"), QJsonArray::fromStringList(*changes));
            array.append(object);
            continue;
        }
        text += QStringList{TimeText(version.time), version.event, version.model, version.who, version.place, state}
                    .join(QLatin1Char('\t')) +
                QLatin1Char('\n');
        for (const QString &line : changes.value_or(QStringList()))
            text += QStringLiteral("    %1\n").arg(line);
    }
    Out(json ? QString::fromUtf8(QJsonDocument(array).toJson()) : text);
    return ExitSuccess;
}

/// A site's current configuration: its one head in the team library, else its newest version.
int GetSite(const SiteIndex &index, qint64 siteId, const QString &model, const QString &versionId, const QString &out)
{
    // A laptop that never synced has no team state, and gets none made by a read.
    const bool teamKnown = QFileInfo::exists(TeamState::DefaultFile());
    // Stays unopened when there is no file; the uses below that read from it are therefore guarded
    // by teamKnown.
    TeamState team;
    // Here a failure to open does end the command, unlike in ListHistory: without the team state a
    // diverged site could not be told from a settled one.
    if (const std::optional<QString> failed = teamKnown ? team.Open() : std::nullopt) {
        Err(*failed + QLatin1Char('\n'));
        return ExitFailure;
    }
    // Dereferenced without a test, so the caller must pass the id of a site in the index, as
    // FindSite returns.
    const std::optional<SiteSummary> site = index.Site(siteId);
    const QString key = LocalSiteKey(site->card.Field(CardField::Name), site->card.Field(CardField::Address),
                                     site->card.Field(CardField::Account), site->group);
    // The team library has its own site ids; the local card and group form the key that leads to
    // one. A site without an entry there gets an empty id.
    const QString teamId = teamKnown ? team.Sites().value(key).id : QString();
    QByteArray bytes;
    if (!versionId.isEmpty()) {
        const std::optional<TeamVersion> version = teamKnown ? team.Version(versionId) : std::nullopt;
        // The version must belong to this site, or an id copied from another site's list would
        // write that site's settings under this one's name.
        if (!version || version->siteId != teamId) {
            Err(QStringLiteral("%1 has no version %2; progkv717-cli team status names the heads of a diverged site.\n")
                    .arg(site->Title(), versionId));
            return ExitFailure;
        }
        bytes = version->bytes;
    } else {
        QList<TeamVersion> heads;
        for (const QString &id : teamKnown ? HeadsBySite(team.Links()).value(teamId) : QStringList()) {
            const std::optional<TeamVersion> head = team.Version(id);
            // The model is filtered before the heads are counted. A site with one head for model A
            // and one for model B counts two without --model and is refused below, but with
            // --model A it counts one and is written.
            if (head && (model.isEmpty() || head->model == model))
                heads << *head;
        }
        // The command does not choose between heads: it lists their ids, so that the user can name
        // one with --version.
        if (heads.size() > 1) {
            QString lines;
            for (const TeamVersion &head : std::as_const(heads))
                lines += QStringLiteral("  %1\t%2\t%3\n")
                             .arg(head.id, head.sender.isEmpty() ? head.who : head.sender, TimeText(head.made));
            Err(QStringLiteral("%1 has diverged: %2 versions were made apart. Take one with --version ID and save the "
                               "settings it should keep; that version settles it:\n%3")
                    .arg(site->Title())
                    .arg(heads.size())
                    .arg(lines));
            return ExitFailure;
        }
        // A single head in the team library goes before the local history, without a comparison of
        // their times.
        if (heads.size() == 1) {
            bytes = heads.first().bytes;
        } else {
            // No head fits, so the local history decides: the first version of the wanted model
            // whose content is present is taken. If the first one's file is gone and the second
            // one's is there, the second is written.
            for (const SiteVersion &version : index.History(siteId)) {
                if (!model.isEmpty() && version.model != model)
                    continue;
                const VersionContent content = ReadVersion(index, version);
                if (content.state == VersionState::Present) {
                    bytes = content.bytes;
                    break;
                }
            }
        }
    }
    // Empty bytes stand for "nothing found", so an empty configuration is never written over OUT.
    if (bytes.isEmpty()) {
        Err(QStringLiteral("%1 has no configuration%2 whose file is still there.\n")
                .arg(site->Title(), model.isEmpty() ? QString() : QStringLiteral(" of ") + model));
        return ExitFailure;
    }
    if (const std::optional<FileFailure> failed = SaveWhole(out, bytes)) {
        Err(failed->Text() + QLatin1Char('\n'));
        return ExitFailure;
    }
    return ExitSuccess;
}

} // namespace

// Option mistakes are sorted out before the index is opened, since opening it may fill it or move
// a damaged file aside.
int RunSites(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The site library: every site whose configuration passed through the\n"
        "program, named by its object card (configurations without a named card are\n"
        "listed as \"Без объекта\" by model). Without options, lists the sites\n"
        "matching every WORD (the start of any word of the name, address, account,\n"
        "phone, notes or zone names, in any letter case), one a line: id, name,\n"
        "address, account, models, last visit and \"не записано в прибор\" when the\n"
        "newest saved or edited configuration is not what the device last held.\n"
        "SITE is an id from that list or a site's name. The index lives beside the\n"
        "journal and is kept as configurations are read, written and saved."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print JSON instead of tab-separated lines."));
    const QCommandLineOption history(QStringLiteral("history"),
                                     QStringLiteral("A site's versions, newest first, each with what changed since the "
                                                    "one before it."),
                                     QStringLiteral("SITE"));
    const QCommandLineOption rebuild(QStringLiteral("rebuild"),
                                     QStringLiteral("Make the index again from the journal and the files saved into."));
    const QCommandLineOption exportSite(QStringLiteral("export"),
                                        QStringLiteral("Write a site's configurations and history into the zip archive OUT."),
                                        QStringLiteral("SITE"));
    const QCommandLineOption importSite(QStringLiteral("import"),
                                        QStringLiteral("Add the configurations of a site's archive the library lacks."),
                                        QStringLiteral("ARCHIVE"));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The archive --export writes."), QStringLiteral("OUT"));
    const QCommandLineOption get(QStringLiteral("get"),
                                 QStringLiteral("Write a site's current configuration into OUT: the newest, or its one "
                                                "head in the team library."),
                                 QStringLiteral("SITE"));
    const QCommandLineOption model(QStringLiteral("model"), QStringLiteral("--get: the configuration of this model."),
                                   QStringLiteral("MODEL"));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("--get: this version of the team library (a diverged site's head)."),
                                     QStringLiteral("ID"));
    parser.addOptions({json, history, rebuild, exportSite, importSite, output, get, model, version});
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("sites"), QStringLiteral("This command."), QStringLiteral("sites"));
    parser.addPositionalArgument(QStringLiteral("WORDS"), QStringLiteral("Words the sites listed match."),
                                 QStringLiteral("[WORDS...]"));
    // parse() only reports an error and leaves the ending to this function; process() would print
    // and exit the program by itself. For the same reason --help is handled by hand.
    if (!parser.parse(arguments))
        return UsageError(parser, parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        Out(parser.helpText());
        return ExitSuccess;
    }
    // The first positional argument is the command's own name.
    const QStringList words = parser.positionalArguments().mid(1);
    // Counts the options that choose an action. "--history 3 --rebuild" gives 2 and is refused;
    // "--get 3 Main" gives 1 but has a word left over and is refused too. A new action must be
    // added to this sum.
    const int actions = int(parser.isSet(history)) + int(parser.isSet(rebuild)) + int(parser.isSet(exportSite)) +
                        int(parser.isSet(importSite)) + int(parser.isSet(get));
    if (actions > 1 || (actions == 1 && !words.isEmpty()))
        return UsageError(parser, QStringLiteral("give words, --history, --rebuild, --export, --import or --get, one at a time."));
    if (parser.isSet(get) && !parser.isSet(output))
        return UsageError(parser, QStringLiteral("--get needs -o FILE."));
    // The inequality catches both mistakes at once: --export without -o, and -o without --export.
    // --get is exempt because it takes -o too and was tested just above.
    if (!parser.isSet(get) && parser.isSet(exportSite) != parser.isSet(output))
        return UsageError(parser, QStringLiteral("--export needs -o OUT, and -o is for --export only."));
    if ((parser.isSet(model) || parser.isSet(version)) && !parser.isSet(get))
        return UsageError(parser, QStringLiteral("--model and --version are for --get only."));
    std::optional<QString> modelId;
    // Assigns inside the condition: the model is looked up only when --model is given, and an
    // unknown one leaves modelId empty and ends here.
    if (parser.isSet(model) && !(modelId = ModelIdOf(parser.value(model))))
        return UsageError(parser, QStringLiteral("unknown model: %1").arg(parser.value(model)));

    SiteIndex index;
    if (const std::optional<QString> failed = OpenFilled(index)) {
        Err(*failed + QLatin1Char('\n'));
        return ExitFailure;
    }
    // Only a notice: the index has been made anew by now and the command goes on with it.
    if (!index.MovedAside().isEmpty())
        Err(QStringLiteral("%1 was damaged or not this program's: kept as %2, the index made again from the journal.\n")
                .arg(ShownName(index.file()), ShownName(index.MovedAside())));

    if (parser.isSet(rebuild)) {
        // An index just made was filled from the journal already.
        if (!index.Made()) {
            if (const std::optional<QString> failed = index.Rebuild(Journal())) {
                Err(*failed + QLatin1Char('\n'));
                return ExitFailure;
            }
        }
        Out(QStringLiteral("%1 sites indexed in %2.\n").arg(index.Search({}).size()).arg(ShownName(index.file())));
        return ExitSuccess;
    }
    if (parser.isSet(get)) {
        const std::optional<qint64> site = FindSite(index, parser.value(get));
        if (!site)
            return ExitFailure;
        // An empty model or version id means that the option was not given, and GetSite then does
        // not narrow its choice by it.
        return GetSite(index, *site, modelId.value_or(QString()), parser.value(version), parser.value(output));
    }
    if (parser.isSet(history) || parser.isSet(exportSite)) {
        // The site comes from whichever of the two options was given; the count of actions above
        // has ruled out both.
        const std::optional<qint64> site = FindSite(index, parser.value(parser.isSet(history) ? history : exportSite));
        if (!site)
            return ExitFailure;
        if (parser.isSet(history))
            return ListHistory(index, *site, parser.isSet(json));
        ArchiveOutcome outcome;
        if (const std::optional<QString> failed = ExportSite(index, *site, parser.value(output), outcome)) {
            Err(*failed + QLatin1Char('\n'));
            return ExitFailure;
        }
        Out(QStringLiteral("%1 versions exported to %2.\n").arg(outcome.versions).arg(parser.value(output)));
        // Versions left out do not make the export a failure: the archive is written and the exit
        // code stays a success.
        if (outcome.skipped > 0)
            Err(QStringLiteral("%1 versions left out: their files are missing or changed.\n").arg(outcome.skipped));
        return ExitSuccess;
    }
    if (parser.isSet(importSite)) {
        // The same outcome type as for export, but "skipped" here counts versions the library held
        // already, which is no loss and so goes to stdout with the result.
        ArchiveOutcome outcome;
        if (const std::optional<QString> failed = ImportSite(index, parser.value(importSite), outcome)) {
            Err(*failed + QLatin1Char('\n'));
            return ExitFailure;
        }
        Out(QStringLiteral("%1 versions added, %2 held already.\n").arg(outcome.versions).arg(outcome.skipped));
        return ExitSuccess;
    }

    // Without words this is an empty search, the same one --rebuild uses to count the sites
    // indexed.
    const QList<SiteSummary> sites = index.Search(words.join(QLatin1Char(' ')));
    if (parser.isSet(json)) {
        QJsonArray array;
        for (const SiteSummary &site : sites)
            array.append(SiteJson(site));
        Out(QString::fromUtf8(QJsonDocument(array).toJson()));
    } else {
        QString text;
        for (const SiteSummary &site : sites)
            text += SiteLine(site);
        Out(text);
    }
    return ExitSuccess;
}

} // namespace kv717::cli
