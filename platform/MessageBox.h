// The message box of the wx-side code. wx has no message box here, so the
// shell installs a hook that shows a Qt box on the GUI thread; without one
// (headless, or after the event loop has ended) the text goes to stderr.
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class MessageBoxIcon { Information, Warning, Error, Question };
enum class MessageBoxButtons { Ok, YesNo };
enum class MessageBoxAnswer { Ok, Yes, No };

// title and text are UTF-8.
using MessageBoxHook = std::function<MessageBoxAnswer(const std::string& title, const std::string& text,
                                                      MessageBoxIcon icon, MessageBoxButtons buttons)>;

// Installs the hook; an empty one restores the stderr default. Any thread.
void SetMessageBoxHook(MessageBoxHook hook);

// Shows a box through the hook and returns the answer. The default writes
// "title: text" to stderr and answers Ok, or No for a Yes/No question.
// Callers must not hold a lock that the GUI thread may wait for.
MessageBoxAnswer ShowMessageBox(const std::string& title, const std::string& text,
                                MessageBoxIcon icon = MessageBoxIcon::Information,
                                MessageBoxButtons buttons = MessageBoxButtons::Ok);

}  // namespace platform
