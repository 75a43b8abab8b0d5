#include "message_sound.h"

#include <windows.h>

bool PlayMessageSound(MessageSound sound) {
  UINT type = MB_ICONEXCLAMATION;
  switch (sound) {
    case MessageSound::kHand: type = MB_ICONHAND; break;
    case MessageSound::kAsterisk: type = MB_ICONASTERISK; break;
    case MessageSound::kQuestion: type = MB_ICONQUESTION; break;
    case MessageSound::kExclamation: type = MB_ICONEXCLAMATION; break;
  }
  // A sound that cannot be played is no failure of the message it goes with.
  MessageBeep(type);
  return true;
}
