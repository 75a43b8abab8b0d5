// The system's sounds of message boxes, one per kind of message.
#pragma once

enum class MessageSound { kHand, kAsterisk, kQuestion, kExclamation };

// Plays the system's sound of `sound` without waiting for it to end; false
// where the system has no sounds of its own for messages (POSIX: there the
// window's toolkit beeps instead).
bool PlayMessageSound(MessageSound sound);
