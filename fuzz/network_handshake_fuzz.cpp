// What a serial device server says while a network line opens and works:
// the early close the line judges, Telnet negotiations, COM-PORT-OPTION
// answers and data, in pieces at times the input picks, over a scripted
// connection on a virtual clock. The line must neither hang nor hold more
// than it was sent, must send well-formed Telnet with exactly the data it
// was given, and says why it failed in printable words.
//
// The input: byte 0 picks the port's form (bit 0: rfc2217:// or socket://),
// whether the server acknowledges rates (bit 1) and the rate the line opens
// at (bits 2-3); then pieces, each a byte of milliseconds after the one
// before, a byte of length and that many bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "network_line.h"
#include "scripted_server.h"
#include "telnet_codec.h"
#include "virtual_clock.h"

namespace {

constexpr int32_t kRates[] = {9600, 19200, 38400, 115200};

void CheckWords(const std::string& detail) {
  for (const char c : detail) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool telnetPort = (data[0] & 1) == 0;
  VirtualClock clock;
  auto owned = std::make_unique<ScriptedServer>(clock);
  ScriptedServer& server = *owned;
  if (data[0] & 2) server.AcknowledgeRates();
  uint64_t at = 0;
  for (size_t i = 1; i + 2 <= size;) {
    at += data[i];
    const size_t length = std::min<size_t>(data[i + 1], size - i - 2);
    server.Arrive(at, std::string(reinterpret_cast<const char*>(data) + i + 2, length));
    i += 2 + length;
  }

  NetworkLine line(telnetPort ? "rfc2217://server:2000" : "socket://server:2000", clock, std::move(owned));
  LineOpenError error;
  const int32_t opened = line.Open(telnetPort ? kRates[(data[0] >> 2) & 3] : NetworkLine::kSocketBaud, &error);
  CheckWords(line.FailureDetail());
  if (opened < 0) return 0;
  if (opened != 1) abort();

  const std::string written = "\xFF" "data\r";
  uint64_t read = 0;
  if (line.Write(written.data(), static_cast<uint32_t>(written.size())) == static_cast<int32_t>(written.size())) {
    char buffer[64];
    for (int round = 0; round < 4 && line.WaitReady(LineDirection::Input, 100) == 1; ++round) {
      const int32_t n = line.Read(buffer, sizeof buffer);
      if (n < 0) break;
      if (n > static_cast<int32_t>(sizeof buffer)) abort();
      read += static_cast<uint64_t>(n);
    }
    if (telnetPort) line.SetRate(kRates[(data[0] >> 4) & 3]);
    line.PurgeInput();
  }
  CheckWords(line.FailureDetail());
  if (read > server.delivered()) abort();
  line.Close();

  // What the line sent is Telnet whose data is exactly what was written.
  if (telnetPort) {
    TelnetReader reader;
    std::string sentData;
    std::vector<TelnetCommand> commands;
    reader.Feed(server.sent(), &sentData, &commands);
    if (!sentData.empty() && sentData != written) abort();
  } else if (!server.sent().empty() && server.sent() != written) {
    abort();
  }
  return 0;
}
