// A protocol session on one end of a pseudo-terminal and a scripted
// instrument on the other, with the session's log in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "channel_fixture.h"
#include "orva_protocol.h"

// An instrument that answers "get -ver" with `versionText` and every other
// command from `answers` (raw, as sent); anything else is refused.
inline ScriptedInstrument::Responder Instrument(std::string versionText,
                                                std::map<std::string, std::string> answers = {}) {
  return [versionText, answers](const std::string& command) -> PeerReply {
    if (command == "get -ver\r") return Prompted(versionText);
    auto it = answers.find(command);
    return it == answers.end() ? Prompted("ERROR") : it->second;
  };
}

class SessionTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string logPath = dir.file("errors.txt");
  OrvaLog log{logPath, kLogTraffic};
  PtyPair pty;
  std::unique_ptr<Orva_protocol> session = std::make_unique<Orva_protocol>(&log);
  std::unique_ptr<ScriptedInstrument> peer;

  void SetUp() override { ASSERT_TRUE(pty.ok()); }
  void TearDown() override {
    session.reset();
    peer.reset();
  }

  void play(ScriptedInstrument::Responder responder) {
    peer.reset();
    peer = std::make_unique<ScriptedInstrument>(pty, std::move(responder));
  }
  // A fresh session (the last one disconnects as it goes).
  void renew() { session = std::make_unique<Orva_protocol>(&log); }

  // DPConnect as the update run calls it: baud code 2, three tries.
  int32_t connect(InstrumentIdentity* identity) {
    return session->DPConnect(pty.slaveName().c_str(), 2, 3, identity);
  }
  // Connects to an instrument playing `responder`; the test fails unless
  // the session accepts it.
  void connectTo(ScriptedInstrument::Responder responder) {
    play(std::move(responder));
    InstrumentIdentity identity{};
    ASSERT_GT(connect(&identity), 0) << logText();
  }

  std::string logText() const { return ReadWholeFile(logPath); }
  bool logged(const std::string& text) const { return logText().find(text) != std::string::npos; }
};
