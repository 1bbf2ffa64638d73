#include "journal/Journal.h"

#include "documents/ConfigFile.h"
#include "journal/JournalIndex.h"
#include "model/DeviceCatalogue.h"
#include "platform/PrivateFiles.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

namespace kv717 {
namespace {

constexpr char StampFormat[] = "yyyy-MM-dd HH-mm-ss.zzz";
constexpr char Suffix[] = ".cf8";
// A model id the header of an overwritten file does not give.
constexpr char UnknownModel[] = "unknown";
// The order entries were recorded in and where each came from.
constexpr char IndexName[] = "index.tsv";
// Held while an entry is made, so programs recording at once take turns.
constexpr char LockName[] = ".lock";
// An entry being written; it takes its name only when complete.
constexpr char PartTemplate[] = ".entry-XXXXXX";
constexpr char PartPrefix[] = ".entry-";
// A part older than this was left by a program that ended while recording.
constexpr int StalePartSeconds = 60;
constexpr mode_t EntryMode = 0600;
// How long a recorder waits for another to let go of the lock: long enough for dozens
// of programs recording into a full journal at once, short enough not to seem hung.
constexpr int DefaultLockWaitMs = 10000;
// Counters tried for one stamp before giving up.
constexpr int MaxCounter = 100000;
// More of the index than any journal of Kept entries holds is not read.
constexpr qint64 IndexReadLimit = 64 * 1024 * 1024;
// Overwritten files are copied in pieces of this size, whatever their length.
constexpr qint64 CopyChunk = 64 * 1024;

struct EventName {
    JournalEvent event;
    const char *name;
};

// The one table of event names: entry names are made and recognised from it.
constexpr std::array<EventName, 6> EventNames{{
    {JournalEvent::Read, "read"},
    {JournalEvent::Written, "written"},
    {JournalEvent::Overwritten, "overwritten"},
    {JournalEvent::Unsaved, "unsaved"},
    {JournalEvent::Replaced, "replaced"},
    {JournalEvent::Carried, "carried"},
}};

const QRegularExpression &EntryName()
{
    static const QRegularExpression pattern = [] {
        QStringList names;
        for (const EventName &event : EventNames)
            names << QString::fromLatin1(event.name);
        return QRegularExpression(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.\\d{3})(?:-(\\d+))? (\\S+) "
                                                 "(%1)\\.cf8$")
                                      .arg(names.join(QLatin1Char('|'))));
    }();
    return pattern;
}

/// The date and time a stamp names, as written (held as UTC), invalid when it names
/// none. Read field by field: parsing by format costs more than the rest of a record
/// when done for every entry.
QDateTime StampOf(QStringView stamp)
{
    const auto number = [stamp](qsizetype at, qsizetype length) { return stamp.mid(at, length).toInt(); };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
    return date.isValid() && time.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
}

/// The time a stamp names read in local time, for entries the index gives none. A
/// stamp that names no local time here (written in another zone, in the hour a
/// clock change skips) is read as UTC rather than lost.
QDateTime LocalTimeOfStamp(const QDateTime &stamp)
{
    const QDateTime local(stamp.date(), stamp.time());
    return local.isValid() ? local : stamp.toLocalTime();
}

/// The match of an entry's name: stamp, counter, model and event. No match for a
/// foreign file, including one whose stamp names no date or time.
QRegularExpressionMatch MatchEntryName(const QString &fileName)
{
    QRegularExpressionMatch match = EntryName().match(fileName);
    if (match.hasMatch() && !StampOf(match.capturedView(1)).isValid())
        return {};
    return match;
}

/// The start of every entry name with this stamp and counter.
QString KeyOf(const QString &stamp, int counter)
{
    return (counter == 0 ? stamp : QStringLiteral("%1-%2").arg(stamp).arg(counter)) + QLatin1Char(' ');
}

/// The model id a configuration file's header names, when it is one of the catalogue.
QString ModelOfFile(const QByteArray &head)
{
    const QString id = QString::fromLatin1(head.mid(cf8::ModelIdOffset, cf8::FieldLength)).trimmed();
    return FindModel(id) ? id : QString::fromLatin1(UnknownModel);
}

QString Shown(const QByteArray &path) { return ShownPath(path); }

std::function<void(const JournalEntry &)> &RecordedHook()
{
    static std::function<void(const JournalEntry &)> hook;
    return hook;
}

FileFailure Failure(const QByteArray &path, int code = errno) { return {Shown(path), code != 0 ? code : EIO}; }

/// The object's name in an entry's card; the reader's bound keeps a damaged or endless entry cheap.
QString ObjectNameIn(const QByteArray &entry)
{
    // Non-blocking: a FIFO planted under an entry's name must not stall the list; a link is not read through.
    const int fd = OpenToRead(entry, true);
    if (fd < 0)
        return {};
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        CloseFile(fd);
        return {};
    }
    ProgramState scratch;
    return ReadConfigFile(file, scratch).ok ? scratch.Card.Field(CardField::Name) : QString();
}

} // namespace

/// An entry as the scan of the folder finds it, with its place in the recording order.
struct Journal::Found {
    JournalEntry entry;
    QByteArray name;
    QDateTime stamp;         // the time its name gives, as written
    QDateTime recorded;      // the time its index line gives; invalid without one
    qsizetype indexed = -1;  // line in the index; -1: not there (recorded before it, copied in, or its line lost)
    qint64 fileTime = 0;     // last change of its file, in nanoseconds: places it when the index does not
};

QString JournalEventName(JournalEvent event)
{
    for (const EventName &named : EventNames) {
        if (named.event == event)
            return QString::fromLatin1(named.name);
    }
    Q_UNREACHABLE();
}

QString DeviceSource(const QString &port, std::optional<int> version)
{
    return version ? QStringLiteral("%1, версия прибора %2").arg(port).arg(*version) : port;
}

Journal::Journal() : Journal(QString())
{
    m_native = UserDataFolder() + "/Merovata/ProgKV717/journal";
    m_folder = Shown(m_native);
}

Journal::Journal(const QString &folder)
    : m_native(NativePath(folder)), m_folder(folder), m_clock([] { return QDateTime::currentDateTime(); }),
      m_lockWaitMs(DefaultLockWaitMs)
{
}

QString Journal::DefaultFolder() { return Journal().folder(); }

QByteArray Journal::Native(const char *name) const { return m_native + '/' + name; }

std::optional<FileFailure> Journal::RecordImage(const QString &modelId, const quint8 *image, int size,
                                                JournalEvent event, const QString &source, const ObjectCard &card)
{
    const QByteArray bytes = ConfigFileBytes(modelId, image, size, card);
    return Record(modelId, event, source.toUtf8(),
                  [&bytes](int fd) -> std::optional<FileFailure> {
                      if (!WriteAll(fd, bytes.constData(), bytes.size()))
                          return FileFailure{{}, errno};
                      return std::nullopt;
                  },
                  EntryMode);
}

std::optional<FileFailure> Journal::RecordState(const ProgramState &state, JournalEvent event, const QString &source)
{
    return RecordImage(state.CurrentDevice, state.ConfigImage(), state.ImageSize, event, source, state.Card);
}

std::optional<FileFailure> Journal::RecordOverwritten(const QString &fileName, const QByteArray &newBytes)
{
    return RecordOverwrittenNative(NativePath(fileName), newBytes);
}

std::optional<FileFailure> Journal::RecordOverwrittenNative(const QByteArray &fileName, const QByteArray &newBytes)
{
    // Non-blocking: a pipe without a writer in the file's place must not hold the command.
    const int fd = OpenToRead(fileName, false);
    if (fd < 0)
        // No file there (nor a folder to hold one): nothing is replaced.
        return errno == ENOENT || errno == ENOTDIR ? std::nullopt : std::optional<FileFailure>(Failure(fileName));
    struct Closer {
        int fd;
        ~Closer() { CloseFile(fd); }
    } closer{fd};
    const std::optional<OpenedFile> earlier = Inspect(fd);
    if (!earlier)
        return Failure(fileName);
    // A device or a pipe is written to, not replaced.
    if (!earlier->regular)
        return std::nullopt;

    const auto readAt = [fd](qint64 offset, qint64 length) { return ReadAt(fd, offset, length); };
    if (earlier->size == newBytes.size() && readAt(0, newBytes.size()) == newBytes)
        return std::nullopt;

    // The path's own bytes: a name that is not UTF-8 is given back as it is.
    const QByteArray source = ResolvedPath(fileName);
    const auto copy = [&](int target) -> std::optional<FileFailure> {
        for (qint64 offset = 0;; offset += CopyChunk) {
            errno = 0;
            const QByteArray chunk = readAt(offset, CopyChunk);
            if (chunk.isEmpty() && errno != 0)
                return Failure(fileName);
            if (!WriteAll(target, chunk.constData(), chunk.size()))
                return FileFailure{{}, errno};
            if (chunk.size() < CopyChunk)
                return std::nullopt;
        }
    };
    // Never more readable than the file it keeps.
    return Record(ModelOfFile(readAt(0, cf8::FrameOffset)), JournalEvent::Overwritten, source, copy,
                  EntryMode & mode_t(earlier->mode));
}

std::optional<FileFailure> Journal::Record(const QString &modelId, JournalEvent event, const QByteArray &source,
                                           const std::function<std::optional<FileFailure>(int fd)> &write, mode_t mode)
{
    if (auto failed = MakePrivateFolder(m_native))
        return failed;
    auto lock = std::make_unique<PrivateFile>(Native(LockName), PrivateAccess::Lock);
    if (!lock->LockExclusive(m_lockWaitMs))
        return Failure(Native(LockName), lock->reason());
    // Opened before the entry is made: an index that cannot be used refuses the whole record.
    PrivateFile index(Native(IndexName), PrivateAccess::Append);
    if (index.fd() < 0)
        return Failure(Native(IndexName), index.reason());
    RemoveStaleFiles(m_native, PartPrefix, StalePartSeconds);

    // The bytes go into a file of their own and take an entry's name only when
    // complete; link never replaces a name, so a taken one moves on to the next counter.
    QByteArray part = Native(PartTemplate);
    const int fd = CreateUniqueFile(part, mode);
    if (fd < 0)
        return Failure(m_native);
    std::optional<FileFailure> failed;
    if (auto written = write(fd)) {
        failed = written->path.isEmpty() ? Failure(m_native, written->code) : *written;
        CloseFile(fd);
    } else if (const int code = SyncAndClose(fd)) {
        failed = Failure(m_native, code);
    }

    QByteArray name;
    int counter = 0;
    const QDateTime now = m_clock();
    if (!failed) {
        // A stamp and counter already used, in the same millisecond or before the clock
        // went back, by any model or event, moves on to the next counter.
        const QString stamp = now.toString(QString::fromLatin1(StampFormat));
        const QString rest = QStringLiteral("%1 %2%3").arg(modelId, JournalEventName(event), QLatin1String(Suffix));
        const QList<QByteArray> taken = NamesStartingWith(QFile::encodeName(stamp));
        const auto used = [&taken](const QByteArray &key) {
            return std::any_of(taken.cbegin(), taken.cend(), [&key](const QByteArray &name) { return name.startsWith(key); });
        };
        failed = Failure(m_native, EEXIST);
        for (; counter < MaxCounter; ++counter) {
            const QByteArray key = QFile::encodeName(KeyOf(stamp, counter));
            if (used(key))
                continue;
            name = key + QFile::encodeName(rest);
            const int code = LinkNew(part, Native(name.constData()));
            if (code == 0) {
                failed.reset();
                break;
            }
            if (code != EEXIST) {
                failed = Failure(m_native, code);
                break;
            }
        }
    }
    RemoveFile(part);
    if (failed)
        return failed;

    // The entry is kept whatever happens to its line: without one it is placed by its
    // file's time, and only loses its source.
    if (const int code = index.AppendLine(IndexLineBytes({name, source, now})))
        qWarning("Journal index not written: %s; the entry %s is kept without its source.",
                 qUtf8Printable(Failure(Native(IndexName), code).Text()), name.constData());
    m_lastEntry = QFile::decodeName(Native(name.constData()));
    Prune(name);
    // Others may record while the hook works.
    lock.reset();
    if (RecordedHook()) {
        const QByteArray path = Native(name.constData());
        RecordedHook()({now, counter, modelId, JournalEventName(event), Shown(path), path, Shown(source), source, {}});
    }
    return std::nullopt;
}

void Journal::SetRecordedHook(std::function<void(const JournalEntry &)> hook) { RecordedHook() = std::move(hook); }

std::optional<FileFailure> Journal::Refusal() const
{
    if (auto failed = CheckPrivateFolder(m_native))
        return failed;
    for (const char *name : {IndexName, LockName}) {
        if (const int reason = RefusalOf(Native(name)))
            return Failure(Native(name), reason);
    }
    return std::nullopt;
}

QList<QByteArray> Journal::NamesStartingWith(const QByteArray &prefix) const
{
    QList<QByteArray> names;
    for (const FolderEntry &file : ListFolder(m_native, false)) {
        if (file.name.startsWith(prefix))
            names << file.name;
    }
    return names;
}

qsizetype Journal::CountEntries() const
{
    const QList<FolderEntry> files = ListFolder(m_native, false);
    return std::count_if(files.cbegin(), files.cend(),
                         [](const FolderEntry &file) { return MatchEntryName(QString::fromUtf8(file.name)).hasMatch(); });
}

QList<Journal::Found> Journal::Scan() const
{
    // A folder that is a link or another user's is not read at all.
    if (CheckPrivateFolder(m_native))
        return {};
    // One walk of the folder and one read of the index serve the list and the pruning.
    QHash<QByteArray, QPair<qsizetype, IndexLine>> index;
    {
        PrivateFile file(Native(IndexName), PrivateAccess::Read);
        const QList<IndexLine> lines = ParseIndex(file.ReadAll(IndexReadLimit));
        for (qsizetype i = 0; i < lines.size(); ++i)
            index.insert(lines[i].name, {i, lines[i]});
    }

    QList<Found> indexed;
    QList<Found> loose;
    for (const FolderEntry &file : ListFolder(m_native, true)) {
        const QByteArray &name = file.name;
        const QRegularExpressionMatch match = MatchEntryName(QString::fromUtf8(name));
        if (!match.hasMatch())
            continue;
        Found entry;
        entry.name = name;
        entry.stamp = StampOf(match.capturedView(1));
        entry.entry.counter = match.captured(2).toInt();
        entry.entry.model = match.captured(3);
        entry.entry.event = match.captured(4);
        entry.entry.nativePath = Native(name.constData());
        entry.entry.path = Shown(entry.entry.nativePath);
        entry.fileTime = file.changed;
        if (const auto line = index.constFind(name); line != index.cend()) {
            entry.indexed = line->first;
            entry.entry.nativeSource = line->second.source;
            entry.entry.source = Shown(entry.entry.nativeSource);
            entry.recorded = line->second.time;
        }
        entry.entry.time = entry.recorded.isValid() ? entry.recorded.toLocalTime() : LocalTimeOfStamp(entry.stamp);
        (entry.indexed >= 0 ? indexed : loose) << entry;
    }

    // The index gives the order; an entry it lacks goes where its file's time puts it
    // among the others, so that a lost line never makes a new entry look old.
    std::sort(indexed.begin(), indexed.end(), [](const Found &a, const Found &b) { return a.indexed < b.indexed; });
    std::sort(loose.begin(), loose.end(), [](const Found &a, const Found &b) {
        if (a.fileTime != b.fileTime)
            return a.fileTime < b.fileTime;
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.entry.counter < b.entry.counter;
    });
    QList<Found> found;
    found.reserve(indexed.size() + loose.size());
    auto next = indexed.cbegin();
    for (const Found &entry : loose) {
        for (; next != indexed.cend() && next->fileTime < entry.fileTime; ++next)
            found << *next;
        found << entry;
    }
    std::copy(next, indexed.cend(), std::back_inserter(found));
    // The latest recorded first.
    std::reverse(found.begin(), found.end());
    return found;
}

QList<JournalEntry> Journal::Entries() const
{
    QList<JournalEntry> entries;
    for (const Found &found : Scan()) {
        entries << found.entry;
        entries.back().objectName = ObjectNameIn(Native(found.name.constData()));
    }
    return entries;
}

void Journal::Prune(const QByteArray &written) const
{
    // Counting first spares a journal that is not yet full the whole scan at every
    // entry, whose growing lists left the heap a little larger each time.
    if (CountEntries() <= Kept)
        return;
    const QList<Found> found = Scan();
    if (found.size() <= Kept)
        return;
    // The earliest recorded go until Kept are left, never the entry just written.
    QSet<QByteArray> going;
    for (qsizetype i = found.size() - 1; i >= 0 && found.size() - going.size() > Kept; --i) {
        if (found[i].name != written)
            going.insert(found[i].name);
    }
    // The index first: the entries that stay, each with its line, those it lacked at
    // the place their file's time gave them.
    QByteArray kept;
    for (qsizetype i = found.size() - 1; i >= 0; --i) {
        if (!going.contains(found[i].name))
            kept += IndexLineBytes({found[i].name, found[i].entry.nativeSource, found[i].recorded});
    }
    const bool indexed = ReplaceIndex(kept);
    // An entry without a line goes only once the index that placed it is written.
    for (const Found &entry : found) {
        if (going.contains(entry.name) && (indexed || entry.indexed >= 0))
            RemoveFile(Native(entry.name.constData()));
    }
}

bool Journal::ReplaceIndex(const QByteArray &bytes) const
{
    QByteArray part = Native(PartTemplate);
    const int fd = CreateUniqueFile(part, EntryMode);
    if (fd < 0)
        return false;
    bool done = WriteAll(fd, bytes.constData(), bytes.size());
    done = CloseFile(fd) == 0 && done && ReplaceFile(part, Native(IndexName)) == 0;
    if (!done)
        RemoveFile(part);
    return done;
}

} // namespace kv717
