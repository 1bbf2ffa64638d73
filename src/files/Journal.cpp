#include "files/Journal.h"

#include "files/ConfigFile.h"
#include "model/DeviceCatalogue.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
constexpr mode_t FolderMode = 0700;
constexpr mode_t EntryMode = 0600;
// Overwritten files are copied in pieces of this size, whatever their length.
constexpr qint64 CopyChunk = 64 * 1024;

struct EventName {
    JournalEvent event;
    const char *name;
};

// The one table of event names: entry names are made and recognised from it.
constexpr std::array<EventName, 5> EventNames{{
    {JournalEvent::Read, "read"},
    {JournalEvent::Written, "written"},
    {JournalEvent::Overwritten, "overwritten"},
    {JournalEvent::Unsaved, "unsaved"},
    {JournalEvent::Replaced, "replaced"},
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

/// The date and time a stamp names, invalid when it names none. Read field by field:
/// parsing by format costs more than the rest of a record when done for every entry.
QDateTime TimeOfStamp(QStringView stamp)
{
    const auto number = [stamp](qsizetype at, qsizetype length) { return stamp.mid(at, length).toInt(); };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
    return date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

/// The match of an entry's name: stamp, counter, model and event. No match for a
/// foreign file, including one whose stamp names no time.
QRegularExpressionMatch MatchEntryName(const QString &fileName)
{
    QRegularExpressionMatch match = EntryName().match(fileName);
    if (match.hasMatch() && !TimeOfStamp(match.capturedView(1)).isValid())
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

QString Shown(const QByteArray &path) { return QFile::decodeName(path); }

FileFailure Failure(const QByteArray &path, int code = errno) { return {Shown(path), code != 0 ? code : EIO}; }

/// Writes all bytes; a write that takes fewer is a failure with the system's reason
/// (no room left when the system names none).
bool WriteAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Sources are one line of the index: its separators are escaped.
QString Escaped(QString text)
{
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\t'), QLatin1String("\\t"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"));
}

QString Unescaped(const QString &text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\\') || i + 1 == text.size()) {
            plain += text[i];
            continue;
        }
        const QChar next = text[++i];
        plain += next == QLatin1Char('t') ? QChar('\t') : next == QLatin1Char('n') ? QChar('\n')
                                                        : next == QLatin1Char('r') ? QChar('\r')
                                                                                   : next;
    }
    return plain;
}

/// A lock on the journal held for the life of the object; flock, so a program
/// that ends without letting go frees it too.
class FolderLock {
public:
    explicit FolderLock(const QByteArray &path) : m_fd(::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, EntryMode))
    {
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(m_fd);
                m_fd = -1;
            }
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

/// The object's name in an entry's card; the reader's bound keeps a damaged or endless entry cheap.
QString ObjectNameIn(const QByteArray &entry)
{
    // Non-blocking: a FIFO planted under an entry's name must not stall the list.
    const int fd = ::open(entry.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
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
    qsizetype indexed = -1;  // line in the index; -1: not there (recorded before it, or copied in)
};

QString JournalEventName(JournalEvent event)
{
    for (const EventName &named : EventNames) {
        if (named.event == event)
            return QString::fromLatin1(named.name);
    }
    Q_UNREACHABLE();
}

QString DeviceSource(const QString &systemDevice, std::optional<int> version)
{
    return version ? QStringLiteral("%1, версия прибора %2").arg(systemDevice).arg(*version) : systemDevice;
}

Journal::Journal() : Journal(QString())
{
    // The system's bytes: a home folder whose name is not UTF-8 would not survive
    // being decoded and encoded again.
    QByteArray data = qgetenv("XDG_DATA_HOME");
    if (!data.startsWith('/'))
        data = qgetenv("HOME") + "/.local/share";
    m_native = data + "/Merovata/ProgKV717/journal";
    m_folder = Shown(m_native);
}

Journal::Journal(const QString &folder)
    : m_native(QFile::encodeName(folder)), m_folder(folder), m_clock([] { return QDateTime::currentDateTime(); })
{
}

QString Journal::DefaultFolder() { return Journal().folder(); }

QByteArray Journal::Native(const char *name) const { return m_native + '/' + name; }

std::optional<FileFailure> Journal::RecordImage(const QString &modelId, const quint8 *image, int size,
                                                JournalEvent event, const QString &source, const ObjectCard &card)
{
    const QByteArray bytes = ConfigFileBytes(modelId, image, size, card);
    return Record(modelId, event, source,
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
    return RecordOverwrittenNative(QFile::encodeName(fileName), newBytes);
}

std::optional<FileFailure> Journal::RecordOverwrittenNative(const QByteArray &fileName, const QByteArray &newBytes)
{
    const int fd = ::open(fileName.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        // No file there (nor a folder to hold one): nothing is replaced.
        return errno == ENOENT || errno == ENOTDIR ? std::nullopt : std::optional<FileFailure>(Failure(fileName));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat earlier {};
    if (::fstat(fd, &earlier) != 0)
        return Failure(fileName);
    // A device or a pipe is written to, not replaced.
    if (!S_ISREG(earlier.st_mode))
        return std::nullopt;

    const auto readAt = [fd](qint64 offset, qint64 length) {
        QByteArray chunk(length, Qt::Uninitialized);
        qint64 got = 0;
        while (got < length) {
            const ssize_t n = ::pread(fd, chunk.data() + got, size_t(length - got), off_t(offset + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        chunk.truncate(got);
        return chunk;
    };
    if (qint64(earlier.st_size) == newBytes.size() && readAt(0, newBytes.size()) == newBytes)
        return std::nullopt;

    char resolved[PATH_MAX];
    const QString source = Shown(::realpath(fileName.constData(), resolved) ? QByteArray(resolved) : fileName);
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
                  EntryMode & earlier.st_mode);
}

std::optional<FileFailure> Journal::Record(const QString &modelId, JournalEvent event, const QString &source,
                                           const std::function<std::optional<FileFailure>(int fd)> &write, mode_t mode)
{
    if (const auto failed = MakeFolder())
        return failed;
    const FolderLock lock(Native(LockName));
    if (!lock.held())
        return Failure(Native(LockName));

    // The bytes go into a file of their own and take an entry's name only when
    // complete; link never replaces a name, so a taken one moves on to the next counter.
    QByteArray part = Native(PartTemplate);
    const int fd = ::mkstemp(part.data());
    if (fd < 0)
        return Failure(m_native);
    std::optional<FileFailure> failed;
    if (::fchmod(fd, mode) != 0)
        failed = Failure(m_native);
    else if (auto written = write(fd))
        failed = written->path.isEmpty() ? Failure(m_native, written->code) : *written;
    else if (::fsync(fd) != 0)
        failed = Failure(m_native);
    if (::close(fd) != 0 && !failed)
        failed = Failure(m_native);

    QByteArray name;
    if (!failed) {
        // A stamp and counter already used, in the same millisecond or before the clock
        // went back, by any model or event, moves on to the next counter.
        const QString stamp = m_clock().toString(QString::fromLatin1(StampFormat));
        const QString rest = QStringLiteral("%1 %2%3").arg(modelId, JournalEventName(event), QLatin1String(Suffix));
        const QList<QByteArray> taken = NamesStartingWith(QFile::encodeName(stamp));
        const auto used = [&taken](const QByteArray &key) {
            return std::any_of(taken.cbegin(), taken.cend(), [&key](const QByteArray &name) { return name.startsWith(key); });
        };
        for (int counter = 0;; ++counter) {
            const QByteArray key = QFile::encodeName(KeyOf(stamp, counter));
            if (used(key))
                continue;
            name = key + QFile::encodeName(rest);
            if (::link(part.constData(), Native(name.constData()).constData()) == 0)
                break;
            if (errno != EEXIST) {
                failed = Failure(m_native);
                break;
            }
        }
    }
    ::unlink(part.constData());
    if (failed)
        return failed;

    // The entry is kept whatever happens to its line: without it, it only loses its source.
    const QByteArray line = name + '\t' + Escaped(source).toUtf8() + '\n';
    const int index = ::open(Native(IndexName).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, EntryMode);
    if (index >= 0) {
        WriteAll(index, line.constData(), line.size());
        ::close(index);
    }
    Prune(name);
    return std::nullopt;
}

std::optional<FileFailure> Journal::MakeFolder() const
{
    struct stat folder {};
    if (::stat(m_native.constData(), &folder) == 0) {
        if (!S_ISDIR(folder.st_mode))
            return Failure(m_native, ENOTDIR);
        // A journal made before it was private becomes private.
        if ((folder.st_mode & 07777) != FolderMode && folder.st_uid == ::geteuid())
            ::chmod(m_native.constData(), FolderMode);
        return std::nullopt;
    }
    // Each missing folder on the way, the journal's own private.
    for (qsizetype slash = m_native.indexOf('/', 1); slash >= 0; slash = m_native.indexOf('/', slash + 1)) {
        if (::mkdir(m_native.left(slash).constData(), 0777) != 0 && errno != EEXIST)
            return Failure(m_native.left(slash));
    }
    if (::mkdir(m_native.constData(), FolderMode) != 0 && errno != EEXIST)
        return Failure(m_native);
    return std::nullopt;
}

QList<QByteArray> Journal::NamesStartingWith(const QByteArray &prefix) const
{
    QList<QByteArray> names;
    if (DIR *folder = ::opendir(m_native.constData())) {
        while (const dirent *file = ::readdir(folder)) {
            if (QByteArrayView(file->d_name).startsWith(prefix))
                names << QByteArray(file->d_name);
        }
        ::closedir(folder);
    }
    return names;
}

QList<Journal::Found> Journal::Scan() const
{
    // One walk of the folder and one read of the index serve the list and the pruning.
    QHash<QByteArray, QPair<qsizetype, QString>> index;
    QFile indexFile;
    const int indexFd = ::open(Native(IndexName).constData(), O_RDONLY | O_CLOEXEC);
    if (indexFd >= 0 && indexFile.open(indexFd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        for (qsizetype line = 0; !indexFile.atEnd(); ++line) {
            const QByteArray text = indexFile.readLine().chopped(1);
            const qsizetype tab = text.indexOf('\t');
            if (tab > 0)
                index.insert(text.left(tab), {line, Unescaped(QString::fromUtf8(text.mid(tab + 1)))});
        }
    } else if (indexFd >= 0) {
        ::close(indexFd);
    }

    QList<Found> found;
    DIR *folder = ::opendir(m_native.constData());
    if (!folder)
        return found;
    while (const dirent *file = ::readdir(folder)) {
        const QByteArray name(file->d_name);
        const QRegularExpressionMatch match = MatchEntryName(QString::fromUtf8(name));
        if (!match.hasMatch())
            continue;
        Found entry;
        entry.name = name;
        entry.entry.time = TimeOfStamp(match.capturedView(1));
        entry.entry.counter = match.captured(2).toInt();
        entry.entry.model = match.captured(3);
        entry.entry.event = match.captured(4);
        entry.entry.path = Shown(Native(name.constData()));
        if (const auto line = index.constFind(name); line != index.cend()) {
            entry.indexed = line->first;
            entry.entry.source = line->second;
        }
        found << entry;
    }
    ::closedir(folder);
    // The latest recorded first. Entries the index does not know came before it;
    // among themselves their stamps order them.
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        if (a.indexed != b.indexed)
            return a.indexed > b.indexed;
        return a.entry.time != b.entry.time ? a.entry.time > b.entry.time : a.entry.counter > b.entry.counter;
    });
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
    const QList<Found> found = Scan();
    if (found.size() <= Kept)
        return;
    for (qsizetype i = Kept; i < found.size(); ++i) {
        if (found[i].name != written)
            ::unlink(Native(found[i].name.constData()).constData());
    }
    // The index keeps the lines of the entries that are left, in their order.
    QByteArray kept;
    for (qsizetype i = found.size() - 1; i >= 0; --i) {
        if ((i < Kept && found[i].indexed >= 0) || found[i].name == written)
            kept += found[i].name + '\t' + Escaped(found[i].entry.source).toUtf8() + '\n';
    }
    QByteArray part = Native(PartTemplate);
    const int fd = ::mkstemp(part.data());
    if (fd < 0)
        return;
    const bool done = ::fchmod(fd, EntryMode) == 0 && WriteAll(fd, kept.constData(), kept.size());
    if (::close(fd) != 0 || !done || ::rename(part.constData(), Native(IndexName).constData()) != 0)
        ::unlink(part.constData());
}

} // namespace kv717
