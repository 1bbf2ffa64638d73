#include "files/Journal.h"

#include "files/ConfigFile.h"
#include "files/SaveWhole.h"
#include "model/DeviceCatalogue.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace kv717 {
namespace {

constexpr char StampFormat[] = "yyyy-MM-dd HH-mm-ss.zzz";
constexpr char Suffix[] = ".cf8";
// A model id the header of an overwritten file does not give.
constexpr char UnknownModel[] = "unknown";
// Overwritten files are copied in pieces of this size, whatever their length.
constexpr qint64 CopyChunk = 64 * 1024;

const QRegularExpression &EntryName()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.\\d{3})(?:-(\\d+))? (\\S+) "
                       "(read|written|overwritten|unsaved)\\.cf8$"));
    return pattern;
}

/// The match of an entry's name: stamp, counter, model and event. No match for a
/// foreign file, including one whose stamp names no time.
QRegularExpressionMatch MatchEntryName(const QString &fileName)
{
    QRegularExpressionMatch match = EntryName().match(fileName);
    if (match.hasMatch() && !QDateTime::fromString(match.captured(1), QString::fromLatin1(StampFormat)).isValid())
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

/// Copies a file's bytes as they are into target, which is replaced only when complete.
std::optional<QString> CopyWhole(QFile &source, const QString &target)
{
    QSaveFile copy(target);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return copy.errorString();
    source.seek(0);
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(CopyChunk);
        if (chunk.isEmpty() || copy.write(chunk) != chunk.size()) {
            const QString reason = chunk.isEmpty() ? source.errorString() : copy.errorString();
            copy.cancelWriting();
            return reason;
        }
    }
    if (!copy.commit())
        return copy.errorString();
    return std::nullopt;
}

} // namespace

QString JournalEventName(JournalEvent event)
{
    switch (event) {
    case JournalEvent::Read:
        return QStringLiteral("read");
    case JournalEvent::Written:
        return QStringLiteral("written");
    case JournalEvent::Overwritten:
        return QStringLiteral("overwritten");
    case JournalEvent::Unsaved:
        break;
    }
    return QStringLiteral("unsaved");
}

Journal::Journal(QString folder) : m_folder(std::move(folder)), m_clock([] { return QDateTime::currentDateTime(); }) {}

QString Journal::DefaultFolder()
{
    // The data folder of organisation Merovata, application ProgKV717, whatever the
    // running program calls itself: the window and the command line share it.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(QStringLiteral("Merovata/ProgKV717/journal"));
}

std::optional<QString> Journal::RecordImage(const QString &modelId, const quint8 *image, int size, JournalEvent event)
{
    return Record(modelId, event, ConfigFileBytes(modelId, image, size));
}

std::optional<QString> Journal::RecordState(const ProgramState &state, JournalEvent event)
{
    return RecordImage(state.CurrentDevice, state.ConfigImage(), state.ImageSize, event);
}

std::optional<QString> Journal::RecordOverwritten(const QString &fileName, const QByteArray &newBytes)
{
    QFile earlier(fileName);
    if (!earlier.exists())
        return std::nullopt;
    if (!earlier.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), earlier.errorString());
    if (earlier.size() == newBytes.size() && earlier.readAll() == newBytes)
        return std::nullopt;
    if (const auto failed = MakeFolder())
        return failed;
    earlier.seek(0);
    const QString target = QDir(m_folder).filePath(FreeName(ModelOfFile(earlier.read(cf8::FrameOffset)),
                                                            JournalEvent::Overwritten));
    if (const auto failed = CopyWhole(earlier, target))
        return failed;
    Prune();
    return std::nullopt;
}

std::optional<QString> Journal::Record(const QString &modelId, JournalEvent event, const QByteArray &bytes)
{
    if (const auto failed = MakeFolder())
        return failed;
    if (const auto failed = SaveWhole(QDir(m_folder).filePath(FreeName(modelId, event)), bytes))
        return failed;
    Prune();
    return std::nullopt;
}

std::optional<QString> Journal::MakeFolder() const
{
    const QFileInfo info(m_folder);
    if (info.exists() && !info.isDir())
        return qt_error_string(ENOTDIR);
    errno = 0;
    if (!QDir().mkpath(m_folder))
        return qt_error_string(errno != 0 ? errno : EACCES);
    return std::nullopt;
}

QString Journal::FreeName(const QString &modelId, JournalEvent event) const
{
    // A stamp already used, by an entry of the same millisecond or by one made
    // before the clock went back, gets the next free counter.
    const QString stamp = m_clock().toString(QString::fromLatin1(StampFormat));
    const QStringList taken = QDir(m_folder).entryList({stamp + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    int counter = 0;
    const auto used = [&taken](const QString &key) {
        return std::any_of(taken.cbegin(), taken.cend(), [&key](const QString &name) { return name.startsWith(key); });
    };
    while (used(KeyOf(stamp, counter)))
        ++counter;
    return KeyOf(stamp, counter) + QStringLiteral("%1 %2%3").arg(modelId, JournalEventName(event), QLatin1String(Suffix));
}

QList<JournalEntry> Journal::Entries() const
{
    QList<JournalEntry> entries;
    const QDir dir(m_folder);
    for (const QFileInfo &file : dir.entryInfoList({QStringLiteral("*") + QLatin1String(Suffix)}, QDir::Files)) {
        const QRegularExpressionMatch match = MatchEntryName(file.fileName());
        if (!match.hasMatch())
            continue;
        JournalEntry entry;
        entry.time = QDateTime::fromString(match.captured(1), QString::fromLatin1(StampFormat));
        entry.counter = match.captured(2).toInt();
        entry.model = match.captured(3);
        entry.event = match.captured(4);
        entry.path = file.filePath();
        entries << entry;
    }
    std::sort(entries.begin(), entries.end(), [](const JournalEntry &a, const JournalEntry &b) {
        return a.time != b.time ? a.time > b.time : a.counter > b.counter;
    });
    return entries;
}

void Journal::Prune() const
{
    // Names alone, walked one at a time: reading every entry in full at each record
    // raised the window's memory with the length of the journal. The stamps are
    // fixed-width and zero-padded, so as text they sort in time order.
    struct Named {
        QString stamp;
        int counter;
        QString fileName;
    };
    std::vector<Named> entries;
    for (QDirIterator it(m_folder, {QStringLiteral("*") + QLatin1String(Suffix)}, QDir::Files); it.hasNext();) {
        it.next();
        const QRegularExpressionMatch match = MatchEntryName(it.fileName());
        if (match.hasMatch())
            entries.push_back({match.captured(1), match.captured(2).toInt(), it.fileName()});
    }
    if (qsizetype(entries.size()) <= Kept)
        return;
    std::sort(entries.begin(), entries.end(), [](const Named &a, const Named &b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.counter > b.counter;
    });
    const QDir dir(m_folder);
    for (auto stale = entries.cbegin() + Kept; stale != entries.cend(); ++stale)
        QFile::remove(dir.filePath(stale->fileName));
}

} // namespace kv717
