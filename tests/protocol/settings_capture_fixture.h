// A protocol session beside a scripted instrument, with the settings file
// and the credentials key in the test's temporary folder.
#pragma once

#include <string>
#include <vector>

#include "hand_read_settings.h"
#include "option_store.h"
#include "session_fixture.h"

class CaptureTest : public SessionTest {
 protected:
  std::string settingsPath = dir.file("HandRead.settings.txt");

  void SetUp() override {
    SessionTest::SetUp();
    useTestKey();
  }

  // A session as after a restart of the program: nothing captured in memory.
  void restart() {
    renew();
    useTestKey();
  }

  // Connects to `responder` and notes how many commands the connection took.
  void attach(ScriptedPeer::Responder responder) {
    connectTo(std::move(responder));
    connectCommands = peer.commands().size();
  }

  // The commands heard since the connection, each run of repeats (the
  // channel's and the value reads' retries) heard once.
  std::vector<std::string> heard() const {
    std::vector<std::string> all = peer.commands();
    std::vector<std::string> out;
    for (size_t i = connectCommands; i < all.size(); ++i) {
      if (out.empty() || out.back() != all[i]) out.push_back(all[i]);
    }
    return out;
  }
  // Forget what was heard so far.
  void resetHeard() { connectCommands = peer.commands().size(); }

  std::string settingsFile() const { return ReadWholeFile(settingsPath); }

 private:
  void useTestKey() { session->credentials = CredentialBox(dir.file("config/credentials.key")); }

  size_t connectCommands = 0;
};
