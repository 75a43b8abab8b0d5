// Port names of serial ports on the network: "rfc2217://HOST:PORT" (a
// serial device server whose port the client sets over Telnet's
// COM-PORT-OPTION) and "socket://HOST:PORT" (plain TCP to a port whose rate
// the server fixes). HOST is a name, an IPv4 address or an IPv6 address in
// brackets; PORT a TCP port from 1 to 65535.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class NetworkPortKind { Rfc2217, Socket };

struct NetworkPortName {
  NetworkPortKind kind;
  std::string host;  // without the brackets of an IPv6 address
  uint16_t port;
};

// Whether the name starts as a network port's does (it may still be malformed).
bool IsNetworkPortName(const std::string& portName);
// The parts of a well-formed network port name.
std::optional<NetworkPortName> ParseNetworkPortName(const std::string& portName);
