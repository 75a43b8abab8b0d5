/*
 * Picks a message box's sound from its kind.
 */
#include "user_boxes.h"

MessageSound SoundOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::kError: return MessageSound::kHand;
    case MessageKind::kInformation: return MessageSound::kAsterisk;
    case MessageKind::kQuestion: return MessageSound::kQuestion;
    // Both fall to the final return, as would a value outside the enum.
    case MessageKind::kWarning:
    case MessageKind::kNone: break;
  }
  return MessageSound::kExclamation;
}
