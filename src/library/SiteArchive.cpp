/*
 * Packs one site's versions into a zip with a JSON description, and takes such a zip back into the
 * library. Export reads the versions through the index, builds the zip in memory and then saves
 * it. Import unpacks into memory under limits, checks the listed versions against the description,
 * and only then writes files and adds rows. ReadArchive serves both: export uses it to recognise
 * an earlier archive before replacing it. A failure comes back as text, with its kind in the
 * outcome.
 */
#include "library/SiteArchive.h"

#include "journal/Journal.h"
#include "library/SiteHistory.h"
#include "library/SiteIndex.h"
#include "library/VersionBytes.h"
#include "platform/PrivateFiles.h"
#include "platform/SaveWhole.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace kv717 {
namespace {

constexpr char SiteFile[] = "site.json";
constexpr char Format[] = "progkv717-site";
// Import refuses an archive with a higher number than its own, so raising this shuts out programs
// that still carry the lower one.
constexpr int FormatVersion = 1;

// archive_free serves readers and writers alike, so one deleter covers both and every early return
// releases the archive.
struct ArchiveFree {
    void operator()(archive *a) const { archive_free(a); }
};
using Archive = std::unique_ptr<archive, ArchiveFree>;

// Pads the number to five digits: 7 gives versions/00007.cf8.
QString VersionFileName(int number) { return QStringLiteral("versions/%1.cf8").arg(number, 5, 10, QLatin1Char('0')); }

// Writes the card into the site file. ImportSite does not read it back: it takes the card from the
// configurations themselves.
QJsonObject CardJson(const ObjectCard &card)
{
    QJsonObject object;
    for (const CardField field : CardFields)
        object.insert(CardFieldKey(field), card.Field(field));
    // JSON keys are strings, so the name of zone 3 is stored under "3".
    QJsonObject zones;
    for (auto zone = card.zoneNames.cbegin(); zone != card.zoneNames.cend(); ++zone)
        zones.insert(QString::number(zone.key()), zone.value());
    object.insert(QStringLiteral("zones"), zones);
    return object;
}

// The write callback of libarchive; bytes is the client pointer given to archive_write_open, here
// the QByteArray that gathers the zip. Returning the full length reports the block as taken whole.
la_ssize_t WriteToBytes(archive *, void *bytes, const void *buffer, size_t length)
{
    static_cast<QByteArray *>(bytes)->append(static_cast<const char *>(buffer), qsizetype(length));
    return la_ssize_t(length);
}

/// An archive read through QFile: libarchive's own opening takes the path in the
/// system's 8-bit code page on Windows, where "склад.zip" is not to be found.
struct ArchiveSource {
    QFile file;
    // ReadFromFile hands libarchive a pointer into this buffer, so it must stay alive and in place
    // until the next read. It needs no initial value, because only the bytes just read are
    // reported.
    QByteArray block = QByteArray(64 * 1024, Qt::Uninitialized);
};

// The read callback of libarchive: fills the source's block and returns how many bytes are in it.
// 0 means the end of the file, and a failed read is turned into libarchive's own error so that
// ReadArchive can report it.
la_ssize_t ReadFromFile(archive *reader, void *data, const void **block)
{
    auto *source = static_cast<ArchiveSource *>(data);
    const qint64 got = source->file.read(source->block.data(), source->block.size());
    if (got < 0) {
        // libarchive keeps a formatted copy, so the temporary text may go at the end of the
        // statement. The local 8-bit encoding matches the fromLocal8Bit with which ReadArchive
        // reads the message back.
        archive_set_error(reader, EIO, "%s", source->file.errorString().toLocal8Bit().constData());
        return ARCHIVE_FATAL;
    }
    *block = source->block.constData();
    return got;
}

// Seeking lets the zip reader take the central directory, where a link is told apart.
la_int64_t SeekInFile(archive *, void *data, la_int64_t offset, int whence)
{
    QFile &file = static_cast<ArchiveSource *>(data)->file;
    // QFile seeks to absolute positions only, so the other two forms are converted first. In a
    // file of 1000 bytes, offset -22 from the end gives 978, while -1001 gives -1 and fails.
    const qint64 to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? file.pos() + offset : file.size() + offset;
    return to >= 0 && file.seek(to) ? to : ARCHIVE_FATAL;
}

/// A name inside the archive that could land outside the folder it is unpacked into.
bool ClimbsOut(const QString &name)
{
    // Both slashes and the colon count on every system, so an archive is judged alike everywhere;
    // on Windows a colon can name a drive. An empty name is refused too.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
        return true;
    // Whole parts are compared, not substrings: versions/a..b passes, versions/../b does not.
    const QStringList parts = name.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    return parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral("."));
}

/// Every file of the archive by name, or why it is refused (and fault says what).
std::optional<QString> ReadArchive(const QString &path, QHash<QString, QByteArray> &files, ArchiveFault &fault,
                                   std::optional<FileFailure> &failure, const ArchiveLimits &limits = {})
{
    ArchiveSource source;  // outlives the reader
    source.file.setFileName(path);
    Archive reader(archive_read_new());
    archive_read_support_format_zip(reader.get());
    // Sets the caller's fault and hands the text back, so that a refusal is a single return
    // statement.
    const auto refuse = [&fault](ArchiveFault kind, const QString &text) {
        fault = kind;
        return text;
    };
    const auto notZip = [&](const QString &reason) {
        return refuse(ArchiveFault::Unreadable, QStringLiteral("%1 is no zip archive, or a damaged one: %2").arg(path, reason));
    };
    // archive_error_string can return null when no message was set; the conversion then gives an
    // empty text.
    const auto libraryReason = [&] { return QString::fromLocal8Bit(archive_error_string(reader.get())); };
    // Cleared first so that the code read after a failed open belongs to this open and not to an
    // earlier call. A failure that leaves no code is reported as EIO.
    ClearFileError();
    if (!source.file.open(QIODevice::ReadOnly)) {
        const int code = LastFileError();
        failure = FileFailure{path, code != 0 ? code : EIO};
        return notZip(source.file.errorString());
    }
    // The callbacks and their data must be in place before archive_read_open1, which already reads
    // through them.
    archive_read_set_read_callback(reader.get(), ReadFromFile);
    archive_read_set_seek_callback(reader.get(), SeekInFile);
    archive_read_set_callback_data(reader.get(), &source);
    if (archive_read_open1(reader.get()) != ARCHIVE_OK)
        return notZip(libraryReason());
    // Unpacked bytes over all entries together, so that many entries within their own limits still
    // cannot add up past totalBytes.
    qint64 total = 0;
    archive_entry *entry = nullptr;
    int status;
    // A refusal part way leaves files partly filled, so callers use it only when nothing was
    // returned.
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        // The name is null when it cannot be given as UTF-8. It then becomes empty, which
        // ClimbsOut refuses.
        const char *rawName = archive_entry_pathname_utf8(entry);
        const QString name = QString::fromUtf8(rawName ? rawName : "");
        if (ClimbsOut(name))
            return refuse(ArchiveFault::ClimbsOut,
                          QStringLiteral("%1: the entry \"%2\" names a place outside the archive; refused.").arg(path, name));
        // A folder has no content to keep, but its name has been checked by now like that of a
        // file.
        if (archive_entry_filetype(entry) == AE_IFDIR)
            continue;
        // An entry for a hard link can carry the type of an ordinary file, so the link targets are
        // asked for as well as the type.
        if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) || archive_entry_symlink(entry))
            return refuse(ArchiveFault::NotAFile,
                          QStringLiteral("%1: the entry \"%2\" is a link or no ordinary file; refused.").arg(path, name));
        // Tested before the entry is added, and site.json counts too: with a limit of 3, site.json
        // and two versions pass and a fourth file is refused. A repeated name is refused because
        // insert would silently replace the first content.
        if (files.size() >= limits.entries || files.contains(name))
            return refuse(ArchiveFault::TooLarge, QStringLiteral("%1: more than %2 entries, or \"%3\" twice; refused.")
                                                      .arg(path)
                                                      .arg(limits.entries)
                                                      .arg(name));
        // The description has a limit of its own. For the other entries, a versionBytes of 0 or
        // less means the largest size a configuration may have.
        const qint64 limit = name == QLatin1String(SiteFile) ? limits.siteFileBytes
                             : limits.versionBytes > 0        ? limits.versionBytes
                                                               : qint64(MaxConfigurationBytes());
        // Refuses by the stated size before anything is unpacked. An entry may state none, and
        // then the count in the loop below decides.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > limit)
            return refuse(ArchiveFault::TooLarge, QStringLiteral("%1: the entry \"%2\" is too large (%3 bytes); refused.")
                                                      .arg(path, name)
                                                      .arg(archive_entry_size(entry)));
        // The size an entry claims may lie: no more than the limit is ever read.
        QByteArray bytes;
        char buffer[16 * 1024];
        la_ssize_t got;
        while ((got = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0) {
            bytes.append(buffer, got);
            total += got;
            // Tested after each block is appended, so memory holds at most one buffer (16384
            // bytes) beyond the limit when the entry is refused.
            if (bytes.size() > limit || total > limits.totalBytes)
                return refuse(ArchiveFault::TooLarge,
                              QStringLiteral("%1: the entry \"%2\" unpacks past %3 bytes, or the whole past %4; refused.")
                                  .arg(path, name)
                                  .arg(limit)
                                  .arg(limits.totalBytes));
        }
        // Negative covers libarchive's warnings as well as its errors, so an entry that unpacks
        // with a mere warning is refused too.
        if (got < 0)
            return notZip(QStringLiteral("%1: %2").arg(name, QString::fromLocal8Bit(archive_error_string(reader.get()))));
        files.insert(name, bytes);
    }
    // The loop stops at any status but ARCHIVE_OK. Only ARCHIVE_EOF means that all entries were
    // seen; a header read with a warning ends here as damaged.
    if (status != ARCHIVE_EOF)
        return notZip(libraryReason());
    return std::nullopt;
}

/// A version of the archive, checked.
struct Imported {
    VersionInput input;
    // Taken from the loaded configuration, not from the model the description lists.
    QString model;
};

/// Where an imported version's file goes: a folder per site, a name per version,
/// both made here, never taken from the archive.
QString ImportedPlace(const QString &folder, const ObjectCard &card, const Imported &version)
{
    // The line breaks keep the fields apart: without them, name "ab" with address "c" would give
    // the same key as "a" with "bc".
    const QString key = card.Field(CardField::Name) + QLatin1Char('\n') + card.Field(CardField::Address) +
                        QLatin1Char('\n') + card.Field(CardField::Account);
    // Twelve hex digits of the hash serve as the folder name, so characters of the card that a
    // file system would not take never reach the path.
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(12));
    // Hyphens separate the parts of the time because Windows allows no colon in a file name.
    // ImportSite has already converted the time to local time.
    const QString stamp = version.input.time.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss.zzz"));
    // All strings go in through one arg call, so a percent sign in folder is not taken for a
    // placeholder. The start of the content hash tells apart versions that share time, model and
    // event.
    return QStringLiteral("%1/%2/%3 %4 %5 %6.cf8")
        .arg(folder, hash, stamp, version.model, version.input.event, ContentHash(version.input.bytes).left(8));
}

/// Where an imported version goes when its own place holds a file of other bytes (one
/// the user edited since an earlier import): beside it, under a name of its own.
/// Nothing when the place holds these very bytes already; an empty name when no name is free.
std::optional<QString> FreePlace(const QString &place, const QByteArray &bytes)
{
    // Cuts the four characters of ".cf8", so that a number can go before the extension: "a.cf8" is
    // followed by "a (2).cf8".
    const QString stem = place.chopped(4);
    for (int n = 1; n <= ArchiveLimits{}.entries; ++n) {
        const QString candidate = n == 1 ? place : QStringLiteral("%1 (%2).cf8").arg(stem).arg(n);
        // exists() follows links, so a link whose target is gone looks absent; isSymLink() keeps
        // such a name from being taken as free.
        const QFileInfo there(candidate);
        if (!there.exists() && !there.isSymLink())
            return candidate;
        // Never through a link, never a pipe; a file with these bytes is the version itself.
        if (!there.isSymLink() && there.isFile() && ReadConfigurationFile(candidate) == bytes)
            return std::nullopt;
    }
    return QString();
}

/// Why an export may not write at path: only a new file, or an archive of this
/// program's that it replaces whole, and never through a link.
std::optional<QString> RefusedExportPlace(const QString &path)
{
    // The link test comes first because exists() and isFile() answer for a link's target, not for
    // the link itself.
    const QFileInfo place(path);
    if (place.isSymLink())
        return QStringLiteral("%1 is a symbolic link, which is not followed; nothing was written.").arg(path);
    if (!place.exists())
        return std::nullopt;
    if (!place.isFile())
        return QStringLiteral("%1 is not a regular file (a folder, pipe or device); nothing was written.").arg(path);
    // An existing file may be replaced only if it reads whole within the default limits and its
    // site.json names this format. Without a site.json the lookup gives empty bytes, which parse
    // to an object with no format, so the file is kept.
    QHash<QString, QByteArray> files;
    ArchiveFault fault = ArchiveFault::None;
    std::optional<FileFailure> unread;
    if (!ReadArchive(path, files, fault, unread)
        && QJsonDocument::fromJson(files.value(QString::fromLatin1(SiteFile))).object().value(QStringLiteral("format")).toString()
               == QLatin1String(Format))
        return std::nullopt;
    return QStringLiteral("%1 is there and is no site archive of this program; nothing was written. "
                          "Give the name of a new file.").arg(path);
}

} // namespace

// Beside the index file: an index at /a/b/x gives /a/b/sites.
QString ImportFolder(const SiteIndex &index) { return QFileInfo(index.file()).absolutePath() + QStringLiteral("/sites"); }

std::optional<QString> ExportSite(const SiteIndex &index, qint64 siteId, const QString &path, ArchiveOutcome &outcome)
{
    // Cleared first, so an outcome used before carries no counts or faults into this export.
    outcome = {};
    const std::optional<SiteSummary> site = index.Site(siteId);
    if (!site) {
        outcome.fault = ArchiveFault::NoSuchSite;
        return QStringLiteral("No site %1 in the library.").arg(siteId);
    }
    outcome.card = site->card;
    // Checked before any version is read, so that a refused path costs no further work.
    if (auto refused = RefusedExportPlace(path)) {
        outcome.fault = ArchiveFault::WriteFailed;
        return refused;
    }
    QJsonArray versions;
    QList<std::pair<QString, QByteArray>> files;
    for (const SiteVersion &version : index.History(siteId)) {
        const VersionContent content = ReadVersion(index, version);
        // A version whose content is not present does not stop the export; it is left out and
        // counted for the caller to report.
        if (content.state != VersionState::Present) {
            ++outcome.skipped;
            continue;
        }
        // Numbered by the files gathered so far, so a skipped version leaves no gap: when the
        // second of three is skipped, the others become 00001 and 00002. This needs files to hold
        // nothing but versions during the loop.
        const QString name = VersionFileName(int(files.size()) + 1);
        files << std::pair{name, content.bytes};
        // The time goes out in UTC and import converts it to local time, so the instant survives a
        // move to another time zone. Import compares sha256 with the hash of the unpacked bytes.
        versions.append(QJsonObject{{QStringLiteral("file"), name},
                                    {QStringLiteral("time"), version.time.toUTC().toString(Qt::ISODateWithMs)},
                                    {QStringLiteral("event"), version.event},
                                    {QStringLiteral("model"), version.model},
                                    {QStringLiteral("who"), version.who},
                                    {QStringLiteral("source"), version.source},
                                    {QStringLiteral("sha256"), version.contentHash}});
    }
    const QJsonObject description{{QStringLiteral("format"), QLatin1String(Format)},
                                  {QStringLiteral("version"), FormatVersion},
                                  {QStringLiteral("group"), site->group},
                                  {QStringLiteral("card"), CardJson(site->card)},
                                  {QStringLiteral("versions"), versions}};
    // Put in front after the loop, so that the description is the first entry without disturbing
    // the numbering of the versions.
    files.prepend({QString::fromLatin1(SiteFile), QJsonDocument(description).toJson()});

    // Made in memory and saved whole: a full disk or a lost folder then leaves an
    // earlier archive as it was, and the failure keeps the system's error number.
    const auto failed = [&outcome, &path](const QString &reason) {
        outcome.fault = ArchiveFault::WriteFailed;
        return QStringLiteral("%1: %2").arg(path, reason);
    };
    // Declared before the writer so that it outlives it: freeing a writer that is still open
    // closes it, and that can call WriteToBytes again.
    QByteArray zip;
    Archive writer(archive_write_new());
    archive_write_set_format_zip(writer.get());
    if (archive_write_open(writer.get(), &zip, nullptr, WriteToBytes, nullptr) != ARCHIVE_OK)
        return failed(QString::fromLocal8Bit(archive_error_string(writer.get())));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const auto &[name, bytes] : std::as_const(files)) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname_utf8(entry.get(), name.toUtf8().constData());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0600);
        archive_entry_set_size(entry.get(), bytes.size());
        archive_entry_set_mtime(entry.get(), now, 0);
        // The header must precede the data and needs the size set above. archive_write_data
        // returns the bytes it took, so anything short of the whole entry is a failure.
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK ||
            archive_write_data(writer.get(), bytes.constData(), size_t(bytes.size())) != bytes.size())
            return failed(QString::fromLocal8Bit(archive_error_string(writer.get())));
    }
    // Closing writes the central directory, so zip is a complete archive only from here on and
    // must not be saved earlier.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return failed(QString::fromLocal8Bit(archive_error_string(writer.get())));
    if (std::optional<FileFailure> unsaved = SaveWhole(path, zip)) {
        outcome.fault = ArchiveFault::WriteFailed;
        outcome.failure = unsaved;
        return unsaved->Text();
    }
    // Counts the listed versions; files would be one too many, since it also holds site.json.
    outcome.versions = int(versions.size());
    return std::nullopt;
}

std::optional<QString> ImportSite(SiteIndex &index, const QString &path, ArchiveOutcome &outcome, const ArchiveLimits &limits)
{
    outcome = {};
    QHash<QString, QByteArray> files;
    if (auto refused = ReadArchive(path, files, outcome.fault, outcome.failure, limits))
        return refused;
    const auto refuse = [&outcome](ArchiveFault kind, const QString &text) {
        outcome.fault = kind;
        return text;
    };
    QJsonParseError error;
    // A missing site.json or one that does not parse gives an empty object, which the format test
    // below then refuses.
    const QJsonObject description = QJsonDocument::fromJson(files.value(QString::fromLatin1(SiteFile)), &error).object();
    if (description.value(QStringLiteral("format")).toString() != QLatin1String(Format))
        return refuse(ArchiveFault::NotASite, QStringLiteral("%1 holds no site of this program (no %2 in it); refused.")
                                                  .arg(path, QLatin1String(SiteFile)));
    // Tested before the version list is read, since a later format may lay it out differently.
    if (description.value(QStringLiteral("version")).toInt() > FormatVersion)
        return refuse(ArchiveFault::Newer, QStringLiteral("%1 was made by a newer version of this program; refused.").arg(path));

    // The events a version may carry: that of a saved file and those of the journal. A new
    // JournalEvent has to be added here as well, or archives that hold it are refused as having an
    // unknown event.
    static const QStringList events = [] {
        QStringList names{SavedEvent()};
        for (const JournalEvent event : {JournalEvent::Read, JournalEvent::Written, JournalEvent::Overwritten,
                                         JournalEvent::Unsaved, JournalEvent::Replaced, JournalEvent::Carried})
            names << JournalEventName(event);
        return names;
    }();
    // Everything is checked before anything is written.
    const QJsonArray listed = description.value(QStringLiteral("versions")).toArray();
    // Several items may name the same file, so the limit on files in the archive does not bound
    // this list.
    if (listed.size() > limits.entries)
        return refuse(ArchiveFault::TooLarge,
                      QStringLiteral("%1: more than %2 versions; refused.").arg(path).arg(limits.entries));
    QList<Imported> versions;
    QDateTime newest;
    for (const QJsonValue &value : listed) {
        const QJsonObject version = value.toObject();
        const QString name = version.value(QStringLiteral("file")).toString();
        const QDateTime time = QDateTime::fromString(version.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
        const QString event = version.value(QStringLiteral("event")).toString();
        if (!files.contains(name) || !time.isValid() || !events.contains(event))
            return refuse(ArchiveFault::BadVersion,
                          QStringLiteral("%1: a version names a file it lacks, no time or an unknown event; refused.").arg(path));
        const QByteArray bytes = files.value(name);
        const std::optional<ProgramState> state = LoadConfiguration(bytes);
        if (!state || ContentHash(bytes) != version.value(QStringLiteral("sha256")).toString())
            return refuse(ArchiveFault::BadVersion,
                          QStringLiteral("%1: %2 is no configuration, or not the one recorded; refused.").arg(path, name));
        // The site is named by its newest version's card, as the library names it.
        if (versions.isEmpty() || time >= newest) {
            // On equal times the item listed later wins: with 10:00, 12:00 and 12:00, the card
            // comes from the third.
            newest = time;
            outcome.card = state->Card;
        }
        versions << Imported{{bytes, time.toLocalTime(), event, {}, false,
                              version.value(QStringLiteral("source")).toString(),
                              version.value(QStringLiteral("who")).toString()},
                             state->CurrentDevice};
    }

    const QString folder = ImportFolder(index);
    for (Imported &version : versions) {
        // Makes a repeated import harmless: versions already held are only counted. This also
        // matters after a failure part way, because the versions added before it stay and are
        // passed over next time.
        if (index.Holds(ContentHash(version.input.bytes), version.input.time, version.input.event)) {
            ++outcome.skipped;
            continue;
        }
        // Loaded again because Imported does not keep the card. These same bytes loaded in the
        // check above, so the state is used without a test. The folder follows each version's own
        // card, so a site renamed over time is spread over several folders.
        const std::optional<ProgramState> state = LoadConfiguration(version.input.bytes);
        const QString place = ImportedPlace(folder, state->Card, version);
        // Private as the journal is, and never through a link planted in the library.
        for (const QString &made : {folder, QFileInfo(place).absolutePath()}) {
            // The common folder comes first in the list, because the site's folder is made inside
            // it.
            if (const std::optional<FileFailure> failed = MakePrivateFolder(NativePath(made))) {
                outcome.failure = FileFailure{made, failed->code};
                return refuse(ArchiveFault::WriteFailed, failed->Text());
            }
        }
        // A file there with other bytes was edited since an earlier import: it stays.
        const std::optional<QString> free = FreePlace(place, version.input.bytes);
        // An empty name means that every candidate was tried and taken, unlike no value at all,
        // which means that nothing needs writing.
        if (free && free->isEmpty())
            return refuse(ArchiveFault::WriteFailed, QStringLiteral("%1: every name beside it is taken").arg(place));
        version.input.place = free.value_or(place);
        if (free) {
            if (std::optional<FileFailure> unsaved = SaveWhole(version.input.place, version.input.bytes)) {
                outcome.failure = unsaved;
                return refuse(ArchiveFault::WriteFailed, unsaved->Text());
            }
        }
        // The row goes in after the file is written, so a failed save leaves no row for a file
        // that is not there.
        if (auto failed = index.Add(version.input))
            return refuse(ArchiveFault::WriteFailed, *failed);
        ++outcome.versions;
    }
    return std::nullopt;
}

} // namespace kv717
