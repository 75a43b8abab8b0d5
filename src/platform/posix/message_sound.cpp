#include "message_sound.h"

// POSIX systems name no sounds for messages.
bool PlayMessageSound(MessageSound) { return false; }
