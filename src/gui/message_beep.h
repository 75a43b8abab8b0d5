// The beep of the windows' message boxes.
#pragma once

#include "message_sound.h"

// The system's sound `sound` where the system has sounds for messages, else
// the toolkit's beep.
void BeepMessage(MessageSound sound);
