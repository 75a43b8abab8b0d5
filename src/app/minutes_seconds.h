// A duration as the front ends show it beside a run: "m:ss".
#pragma once

#include <cstdint>
#include <string>

// "m:ss" of `ms` milliseconds.
std::string MinutesSeconds(uint32_t ms);
