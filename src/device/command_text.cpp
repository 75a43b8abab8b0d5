/*
 * Scans by length, so a zero byte inside the text counts as a control character.
 */
#include "command_text.h"

bool HoldsControlCharacter(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c == 127) return true;
  }
  return false;
}
