// The kinds of message box and the answers of a question the updater's
// logic puts to the user, whatever shows them.
#pragma once

#include "message_sound.h"

// The icon, beep and meaning of a message box.
enum class MessageKind : int { kWarning = 0, kError = 1, kInformation = 2, kQuestion = 3, kNone = 4 };

enum class AskAnswer { kOk, kCancel };

// The system sound a box of `kind` plays: the hand for an error, the asterisk
// for information, the question sound for a question, and the exclamation
// for a warning and every other kind.
MessageSound SoundOf(MessageKind kind);
