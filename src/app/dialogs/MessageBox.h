#pragma once

#include "model/UserMessage.h"

#include <QStringList>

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

/// Answers questions instead of a modal box while installed: gets the message and the
/// button texts and returns the index of the button chosen.
using QuestionHook = std::function<int(const kv717::UserMessage &, const QStringList &)>;

/// Asks a question in a modal box with these buttons and returns the index of the one
/// pressed. The last button is the cancelling one: Escape and closing the box choose it.
int Ask(QWidget *parent, const kv717::UserMessage &message, const QStringList &buttons);

/// Installs a hook that answers the questions; an empty hook restores the boxes.
void SetQuestionHook(QuestionHook hook);

} // namespace kv717app
