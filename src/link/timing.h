// Timing used by every layer: a millisecond clock, pauses that keep a user
// interface alive, and the local time-zone offset.
#pragma once

#include <cstdint>
#include <functional>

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

// Lets the front end process its events for at most `ms` milliseconds, however
// short; without an event pump it sleeps `ms`. Waits in the link that must
// end early (on input, once output drained) are built from short slices of it.
void DSRunEventPump(uint32_t ms);

// Lets the front end handle the events already waiting, without spending
// time on it (the pump called with 0 ms left); nothing without a pump.
void DSProcessPendingEvents();

// A pause of the loader protocol as the loader host takes it: DSPause unless
// a test shortens or records the pauses.
using PauseFunction = std::function<void(uint32_t ms)>;

// Pauses at least `ms` milliseconds. Below 170 ms a plain sleep; from 170 ms
// on the event pump runs for the time (a plain sleep when none is installed).
void DSPause(uint32_t ms);

// Milliseconds on the monotonic clock, truncated to 32 bits; intervals are
// taken by unsigned subtraction.
uint32_t DSMilliseconds();

// Offset of local time from UTC in seconds (negative west of Greenwich),
// including the daylight-saving hour while it is in effect.
int DSTimeZoneOffset();
