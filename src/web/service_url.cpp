#include "service_url.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool IsNameCharacter(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

bool IsAddressCharacter(unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; }

// A port of 1 to 65535 in decimal digits.
bool IsPort(const std::string& text) {
  // The length cap comes before std::stol, so the conversion cannot overflow; "70000" passes here
  // and fails the range test.
  if (text.empty() || text.size() > 5) return false;
  if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) return false;
  const long port = std::stol(text);
  return port >= 1 && port <= 65535;
}

// host[:port], the host a name or a bracketed IPv6 address.
bool IsAuthority(const std::string& authority) {
  // Both branches leave this just past the host, so the code after them only has to look for a
  // port.
  size_t hostEnd = 0;
  if (!authority.empty() && authority[0] == '[') {
    hostEnd = authority.find(']');
    // "[]" has its bracket at index 1 and is refused as empty; "[::1]" has it at 4.
    if (hostEnd == std::string::npos || hostEnd < 2) return false;
    if (!std::all_of(authority.begin() + 1, authority.begin() + static_cast<long>(hostEnd), IsAddressCharacter)) {
      return false;
    }
    ++hostEnd;
  } else {
    hostEnd = authority.find(':');
    if (hostEnd == std::string::npos) hostEnd = authority.size();
    if (hostEnd == 0) return false;
    // An "@" is no name character, so "user@host" fails here, while "user:pw@host" stops at its
    // colon and fails as the port "pw@host".
    if (!std::all_of(authority.begin(), authority.begin() + static_cast<long>(hostEnd), IsNameCharacter)) {
      return false;
    }
  }
  if (hostEnd == authority.size()) return true;
  return authority[hostEnd] == ':' && IsPort(authority.substr(hostEnd + 1));
}

}  // namespace

std::optional<std::string> ServiceOrigin(const std::string& url) {
  if (!std::all_of(url.begin(), url.end(), [](unsigned char c) { return c > 0x20 && c < 0x7F; })) {
    return std::nullopt;
  }
  const size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return std::nullopt;
  const std::string scheme = Lower(url.substr(0, schemeEnd));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  const size_t start = schemeEnd + 3;
  // Without a path, query or fragment the search gives npos, the largest size_t, so the minimum is
  // the URL's end.
  const size_t end = std::min(url.find_first_of("/?#", start), url.size());
  const std::string authority = Lower(url.substr(start, end - start));
  if (!IsAuthority(authority)) return std::nullopt;
  return scheme + "://" + authority;
}

bool IsServiceUrl(const std::string& url) { return ServiceOrigin(url).has_value(); }
