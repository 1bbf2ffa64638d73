#pragma once

// The object card: what the installer knows of the site beside the device's
// bytes (its name, address, account, phone, installer, notes) and a name for
// every zone. It travels with the image: in the window's state, in a
// configuration file after the stored frame, in the journal.

#include <QByteArray>
#include <QMap>
#include <QString>

#include <array>
#include <optional>

namespace kv717 {

/// The object fields of a card, in the order they are shown, stored and printed.
enum class CardField { Name, Address, Account, Phone, Installer, Notes };
inline constexpr std::array<CardField, 6> CardFields = {CardField::Name,  CardField::Address,   CardField::Account,
                                                         CardField::Phone, CardField::Installer, CardField::Notes};

/// The field's key in a card block: "name", "address", "account", "phone", "installer", "notes".
QString CardFieldKey(CardField field);
/// The field as the installer reads it: "название", "адрес", "договор", "телефон", "монтажник", "заметки".
QString CardFieldLabel(CardField field);
/// The most characters a field holds; any card within these limits fits its block.
int CardFieldMaxLength(CardField field);
/// True for the one field that may hold line breaks (the notes).
bool CardFieldTakesLineBreaks(CardField field);
/// The most characters a zone's name holds.
inline constexpr int ZoneNameMaxLength = 80;
/// Zone numbers a card can name (those of every model).
inline constexpr int FirstZoneNumber = 1;
inline constexpr int LastZoneNumber = 72;

/// The place text of the object fields in settings text: "Объект".
QString CardPlace();
/// The name of a zone's name in settings text: "название".
QString ZoneNameSetting();

struct ObjectCard {
    std::array<QString, CardFields.size()> fields;  ///< indexed by CardField
    QMap<int, QString> zoneNames;                  ///< zone number to its name; never an empty name

    QString Field(CardField field) const { return fields[std::size_t(field)]; }
    void SetField(CardField field, const QString &value) { fields[std::size_t(field)] = value; }
    QString ZoneName(int zone) const { return zoneNames.value(zone); }
    /// Names a zone; an empty name removes it.
    void SetZoneName(int zone, const QString &name);
    /// True when no field and no zone holds anything: such a card is not stored.
    bool IsEmpty() const;

    friend bool operator==(const ObjectCard &, const ObjectCard &) = default;
};

/// Why a value cannot go into this field (English): too long, or a control
/// character (only the notes take line breaks); nothing when it can.
std::optional<QString> CardFieldProblem(CardField field, const QString &value);
/// Why a text cannot name a zone (English): too long, or a control character; nothing when it can.
std::optional<QString> ZoneNameProblem(const QString &name);

/// A value as one line: '\' is written "\\" and a line break "\n". Settings text
/// and the card block both use this rule.
QString EscapeCardValue(const QString &value);
/// The value an escaped line stands for; nothing when it holds a '\' not followed by '\' or 'n'.
std::optional<QString> UnescapeCardValue(const QString &line);

/// The most bytes a card block takes; every card within the length limits fits.
inline constexpr qsizetype MaxCardBlockSize = 32 * 1024;

/// The card block stored after a configuration file's stored frame: the marker
/// line, a "key: value" line per field and named zone ("zone 19: Коридор"),
/// then "sha256: " and the hex digest of every byte before it. Empty for an
/// empty card.
QByteArray CardBlock(const ObjectCard &card);

/// What a file's bytes after its stored frame hold.
struct CardBlockReading {
    ObjectCard card;       ///< the card; empty without a block or when it is damaged
    QString damage;        ///< why the block was dropped (English, for logs and the command line); empty when sound
    QString damageRussian; ///< the same for the window
};

/// Reads the bytes after a stored frame: nothing there is an empty card; a block
/// that fails its check, is not UTF-8, is too long or holds an unknown or
/// repeated key is dropped with its damage told.
CardBlockReading ReadCardBlock(const QByteArray &bytes);

} // namespace kv717
