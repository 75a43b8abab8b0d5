/*
 * Looks up key="value" lines in a settings text and converts what the quotes hold. The readers all
 * go through FindSettingValue, which locates the line with findKeyLine and returns a view into the
 * caller's text, so that text must outlive the view. Nothing is kept between calls: each scans
 * from the start, and the first matching line wins.
 */
#include "settings_file_values.h"

#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool startsLine(std::string_view text, size_t at) { return at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r'; }

// Where the text after the first line-start match of `key` begins, or npos.
size_t findKeyLine(std::string_view text, std::string_view key) {
  if (key.empty()) return std::string_view::npos;
  const bool needsEquals = key.back() != '"';
  for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
    if (!startsLine(text, at)) continue;
    const size_t after = at + key.size();
    // Rejects longer keys with the same beginning: "calibration" is found in calibration2="..."
    // too, but '2' follows it, so the search goes on.
    if (needsEquals && (after >= text.size() || text[after] != '=')) continue;
    return after;
  }
  return std::string_view::npos;
}

// The value without its leading blanks, as a terminated string of at most
// `limit` characters, for the number conversions (which must not run past
// the value).
std::string boundedCopy(std::string_view value, size_t limit) {
  const size_t start = value.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string() : std::string(value.substr(start, limit));
}

}  // namespace

bool FindSettingValue(std::string_view fileText, std::string_view key, std::string_view* value) {
  size_t at = findKeyLine(fileText, key);
  if (at == std::string_view::npos) return false;
  const size_t quote = fileText.find('"', at);
  if (quote == std::string_view::npos) return false;
  const size_t begin = quote + 1;
  // A line end also stops the value, so a missing closing quote cannot pull in the next line.
  // Callers that must tell a cut value look at the character just after the view.
  size_t end = fileText.find_first_of("\"\r\n", begin);
  if (end == std::string_view::npos) end = fileText.size();
  *value = fileText.substr(begin, end - begin);
  return true;
}

bool ReadTextValue(std::string_view fileText, std::string_view key, char* dest, size_t width) {
  dest[0] = '\0';
  std::string_view value;
  if (!FindSettingValue(fileText, key, &value)) return false;
  const size_t length = value.size() < width ? value.size() : width;
  std::memcpy(dest, value.data(), length);
  dest[length] = '\0';
  // An empty value counts as not found, which keeps its bit out of the mask in ReadTextSetting.
  return length > 0;
}

bool ReadNumberValue(std::string_view fileText, std::string_view key, int32_t* value) {
  *value = 0;
  std::string_view text;
  if (!FindSettingValue(fileText, key, &text)) return false;
  // Digits beyond 32 bits only saturate; 40 characters are plenty.
  const std::string number = boundedCopy(text, 40);
  const char* start = number.c_str();
  if (*start == '+' || *start == '-' || (*start >= '0' && *start <= '9')) {
    // Clamping happens in 64 bits: "3000000000" gives 2147483647, while "12abc" gives 12.
    const long long read = std::strtoll(start, nullptr, 10);
    *value = read > INT32_MAX ? INT32_MAX : read < INT32_MIN ? INT32_MIN : static_cast<int32_t>(read);
  }
  return true;
}

bool ReadRealValue(std::string_view fileText, std::string_view key, double* value) {
  *value = 0;
  std::string_view text;
  if (!FindSettingValue(fileText, key, &text)) return false;
  const std::string number = boundedCopy(text, 64);
  const char* start = number.c_str();
  if (*start == '+' || *start == '-' || *start == '.' || (*start >= '0' && *start <= '9')) {
    const double read = std::strtod(start, nullptr);
    // The first-character test lets "-inf" through and "1e999" overflows to infinity; both leave
    // 0.
    if (std::isfinite(read)) *value = read;
  }
  return true;
}

bool HasTypeLine(std::string_view fileText, std::string_view code) {
  std::string_view value;
  return FindSettingValue(fileText, "type", &value) && value == code;
}
