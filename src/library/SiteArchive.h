#pragma once

// A site in one zip archive, to hand it to a colleague: every version's
// configuration file (each carries its card) and "site.json", the site's card and
// history. An import adds what the library lacks and never replaces what it holds.

#include "model/ObjectCard.h"
#include "platform/SystemReason.h"

#include <QString>

#include <optional>

namespace kv717 {

class SiteIndex;

/// The folder imported configurations are kept in: "sites" beside the index file.
QString ImportFolder(const SiteIndex &index);

/// Why an archive was refused or could not be written, for a message in the user's words.
enum class ArchiveFault {
    None,
    Unreadable,    ///< no zip archive, a damaged one, or a file that cannot be read
    ClimbsOut,     ///< an entry named outside the archive
    NotAFile,      ///< an entry that is a link or no ordinary file
    TooLarge,      ///< too many entries, one too large, or the whole
    NotASite,      ///< a zip archive without a site of this program
    Newer,         ///< made by a newer version of this program
    BadVersion,    ///< a version whose file, time, event or bytes are not as described
    NoSuchSite,    ///< the site to export is not in the library
    WriteFailed,   ///< the archive, or an imported file, could not be written
};

/// What an export or import did.
struct ArchiveOutcome {
    int versions = 0;  ///< exported, or added by the import
    int skipped = 0;   ///< exported: versions whose file is missing or changed; imported: versions held already
    ArchiveFault fault = ArchiveFault::None;  ///< set when a reason is returned
    ObjectCard card;   ///< the site's card: exported, or the archive's
    /// The file that could not be read or written, with the system's error number,
    /// so the window can say why in Russian; empty when no file failed.
    std::optional<FileFailure> failure;
};

/// Writes the site's versions whose files are still there, with its card and history,
/// into a zip archive at path: a new file, or an archive of this program's, replaced
/// whole; anything else there (a configuration, a link, a pipe, a device) is refused.
/// Returns why it could not (English).
std::optional<QString> ExportSite(const SiteIndex &index, qint64 siteId, const QString &path, ArchiveOutcome &outcome);

/// The most an import unpacks; an archive past any of them is refused whole.
struct ArchiveLimits {
    /// Far above what a site holds (a journal keeps a thousand entries), far below what would fill a disk.
    int entries = 20000;
    qint64 siteFileBytes = 16 * 1024 * 1024;  ///< "site.json"
    qint64 versionBytes = 0;                  ///< one version's file; 0: the largest configuration file
    qint64 totalBytes = 256 * 1024 * 1024;    ///< everything unpacked
};

/// Adds the versions of an archive ExportSite made that the index does not hold,
/// their files written under ImportFolder only. An archive with a path that climbs
/// out or is absolute, a link, an entry or a whole too large, a file that is no
/// zip archive or no site is refused whole, with the reason (English), and
/// nothing is written. Sizes are counted as the entries unpack, whatever they claim.
std::optional<QString> ImportSite(SiteIndex &index, const QString &path, ArchiveOutcome &outcome,
                                  const ArchiveLimits &limits = {});

} // namespace kv717
