#include "library/SiteHistory.h"

#include "library/VersionBytes.h"
#include "model/CardSettings.h"

namespace kv717 {

VersionContent ReadVersion(const SiteIndex &index, const SiteVersion &version)
{
    const std::optional<QByteArray> bytes = ReadConfigurationFile(version.place);
    if (bytes && ContentHash(*bytes) == version.contentHash)
        return {VersionState::Present, *bytes};
    for (const QString &place : index.PlacesOf(version.contentHash)) {
        const std::optional<QByteArray> copy = ReadConfigurationFile(place);
        if (copy && ContentHash(*copy) == version.contentHash)
            return {VersionState::Present, *copy};
    }
    return {bytes ? VersionState::Changed : VersionState::Missing, {}};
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
    const std::optional<ProgramState> before = LoadConfiguration(first.bytes);
    const std::optional<ProgramState> after = LoadConfiguration(second.bytes);
    if (!before || !after)
        return std::nullopt;
    const ImageComparison comparison = CompareStates(*before, *after);
    if (!comparison.SameModel())
        return QStringList{ModelsDifferText(comparison)};
    QStringList lines;
    for (const SettingDifference &difference : comparison.differences)
        lines << DifferenceLine(difference);
    return lines;
}

} // namespace kv717
