#pragma once

#include <QString>

namespace kv717 {

/// Icon of a modal message box; Program is the program's own (the About box).
enum class MessageIcon { None, Error, Warning, Program };

/// Begins a line of a message's detail that must not be broken: a command to type.
inline constexpr char CommandIndent[] = "    ";

/// A modal message as the core hands it to whoever talks to the user:
/// the window shows it in a box, the command line prints its text.
struct UserMessage {
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::Error;
    /// Lines under the text, such as the file the message is about or why a port did not
    /// open; the window shows them as the box's informative text. Lines end in LF; a
    /// line that begins with CommandIndent is a command or a file's line, kept whole.
    QString detail = {};
    /// Shown under the text on request (the box's details); empty for none.
    QString detailedText = {};
};

} // namespace kv717
