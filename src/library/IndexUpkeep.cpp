/*
 * Updates the site index as configurations pass through, opening it afresh for each journal entry
 * or saved file. The journal hook and NoteSavedFile both go through Update, which fills a newly
 * made index before adding the row. One process-wide record holds the two listeners and whether
 * the warning has been given.
 */
#include "library/IndexUpkeep.h"

#include "journal/Journal.h"
#include "library/SiteIndex.h"

namespace kv717 {
namespace {

struct Upkeep {
    std::function<void(const QString &)> warn;
    std::function<void()> added;
    bool warned = false;
};

Upkeep &State()
{
    static Upkeep upkeep;
    return upkeep;
}

/// Opens the user's index and lets add put a row in. Returns whether it went in.
bool Update(const std::function<std::optional<QString>(SiteIndex &)> &add)
{
    SiteIndex index;
    std::optional<QString> failed = OpenFilled(index);
    if (!failed)
        failed = add(index);
    if (!failed && State().added)
        State().added();
    if (failed && !State().warned) {
        State().warned = true;
        if (State().warn)
            State().warn(*failed);
    }
    return !failed;
}

} // namespace

std::optional<QString> OpenFilled(SiteIndex &index)
{
    if (auto failed = index.Open())
        return failed;
    // The hook runs once an entry is already in the journal, so after a rebuild the same entry can
    // reach the index again through AddJournalEntry.
    if (index.Made())
        return index.Rebuild(Journal());
    return std::nullopt;
}

void KeepSiteIndexUpdated(std::function<void(const QString &)> warn, std::function<void()> added)
{
    // A new listener has not been told yet.
    State() = {std::move(warn), std::move(added), false};
    Journal::SetRecordedHook([](const JournalEntry &entry) {
        Update([&entry](SiteIndex &index) { return index.AddJournalEntry(entry.time, entry.event, entry.path, entry.source); });
    });
}

bool NoteSavedFile(const QString &path)
{
    return Update([&path](SiteIndex &index) { return index.AddSavedFile(path); });
}

} // namespace kv717
