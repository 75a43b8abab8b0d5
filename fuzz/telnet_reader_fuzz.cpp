// What a serial device server sends on an rfc2217:// port: the Telnet
// reader must part any bytes into the same data and commands however they
// are cut into pieces, the negotiator must answer only with well-formed
// negotiations, and data escaped for the connection must read back whole.
// The input's first byte picks where it is cut.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "network_port_name.h"
#include "telnet_codec.h"

namespace {

struct Parted {
  std::string data;
  std::vector<TelnetCommand> commands;
};

Parted Read(std::string_view bytes, size_t pieceSize) {
  Parted parted;
  TelnetReader reader;
  for (size_t at = 0; at < bytes.size(); at += pieceSize) {
    reader.Feed(bytes.substr(at, pieceSize), &parted.data, &parted.commands);
  }
  return parted;
}

bool Same(const Parted& a, const Parted& b) {
  if (a.data != b.data || a.commands.size() != b.commands.size()) return false;
  for (size_t i = 0; i < a.commands.size(); ++i) {
    const TelnetCommand& x = a.commands[i];
    const TelnetCommand& y = b.commands[i];
    if (x.kind != y.kind || x.option != y.option || x.value != y.value) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size == 0) return 0;
  const size_t pieceSize = 1 + input[0] % 16;
  const std::string_view bytes(reinterpret_cast<const char*>(input) + 1, size - 1);

  const Parted whole = Read(bytes, bytes.size() + 1);
  if (!Same(whole, Read(bytes, pieceSize))) abort();
  if (whole.data.size() > bytes.size()) abort();

  TelnetNegotiator negotiator;
  negotiator.Opening();
  for (const TelnetCommand& command : whole.commands) {
    if (command.value.size() > TelnetReader::kLongestSubnegotiation) abort();
    const std::string answer = negotiator.Answer(command);
    if (answer.empty()) continue;
    const uint8_t verb = static_cast<uint8_t>(answer[1]);
    if (answer.size() != 3 || static_cast<uint8_t>(answer[0]) != telnet::kIac || verb < telnet::kWill ||
        verb > telnet::kDont || static_cast<uint8_t>(answer[2]) != command.option) {
      abort();
    }
    AcknowledgedRate(command);
  }

  const Parted escaped = Read(TelnetEscape(bytes), pieceSize);
  if (escaped.data != bytes || !escaped.commands.empty()) abort();

  const std::optional<NetworkPortName> name = ParseNetworkPortName(std::string(bytes));
  if (name && (name->host.empty() || name->port == 0)) abort();
  return 0;
}
