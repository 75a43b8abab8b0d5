/*
 * Tells network port names from others by prefix, and splits them into kind, host and port.
 * Parsing runs from prefix to last colon, brackets, host characters and port digits; the first
 * check that fails gives nullopt, so no half-filled name gets out.
 */
#include "network_port_name.h"

#include <string_view>

namespace {

constexpr std::string_view kRfc2217Prefix = "rfc2217://";
constexpr std::string_view kSocketPrefix = "socket://";

// Searching backwards from position 0 can match only at the start; case counts.
bool StartsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// A host name or address: printable, no blank and nothing that belongs to
// a URL's other parts.
bool IsHostText(std::string_view host) {
  if (host.empty()) return false;
  for (const char c : host) {
    // Bytes above 0x7F fail whether char is signed (negative) or unsigned (above '~').
    if (c <= ' ' || c > '~' || c == '/' || c == '@' || c == '?' || c == '#' || c == '[' || c == ']') return false;
  }
  return true;
}

}  // namespace

bool IsNetworkPortName(const std::string& portName) {
  return StartsWith(portName, kRfc2217Prefix) || StartsWith(portName, kSocketPrefix);
}

std::optional<NetworkPortName> ParseNetworkPortName(const std::string& portName) {
  NetworkPortName name{NetworkPortKind::Rfc2217, std::string(), 0};
  std::string_view rest;
  if (StartsWith(portName, kRfc2217Prefix)) {
    rest = std::string_view(portName).substr(kRfc2217Prefix.size());
  } else if (StartsWith(portName, kSocketPrefix)) {
    name.kind = NetworkPortKind::Socket;
    rest = std::string_view(portName).substr(kSocketPrefix.size());
  } else {
    return std::nullopt;
  }
  // The last colon splits, so "[::1]:4000" gives "[::1]" and "4000".
  const size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = rest.substr(0, colon);
  const std::string_view port = rest.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    // "[]" leaves an empty host, which IsHostText refuses.
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return std::nullopt;  // an IPv6 address needs its brackets
  }
  if (!IsHostText(host)) return std::nullopt;
  // Five digits reach at most 99999, so number cannot overflow; "00080" passes as 80.
  if (port.empty() || port.size() > 5) return std::nullopt;
  uint32_t number = 0;
  for (const char c : port) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<uint32_t>(c - '0');
  }
  if (number == 0 || number > 65535) return std::nullopt;
  name.host = std::string(host);
  name.port = static_cast<uint16_t>(number);
  return name;
}
