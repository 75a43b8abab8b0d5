// Rules for text that goes into an instrument command line. A value taken
// from outside (an instrument's answer, a settings file, the user) must not
// change what the command does.
#pragma once

#include <cstddef>

// True when the first `length` characters of `text` hold a control character
// or DEL: one of them would end the command early and start another.
bool HoldsControlCharacter(const char* text, size_t length);
