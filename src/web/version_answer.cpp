#include "version_answer.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "web_codes.h"

namespace {

// White space is a blank or any control character.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view TrimStart(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

// A whole decimal number, the whole text; false otherwise.
bool ReadInteger(std::string_view text, int64_t* value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size();
}

// A finite decimal number with an optional fraction and exponent, the whole text.
bool ReadDecimal(std::string_view text, double* value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) {
    // from_chars also reads "inf", "nan" and hexadecimal forms; versions are plain decimals.
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  }
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(*value);
}

// An address the browser may be asked to open: http or https and a host.
bool IsWebUrl(std::string_view url) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (url.substr(0, scheme.size()) == scheme) {
      std::string_view rest = url.substr(scheme.size());
      return !rest.empty() && rest.front() != '/' && !IsBlank(rest.front());
    }
  }
  return false;
}

}  // namespace

bool ReadVersionNumber(std::string_view text, uint32_t* version) {
  text = TrimStart(text);
  int64_t whole = 0;
  if (ReadInteger(text, &whole) && whole >= 10) {
    if (whole > std::numeric_limits<int32_t>::max()) return false;
    *version = static_cast<uint32_t>(whole);
    return true;
  }
  double number = 0;
  if (!ReadDecimal(text, &number)) return false;
  if (number < 100) number *= 100;
  const double rounded = std::floor(number + 0.5);
  if (rounded < 0 || rounded > std::numeric_limits<int32_t>::max()) return false;
  *version = static_cast<uint32_t>(rounded);
  return true;
}

VersionAnswer ParseVersionAnswer(std::string_view body) {
  VersionAnswer answer;
  const size_t at = body.find("http");
  if (at == std::string_view::npos) {
    answer.status = kWebAnswerUnreadable;
    return answer;
  }
  // The version ends one separator character before the address.
  const std::string_view versionText = TrimEnd(body.substr(0, at == 0 ? 0 : at - 1));
  const std::string_view url = TrimEnd(body.substr(at, kVersionUrlMax));
  if (!ReadVersionNumber(versionText, &answer.latest) || !IsWebUrl(url)) {
    answer.latest = 0;
    answer.status = kWebAnswerUnreadable;
    return answer;
  }
  answer.url = std::string(url);
  answer.download = answer.url.find(".exe") != std::string::npos;
  answer.status = 1;
  return answer;
}
