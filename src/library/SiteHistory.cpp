/*
 * Reads versions back from disk and tells what changed between them. Bytes pass for a version's
 * only when they hash to the value the index holds, wherever they were found. ReadVersion settles
 * that; VersionChanges reads both sides through it and hands them to BytesChanges, and
 * ChangesSincePrevious picks the earlier side from a history. No state is kept between calls.
 */
#include "library/SiteHistory.h"

#include "library/VersionBytes.h"
#include "model/CardSettings.h"

#include <algorithm>

namespace kv717 {

VersionContent ReadVersion(const SiteIndex &index, const SiteVersion &version)
{
    const std::optional<QByteArray> bytes = ReadConfigurationFile(version.place);
    if (bytes && ContentHash(*bytes) == version.contentHash)
        return {VersionState::Present, *bytes, version.place};
    for (const QString &place : index.PlacesOf(version.contentHash)) {
        const std::optional<QByteArray> copy = ReadConfigurationFile(place);
        if (copy && ContentHash(*copy) == version.contentHash)
            return {VersionState::Present, *copy, place};
    }
    // The state speaks of the version's own place: a readable file with other bytes is Changed, an
    // unreadable one Missing; copies that failed do not count.
    return {bytes ? VersionState::Changed : VersionState::Missing, {}, {}};
}

QString VersionStateText(VersionState state)
{
    switch (state) {
    case VersionState::Present:
        return {};
    case VersionState::Missing:
        return QStringLiteral("missing");
    case VersionState::Changed:
        return QStringLiteral("changed since");
    }
    return {};
}

std::optional<QStringList> VersionChanges(const SiteIndex &index, const SiteVersion &earlier, const SiteVersion &later)
{
    const VersionContent first = ReadVersion(index, earlier);
    const VersionContent second = ReadVersion(index, later);
    if (first.state != VersionState::Present || second.state != VersionState::Present)
        return std::nullopt;
    return BytesChanges(first.bytes, second.bytes);
}

std::optional<QStringList> BytesChanges(const QByteArray &earlier, const QByteArray &later)
{
    const std::optional<ProgramState> before = LoadConfiguration(earlier);
    const std::optional<ProgramState> after = LoadConfiguration(later);
    if (!before || !after)
        return std::nullopt;
    const ImageComparison comparison = CompareStates(*before, *after);
    // Settings of different models are not compared; the one line returned names the models
    // instead.
    if (!comparison.SameModel())
        return QStringList{ModelsDifferText(comparison)};
    QStringList lines;
    for (const SettingDifference &difference : comparison.differences)
        lines << DifferenceLine(difference);
    return lines;
}

std::optional<QStringList> ChangesSincePrevious(const SiteIndex &index, const QList<SiteVersion> &versions,
                                                qsizetype at)
{
    const SiteVersion &version = versions.at(at);
    // The list is newest first, so the search starts at at + 1: for models A, B, A and at = 0 it
    // finds index 2.
    const auto earlier = std::find_if(versions.cbegin() + at + 1, versions.cend(),
                                      [&version](const SiteVersion &other) { return other.model == version.model; });
    if (earlier == versions.cend())
        return QStringList();
    return VersionChanges(index, *earlier, version);
}

} // namespace kv717
