// The network line against a server played by a script on a virtual clock:
// what the server may send while its connection is judged (the time in
// which it may still refuse it) is bounded, and a server that floods it is
// refused with the refusal's kind and its words, nothing held or sent.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "network_line.h"
#include "scripted_server.h"
#include "virtual_clock.h"

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int v : values) bytes += static_cast<char>(v);
  return bytes;
}

// The server's acceptance of the line's options, as ser2net gives it.
const std::string kAcceptance = Bytes({255, 251, 0, 255, 251, 3, 255, 253, 0, 255, 253, 3, 255, 253, 44});

struct LineOnServer {
  VirtualClock clock;
  ScriptedServer* server = nullptr;
  std::unique_ptr<NetworkLine> line;

  explicit LineOnServer(const std::string& portName) {
    auto owned = std::make_unique<ScriptedServer>(clock);
    server = owned.get();
    server->AcknowledgeRates();
    line = std::make_unique<NetworkLine>(portName, clock, std::move(owned));
  }
};

struct FloodCase {
  const char* name;
  const char* portName;
  std::string unit;  // what the server repeats
  uint32_t bytesPerMs;
};

void PrintTo(const FloodCase& c, std::ostream* out) { *out << c.name; }

class NetworkLineFloodTest : public ::testing::TestWithParam<FloodCase> {};

TEST_P(NetworkLineFloodTest, AServerThatFloodsWhileItsConnectionIsJudgedIsRefused) {
  const FloodCase& c = GetParam();
  LineOnServer fixture(c.portName);
  fixture.server->Flood(0, c.unit, c.bytesPerMs);

  LineOpenError error;
  EXPECT_EQ(fixture.line->Open(NetworkLine::kSocketBaud, &error), -ECONNRESET);
  EXPECT_EQ(error.kind, LineOpenFailure::NotAvailable);
  EXPECT_NE(fixture.line->FailureDetail().find("before the connection was taken"), std::string::npos)
      << fixture.line->FailureDetail();
  EXPECT_FALSE(fixture.server->isOpen());
  // Nothing was answered or sent, and the line stopped taking a few reads
  // after the bound: far from the judging time's flood.
  EXPECT_EQ(fixture.server->sent(), "");
  EXPECT_LE(fixture.server->delivered(), 4 * static_cast<size_t>(4096));
  EXPECT_LT(fixture.clock.Now(), NetworkLine::kEarlyCloseMs);
}

INSTANTIATE_TEST_SUITE_P(
    Floods, NetworkLineFloodTest,
    ::testing::Values(FloodCase{"DataOnASocketPort", "socket://server:2000", "flood", 100},
                      FloodCase{"DataOnAnRfc2217Port", "rfc2217://server:2000", "flood", 100},
                      FloodCase{"DoubledIacOnAnRfc2217Port", "rfc2217://server:2000", Bytes({255, 255}), 100},
                      // Each refused option is answered: the answers would wait.
                      FloodCase{"RequestsForARefusedOption", "rfc2217://server:2000", Bytes({255, 253, 5}), 30},
                      FloodCase{"OffersOfARefusedOption", "rfc2217://server:2000", Bytes({255, 251, 24}), 30}),
    [](const ::testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

TEST(NetworkLineJudging, AGreetingUpToTheBoundKeepsTheConnection) {
  for (const char* portName : {"socket://server:2000", "rfc2217://server:2000"}) {
    SCOPED_TRACE(portName);
    LineOnServer fixture(portName);
    fixture.server->Arrive(1, std::string(static_cast<size_t>(4096), 'g'));
    // On an rfc2217:// port the options' acceptance is no data.
    if (std::string(portName).rfind("rfc2217", 0) == 0) fixture.server->Arrive(2, kAcceptance);
    LineOpenError error;
    EXPECT_EQ(fixture.line->Open(9600, &error), 1) << fixture.line->FailureDetail();
    EXPECT_EQ(error.kind, LineOpenFailure::None);
  }
}

}  // namespace
