/*
 * Runs the erase and set-clock calls of a session against a scripted instrument and checks the
 * result codes, the commands the instrument heard and, in the table tests, the lines left in the
 * log. The version text given to the instrument decides its type, and with it which command the
 * session picks or whether it sends one at all. The tests that loop over cases share one session,
 * so each round deletes the log, connects to a fresh instrument and disconnects at the end.
 */
#include <cstdio>
#include <cstring>
#include <ctime>

#include "channel_codes.h"
#include "protocol_codes.h"
#include "session_fixture.h"

namespace {

TEST_F(SessionTest, DataEraseByConfirmation) {
  struct Case {
    const char* name;
    const char* version;
    std::string answer;
    int32_t result;
    const char* message;
  } cases[] = {
      {"HR erased", "HR 1.38", Prompted("OK"), 1, "DPEraseData erased device data"},
      {"HG9 broken flash", "HG9 2.10", Prompted("DataFlash FAIL"), kProtocolDataFlashFailed,
       "DPEraseData failed due to a broken DataFlash"},
      {"TQ other answer", "TQ 1.00", Prompted("Busy"), kProtocolBadAnswer, "DPEraseData failed with error -30"},
      {"PW refused", "PW 1.00", Prompted("ERROR"), kDeviceRefused, "DPEraseData failed with error -34"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(logPath.c_str());
    connectTo(Instrument(c.version, {{"yes\r", c.answer}}));
    EXPECT_EQ(session->DPEraseData(), c.result);
    // At least once, because this test leaves the number of tries open: a refused command may be
    // repeated.
    EXPECT_GE(peer.count("yes\r"), 1u);
    EXPECT_TRUE(logged(c.message)) << logText();
    session->DPDisconnect(false);
  }
}

TEST_F(SessionTest, DataEraseDoesNotApplyToACommDevice) {
  // The instrument would confirm "yes", so the refusal can only come from the session, and the
  // unchanged command count shows that it was decided before anything was sent.
  connectTo(Instrument("HCD 1.00", {{"yes\r", Prompted("OK")}}));
  const size_t heard = peer.commands().size();
  EXPECT_EQ(session->DPEraseData(), kProtocolNotForThisType);
  EXPECT_EQ(peer.commands().size(), heard);
}

// An instrument that confirms every clock command and "yes".
ScriptedPeer::Responder ClockInstrument(std::string versionText) {
  return [versionText](const std::string& heard) -> PeerReply {
    if (heard == "get -ver\r") return Prompted(versionText);
    for (const char* set : {"set -sec ", "set -t ", "set -d "}) {
      if (heard.rfind(set, 0) == 0) return Prompted("OK");
    }
    return Prompted("ERROR");
  };
}

// The first command heard that starts with `prefix`, or "".
std::string HeardStartingWith(const ScriptedPeer& peer, const std::string& prefix) {
  for (const std::string& command : peer.commands()) {
    if (command.rfind(prefix, 0) == 0) return command;
  }
  return "";
}

TEST_F(SessionTest, ClockByType) {
  struct Case {
    const char* version;
    const char* setBy;   // the message of whoever set the clock
    bool seconds;        // "set -sec", else "set -t" and "set -d"
  } cases[] = {
      {"HG9 2.10", "DPSetTime set the time to: ", true},
      {"HR 1.38", "DeviceTime set device orvaseconds to ", true},
      {"TL30 2.05", "DeviceTime set device date to ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    std::remove(logPath.c_str());
    connectTo(ClockInstrument(c.version));
    // Expected value in seconds since the start of 2000, shifted by the zone offset: 946684800 is
    // 10957 days of 86400 seconds, the span from 1970 to 2000.
    const long now = static_cast<long>(std::time(nullptr)) + DSTimeZoneOffset() - 946684800L;
    EXPECT_EQ(session->DPSetTime(), 1);
    EXPECT_TRUE(logged(c.setBy)) << logText();
    if (c.seconds) {
      long sent = 0;
      const std::string command = HeardStartingWith(peer, "set -sec ");
      // If no such command was heard the text is empty, sscanf returns EOF and the test stops here
      // instead of comparing a time of 0.
      ASSERT_EQ(std::sscanf(command.c_str(), "set -sec %ld\r", &sent), 1) << command;
      EXPECT_NEAR(sent, now, 5);
      EXPECT_TRUE(logged("DPSetTime set the time to: " + std::to_string(sent)));
    } else {
      EXPECT_NE(HeardStartingWith(peer, "set -t "), "");
      EXPECT_NE(HeardStartingWith(peer, "set -d "), "");
      EXPECT_EQ(HeardStartingWith(peer, "set -sec "), "");
    }
    session->DPDisconnect(false);
  }
}

TEST_F(SessionTest, LoggerEraseChecksTheInstrumentsName) {
  connectTo(Instrument("TL30 2.05", {{"get -i\r", Prompted("LOGGER1")}, {"yes\r", Prompted("OK")}}));
  std::strcpy(session->channel.settings.deviceName, "LOGGER1");
  EXPECT_EQ(session->DPEraseData(), 1);
  EXPECT_EQ(peer.count("yes\r"), 1u);

  // Differs only in case, so the names must be compared case-sensitively; the count below stays at
  // the 1 from the first erase.
  std::strcpy(session->channel.settings.deviceName, "logger1");
  EXPECT_EQ(session->DPEraseData(), kDeviceWrongIdentity);
  EXPECT_EQ(peer.count("yes\r"), 1u) << "another instrument's data is never erased";
}

TEST_F(SessionTest, ClockDoesNotApplyWithoutTheSetClockFlag) {
  connectTo(Instrument("HCD 1.00"));
  const size_t heard = peer.commands().size();
  EXPECT_EQ(session->DPSetTime(), kProtocolNotForThisType);
  EXPECT_EQ(peer.commands().size(), heard);
}

}  // namespace
