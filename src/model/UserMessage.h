#pragma once

#include <QString>

namespace kv717 {

/// Icon of a modal message box.
enum class MessageIcon { None, Error, Warning };

/// A modal message as the core hands it to whoever talks to the user:
/// the window shows it in a box, the command line prints its text.
struct UserMessage {
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::Error;
    /// Shown under text in smaller type (the box's informative text); lines end in LF.
    QString details{};
};

} // namespace kv717
