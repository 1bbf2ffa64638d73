#pragma once

#include <QString>

namespace kv717 {

/// Icon of a modal message box.
enum class MessageIcon { None, Error };

/// A modal message as the core hands it to whoever talks to the user:
/// the window shows it in a box, the command line prints its text.
struct UserMessage {
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::Error;
    /// A further line under the text, such as the file the message is about; the window
    /// shows it as the box's informative text.
    QString detail = {};
    /// Shown under the text on request (the box's details); empty for none.
    QString detailedText = {};
};

} // namespace kv717
