#pragma once

// File names as the system gives them. A name on the command line is a string of
// bytes in whatever encoding the medium it came from used (a folder copied from a
// Windows disk is often Windows-1251); it is read and written under exactly those
// bytes, never under a decoded and re-encoded guess.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv717::cli {

/// The program's arguments. An argument that is not UTF-8 keeps each byte above
/// 127 as the escape U+DC80 + (byte - 128), so that NativeName gives it back whole.
QStringList ArgumentsOf(int argc, const char *const *argv);

/// The bytes of a name taken from ArgumentsOf.
QByteArray NativeName(const QString &name);

/// The name as text for messages (bytes that are not UTF-8 shown as U+FFFD), with
/// the system's own separators.
QString ShownName(const QString &name);

/// Opens the file of that name for reading; on failure false, with the reason.
bool OpenNative(QFile &file, const QString &name, QString &reason);

/// Writes bytes as the whole new content of the named file: the file (or a new
/// one) is replaced only once everything is written, keeping its permissions.
/// Interrupting the program (Ctrl+C, a hang-up, a file size limit) waits for the
/// save to end, so no temporary file is left beside it. Returns the reason of a
/// failure.
std::optional<QString> SaveNative(const QString &name, const QByteArray &bytes);

} // namespace kv717::cli
