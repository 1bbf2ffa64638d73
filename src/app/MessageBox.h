#pragma once

#include "model/UserMessage.h"

#include <functional>

class QWidget;

namespace kv717app {

/// Receives a message instead of a modal box while installed (tests see and answer boxes this way).
using MessageHook = std::function<void(const kv717::UserMessage &)>;

/// Shows a modal message box with an OK button, or hands the message to the installed hook.
/// Every modal message of the window goes through here.
void ShowMessage(QWidget *parent, const kv717::UserMessage &message);

/// Installs a hook that replaces the boxes; an empty hook restores them.
void SetMessageHook(MessageHook hook);

} // namespace kv717app
