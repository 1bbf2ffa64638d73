#pragma once

// Loop types and the catalogue of event texts with the tables that translate
// between a text's catalogue position (1 to 178) and the device's event code.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace kv717 {

inline constexpr int LoopTypeCount = 8;
inline constexpr int EventCatalogueSize = 178;

/// The eight loop type names; the position is the type code.
QStringList LoopTypeNames();

/// The 178 event texts in catalogue order (list index k holds position k + 1).
QStringList EventCatalogue();

/// Type code of the type with this name, ignoring letter case; -1 when none matches.
int ShlfTypeByName(const QString &name);

/// Device event code of catalogue position 1 to 178; 0 for any other position.
quint8 EventCodeAt(int position);

/// Catalogue position of a device event code, -1 when it has none.
/// Code 139 yields 179, one past the catalogue: callers treat any result
/// outside 1 to 178 as no position.
int EventPosOf(quint8 code);

/// Catalogue position of the default event of a loop type (any code above 7 counts as 0).
int DefaultEventPos(int typeCode);

/// Device event code of the default event of a loop type.
quint8 DefaultEventCode(int typeCode);

/// Whether a catalogue position names a text.
constexpr bool IsCataloguePosition(int position) { return position >= 1 && position <= EventCatalogueSize; }

/// Name of a loop type code 0 to 7, nothing for any other value.
std::optional<QString> LoopTypeNameOf(int typeCode);

/// Catalogue text of a device event code, nothing when the code has no text.
std::optional<QString> EventTextOf(quint8 code);

/// An event as the device speaks it: the catalogue's words without their leading number,
/// then the code the device holds ("ПОЖАР (код 4)"); "код N (нет в каталоге)" without a text.
QString DeviceEventText(quint8 code);

} // namespace kv717
