// Text between the updater (UTF-8 everywhere) and the wide-character calls
// of Windows (UTF-16), for paths and the system's own strings.
#pragma once

#include <string>

// The UTF-16 form of UTF-8 text; "" for text that is not UTF-8.
std::wstring WideText(const std::string& utf8);

// The UTF-8 form of UTF-16 text.
std::string Utf8Text(const std::wstring& wide);
