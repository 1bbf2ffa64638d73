#pragma once

#include <QString>

#include <optional>

namespace kv717::cli {

/// Asks for a password on the terminal without showing it; nothing when stdin is no terminal.
std::optional<QString> AskPassword(const QString &prompt);

} // namespace kv717::cli
