/*
 * Copies the chosen head's bytes into a new file in a settled folder beside the state file and
 * enters it in the site library, stopping with a message at the first step that fails.
 */
#include "team/Settle.h"

#include "library/IndexUpkeep.h"
#include "platform/SaveWhole.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace kv717 {

std::optional<QString> SettleWith(const TeamState &state, const QString &headId)
{
    const std::optional<TeamVersion> head = state.Version(headId);
    if (!head)
        return QStringLiteral("The version %1 is not in the team library.").arg(headId);
    // Beside the taken copies, not among them: this one is the laptop's own and is sent.
    const QString folder = QFileInfo(state.file()).absolutePath() + QStringLiteral("/settled");
    if (!QDir().mkpath(folder))
        return QStringLiteral("The folder %1 cannot be made.").arg(folder);
    // Milliseconds and the head's id in the name keep repeated settlings from sharing a file.
    const QString place = QStringLiteral("%1/%2 %3.cf8")
                              .arg(folder, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss-zzz")),
                                   headId);
    if (const std::optional<FileFailure> failed = SaveWhole(place, head->bytes))
        return QStringLiteral("%1 cannot be written: %2").arg(place, failed->Reason());
    // At this point the file is already written, and it stays there when the library refuses it.
    if (!NoteSavedFile(place))
        return QStringLiteral("The site library did not take %1.").arg(place);
    return std::nullopt;
}

} // namespace kv717
