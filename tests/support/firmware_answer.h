// An answer as an instrument's firmware sends it: the text, then "\r>".
#pragma once

#include <string>

inline std::string Prompted(const std::string& text) { return "\r" + text + "\r>"; }
