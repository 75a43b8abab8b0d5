// Reading values out of a settings backup file's text. The file is outside
// input (it may be truncated or edited by hand): every reader stops at the
// text's end and never writes more than the width it is given.
//
// A key matches only where it starts a line and is followed by '=', so a
// value that holds another key's text (a name containing "sn", a
// calibration containing "cal01") never stands in for that key. A key that
// itself ends in a quoted part (the old `Port number="1"` keys) matches at a
// line start without the '='. The value is what follows the next double
// quote, up to the closing quote or the line's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The value of the first line of `key`, or false when no line has the key
// or no quote follows it.
bool FindSettingValue(std::string_view fileText, std::string_view key, std::string_view* value);

// A text value cut to `width` characters into `dest` (room for width + 1).
// Found when the value is not empty; `dest` is left empty otherwise.
bool ReadTextValue(std::string_view fileText, std::string_view key, char* dest, size_t width);

// A decimal number from the value's first character (an empty or
// non-numeric value reads as 0, a number outside 32 bits saturates). Found
// when the key and its quote were found.
bool ReadNumberValue(std::string_view fileText, std::string_view key, int32_t* value);

// A decimal floating-point number, the same way (0 when unreadable).
bool ReadRealValue(std::string_view fileText, std::string_view key, double* value);

// Whether the file has the line type="<code>".
bool HasTypeLine(std::string_view fileText, std::string_view code);
