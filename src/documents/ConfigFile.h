#pragma once

// The .cf8 configuration file: a 146-byte header naming the model, then the
// image stored as a frame ('~', 'D', image, CRC-8), then the object card's
// block when the file has a card.

#include "model/ProgramState.h"
#include "model/UserMessage.h"
#include "platform/SystemReason.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <optional>

namespace kv717 {

namespace cf8 {
/// Text at the start of every file; the reader does not examine it.
inline constexpr char Signature[] = "cf8 (Merovata Configuration Hex)";
/// Family name at FamilyOffset; the reader checks its first FamilyCheckedLength characters.
inline constexpr char Family[] = "KV717";
/// Length of the signature, family and model id fields, each padded with blanks.
inline constexpr int FieldLength = 32;
inline constexpr int FamilyOffset = 32;
inline constexpr int FamilyCheckedLength = 5;
/// The model id, padded with blanks.
inline constexpr int ModelIdOffset = 64;
/// Zero bytes up to the size byte.
inline constexpr int ZeroFillOffset = 96;
/// The image size, one byte.
inline constexpr int SizeOffset = 145;
/// The stored frame: '~', 'D', the image and its check byte.
inline constexpr int FrameOffset = 146;
/// The reader looks at no more than this many bytes of a file.
inline constexpr int ReadLimit = 512;
/// Length of the stored frame of an image.
constexpr int StoredFrameLength(int imageSize) { return imageSize + 3; }
/// Length of a whole file holding an image.
constexpr int FileLength(int imageSize) { return FrameOffset + StoredFrameLength(imageSize); }
/// The most bytes read of a file: the largest frame, the largest card block and
/// one byte more, which tells a card that is too long.
inline constexpr qsizetype CardReadLimit = FileLength(layout::MaxImageSize) + MaxCardBlockSize + 1;
} // namespace cf8

/// Outcome of ReadConfigFile.
struct ConfigFileReadResult {
    bool ok = false;
    /// Catalogue position of the file's model; meaningful only when ok.
    int modelIndex = -1;
    /// What to tell the user about a refused file; nothing when the file could
    /// not be opened at all (and on success). When read from a named file, its
    /// detail is the file's whole path and, on the next line, what to do.
    std::optional<UserMessage> message;
    /// Why the file could not be opened and what to do, for callers that report it.
    QString openError;
    /// On success, when the bytes after the stored frame were no sound card: the
    /// card was dropped, the configuration loaded. Names the file when read from a named one.
    std::optional<UserMessage> cardWarning;
    /// The same damage in English, for the command line; empty when the card is sound or absent.
    QString cardDamage;
};

/// The bytes of a configuration file holding the state's image for CurrentDevice
/// and its card (an empty card adds nothing). Leaves the state alone: the stored frame is composed in a buffer of its own,
/// so a request frame waiting in TxFrame to be sent again is not disturbed.
QByteArray ConfigFileBytes(const ProgramState &state);
/// The bytes of a configuration file holding size image bytes of the model modelId
/// (at most layout::MaxImageSize are taken) and the card.
QByteArray ConfigFileBytes(const QString &modelId, const quint8 *image, int size, const ObjectCard &card = {});

/// Saves the state's image under fileName. The file is replaced only when the
/// whole of it has been written; on failure the earlier file stays as it was and
/// the failure is returned.
std::optional<FileFailure> WriteConfigFile(const QString &fileName, const ProgramState &state);

/// Why a file cannot be read, and what to do, in the installer's words: a folder, a
/// missing file and a file without read access each have their own reason.
QString UnreadableFileReason(const QString &fileName);

/// Checks the file and, when it passes, puts its stored frame into TxFrame
/// (so ConfigImage holds the file's image), its card into Card (empty when it
/// has none or a damaged one) and reports the file's model. Nothing else
/// changes: selecting the model is the caller's work. A refused file changes
/// nothing at all, and RxBuffer is never used.
ConfigFileReadResult ReadConfigFile(const QString &fileName, ProgramState &state);

/// As ReadConfigFile, from a file already open for reading (for names that only
/// the system's own bytes can spell).
ConfigFileReadResult ReadConfigFile(QIODevice &file, ProgramState &state);

/// The check and load of ReadConfigFile over the bytes a file holds: the first
/// cf8::ReadLimit of them decide whether the file is refused, those after the
/// stored frame are its card. Never leaves an open error.
ConfigFileReadResult ReadConfigBytes(const QByteArray &bytes, ProgramState &state);

} // namespace kv717
