// A protocol session on one end of a port in memory and a scripted
// instrument on the other, both on one virtual clock, with the session's log
// in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "firmware_answer.h"
#include "orva_protocol.h"
#include "scripted_peer.h"
#include "log_fixture.h"

// An instrument that answers "get -ver" with `versionText` and every other
// command from `answers` (raw, as sent); anything else is refused.
inline ScriptedPeer::Responder Instrument(std::string versionText, std::map<std::string, std::string> answers = {}) {
  return [versionText, answers](const std::string& command) -> PeerReply {
    if (command == "get -ver\r") return Prompted(versionText);
    auto it = answers.find(command);
    return it == answers.end() ? Prompted("ERROR") : it->second;
  };
}

class SessionTest : public ::testing::Test, protected LogFixture {
 protected:
  VirtualClock clock;
  ScriptedPeer peer{clock};
  std::unique_ptr<Orva_protocol> session = newSession();

  void TearDown() override { session.reset(); }

  // A fresh instrument answers with `responder` from now on.
  void play(ScriptedPeer::Responder responder) { peer.restart(std::move(responder)); }
  // A fresh session (the last one disconnects as it goes).
  void renew() { session = newSession(); }

  // DPConnect as the update run calls it: baud code 2, three tries.
  int32_t connect(InstrumentIdentity* identity) { return session->DPConnect(peer.port().c_str(), 2, 3, identity); }
  // Connects to an instrument playing `responder`; the test fails unless
  // the session accepts it.
  void connectTo(ScriptedPeer::Responder responder) {
    play(std::move(responder));
    InstrumentIdentity identity{};
    ASSERT_GT(connect(&identity), 0) << logText();
  }

 private:
  std::unique_ptr<Orva_protocol> newSession() {
    return std::make_unique<Orva_protocol>(&log, kDefaultAccessCode, &clock);
  }
};
