// The web service's address: an http or https URL with a host, of which the
// requests use the scheme, the host and the port.
#pragma once

#include <optional>
#include <string>

// "scheme://host[:port]" in lower case, or nothing when `url` is not an http
// or https URL with a host. A name and password before the host, a port
// outside 1-65535 and blanks or control characters anywhere are refused; a
// path, query or fragment is allowed and left out.
std::optional<std::string> ServiceOrigin(const std::string& url);

// An http or https URL with a host: what a service may be.
bool IsServiceUrl(const std::string& url);
