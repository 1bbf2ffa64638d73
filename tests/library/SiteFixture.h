#pragma once

// Small made-up sites for the site library's tests: configurations of a model
// with a card and a few settings changed, recorded into a journal or saved.

#include "documents/ConfigFile.h"
#include "journal/Journal.h"
#include "library/SiteIndex.h"
#include "model/ImageSettings.h"
#include "model/ProgramState.h"

#include <QDateTime>
#include <QTest>

namespace kv717::test {

inline constexpr char Model[] = "KV717Q8";
inline constexpr char Zone3[] = "Прибор, шлейф 3 (зона 03)";

/// Zone 3's type set to value, with the type's own event.
inline SettingInput Zone3Type(const QString &value)
{
    return {QString::fromUtf8(Zone3), QStringLiteral("тип"), value, {}, {}};
}

/// A card naming a site: name, address, account, and zone names.
inline ObjectCard Card(const QString &name, const QString &address, const QString &account,
                       const QMap<int, QString> &zones = {}, const QString &phone = {})
{
    ObjectCard card;
    card.SetField(CardField::Name, name);
    card.SetField(CardField::Address, address);
    card.SetField(CardField::Account, account);
    card.SetField(CardField::Phone, phone);
    for (auto zone = zones.cbegin(); zone != zones.cend(); ++zone)
        card.SetZoneName(zone.key(), zone.value());
    return card;
}

/// The factory image of Model with the card and the settings given ("place", "name", "value").
inline ProgramState State(const ObjectCard &card, const QList<SettingInput> &settings = {})
{
    ProgramState state;
    if (!LoadDefaultImage(state, QString::fromLatin1(Model)))
        qFatal("no model %s", Model);
    if (WriteSettings(*state.Model(), state.ConfigImage(), settings))
        qFatal("a fixture's setting was refused");
    state.Card = card;
    return state;
}

inline QByteArray Bytes(const ProgramState &state) { return ConfigFileBytes(state); }

/// A day of a made-up week at noon, local time, and minutes after.
inline QDateTime Day(int day, int minutes = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(12, 0)).addSecs(minutes * 60);
}

/// Every entry the program's journals record goes into index, as the program keeps its own.
inline void IndexEveryEntry(SiteIndex &index)
{
    Journal::SetRecordedHook([&index](const JournalEntry &entry) {
        QVERIFY(!index.AddJournalEntry(entry.time, entry.event, entry.path, entry.source));
    });
}

/// A journal whose clock gives the times handed to Record.
class TimedJournal {
public:
    explicit TimedJournal(const QString &folder) : m_journal(folder)
    {
        m_journal.setClock([this] { return m_now; });
    }
    void Record(const QDateTime &time, const ProgramState &state, JournalEvent event, const QString &source = {})
    {
        m_now = time;
        QVERIFY(!m_journal.RecordState(state, event, source));
    }
    const Journal &journal() const { return m_journal; }

private:
    Journal m_journal;
    QDateTime m_now;
};

} // namespace kv717::test
