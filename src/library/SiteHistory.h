#pragma once

// A site's history read back: each version's bytes, checked against the hash the
// index keeps, and what differs between two versions as the describer names it.

#include "library/SiteIndex.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace kv717 {

/// Whether a version's bytes are still where the index says.
enum class VersionState {
    Present,  ///< the file holds the bytes indexed
    Missing,  ///< nothing is there any more
    Changed,  ///< something else is there now
};

/// A version's bytes as the index knew them.
struct VersionContent {
    VersionState state = VersionState::Missing;
    QByteArray bytes;  ///< when Present
    QString place;     ///< where they were found when Present: the version's place or a copy of it
};

/// Reads a version's file and checks it is the one indexed; a file saved over since
/// is found in any other place the index knows with the same bytes (the journal's
/// copy of what a Save replaced).
VersionContent ReadVersion(const SiteIndex &index, const SiteVersion &version);

/// The state in English for the command line: "", "missing", "changed since".
QString VersionStateText(VersionState state);

/// What differs from earlier to later: the differing settings and card fields, each
/// "place: name: earlier → later", or the models that differ. Nothing when either
/// version's bytes are gone; an empty list when they are equal.
std::optional<QStringList> VersionChanges(const SiteIndex &index, const SiteVersion &earlier, const SiteVersion &later);

/// What differs between two configurations' bytes, as VersionChanges names it;
/// nothing when either is no configuration.
std::optional<QStringList> BytesChanges(const QByteArray &earlier, const QByteArray &later);

/// What changed in versions[at] since the version of the same model before it, of a
/// history listed newest first: an empty list for a model's first version.
std::optional<QStringList> ChangesSincePrevious(const SiteIndex &index, const QList<SiteVersion> &versions,
                                                qsizetype at);

} // namespace kv717
