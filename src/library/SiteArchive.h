#pragma once

// A site in one zip archive, to hand it to a colleague: every version's
// configuration file (each carries its card) and "site.json", the site's card and
// history. An import adds what the library lacks and never replaces what it holds.

#include <QString>

#include <optional>

namespace kv717 {

class SiteIndex;

/// The folder imported configurations are kept in: "sites" beside the index file.
QString ImportFolder(const SiteIndex &index);

/// What an export or import did.
struct ArchiveOutcome {
    int versions = 0;  ///< exported, or added by the import
    int skipped = 0;   ///< exported: versions whose file is missing or changed; imported: versions held already
};

/// Writes the site's versions whose files are still there, with its card and history,
/// into a zip archive at path (replaced whole). Returns why it could not (English).
std::optional<QString> ExportSite(const SiteIndex &index, qint64 siteId, const QString &path, ArchiveOutcome &outcome);

/// Adds the versions of an archive ExportSite made that the index does not hold,
/// their files written under ImportFolder only. An archive with a path that climbs
/// out or is absolute, a link, an entry or a whole too large, a file that is no
/// zip archive or no site is refused whole, with the reason (English), and
/// nothing is written.
std::optional<QString> ImportSite(SiteIndex &index, const QString &path, ArchiveOutcome &outcome);

} // namespace kv717
