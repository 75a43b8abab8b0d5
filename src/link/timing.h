// Timing used by every layer: the event-pump hook a front end installs, the
// system clock's milliseconds and pauses, and the local time-zone offset.
// A serial link keeps its own clock (OrvaSerial::DSPause, DSMilliseconds);
// the free functions here run on the system clock.
#pragma once

#include <cstdint>
#include <functional>

#include "line_clock.h"

// A front end installs this to process its events during long pauses. It is
// called with the milliseconds left and should return when they have passed
// or earlier (it is called again for the rest).
using EventPumpHook = std::function<void(uint32_t remainingMs)>;

// Installs (or, with an empty hook, removes) the calling thread's event
// pump; returns the old one. Pauses and waits on a thread use that thread's
// pump only, so updates on several threads each keep their own front end.
EventPumpHook DSSetEventPump(EventPumpHook hook);

// Whether a front end installed an event pump.
bool DSHasEventPump();

// Lets the front end process its events for at most `ms` milliseconds of
// `clock`, however short; without an event pump it sleeps `ms`. Waits in the
// link that must end early (on input, once output drained) are built from
// short slices of it.
void DSRunEventPump(LineClock& clock, uint32_t ms);

// Lets the front end handle the events already waiting, without spending
// time on it (the pump called with 0 ms left); nothing without a pump.
void DSProcessPendingEvents();

// Pauses at least `ms` milliseconds of the system clock (LineClock::Pause).
void DSPause(uint32_t ms);

// Milliseconds on the system's monotonic clock, truncated to 32 bits.
uint32_t DSMilliseconds();

// Offset of local time from UTC in seconds (negative west of Greenwich),
// including the daylight-saving hour while it is in effect.
int DSTimeZoneOffset();
