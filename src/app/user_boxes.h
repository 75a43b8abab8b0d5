// The kinds of message box and the answers of a question the updater's
// logic puts to the user, whatever shows them.
#pragma once

// The icon, beep and meaning of a message box.
enum class MessageKind : int { kWarning = 0, kError = 1, kInformation = 2, kQuestion = 3, kNone = 4 };

enum class AskAnswer { kOk, kCancel };
