// The event pump of the window: long pauses and waits of the serial link run
// the window's pending events meanwhile, so that it repaints and answers the
// user during an update.
#pragma once

#include <cstdint>

// Handles the window's events for one turn of `remainingMs` milliseconds,
// 100 at most, waiting for them in the thread's event dispatcher (0: only
// the events already waiting). Safe to call with any remaining time.
void PumpWindowEvents(uint32_t remainingMs);
