// The message box of the web services: what the window shows, as data, so
// that the window, the command line and the tests can each present it.
#pragma once

#include <functional>
#include <string>

#include "message_sound.h"

// Icon and sound of a box.
enum class WebBoxKind : int { Warning = 0, Error = 1, Information = 2, Question = 3 };

// The system sound a box of `kind` plays: the hand for an error, the asterisk
// for information, the question sound for a question, the exclamation for a
// warning.
MessageSound SoundOf(WebBoxKind kind);

struct WebBox {
  std::string caption;
  std::string text;
  WebBoxKind kind = WebBoxKind::Information;
  bool askYesNo = false;  // Yes and No (Yes the default) instead of OK
};

// Shows a box modally; returns true when the user answered Yes.
using ShowWebBox = std::function<bool(const WebBox&)>;
