// A fake serial line for fuzz targets that drive the instrument channel: it
// stands in for the serial link and its clock when linked into a target
// (fake_line.cpp defines the link's and the clock's functions, so the real
// ones are never taken from the library). What the instrument answers comes
// from the fuzz input, one answer per wait; the clock only moves when the
// code reads it, pauses or waits, so a run never sleeps and never hangs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Takes `input` as the instrument's answers, in order, separated by 0x00
// bytes; an empty answer is silence, and after the last answer the
// instrument stays silent. Forgets the previous input's answers.
void FakeLineLoad(std::string_view input);
