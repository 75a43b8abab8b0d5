/*
 * Maps a box's kind to its system sound; values outside the enumeration also get the exclamation.
 */
#include "web_box.h"

MessageSound SoundOf(WebBoxKind kind) {
  switch (kind) {
    case WebBoxKind::Error: return MessageSound::kHand;
    case WebBoxKind::Information: return MessageSound::kAsterisk;
    case WebBoxKind::Question: return MessageSound::kQuestion;
    case WebBoxKind::Warning: break;
  }
  return MessageSound::kExclamation;
}
