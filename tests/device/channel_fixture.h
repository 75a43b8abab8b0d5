// A channel on one end of a pseudo-terminal and a scripted instrument on the
// other, with the channel's log in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "humo_protocol.h"
#include "pty_pair.h"
#include "scripted_instrument.h"
#include "temp_dir.h"

class ChannelTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string logPath = dir.file("errors.txt");
  OrvaLog log{logPath, 30};
  PtyPair pty;
  Humo_Protocol channel{&log};
  std::unique_ptr<ScriptedInstrument> peer;

  // The instrument answers with `responder` from now on.
  void play(ScriptedInstrument::Responder responder) {
    peer.reset();
    peer = std::make_unique<ScriptedInstrument>(pty, std::move(responder));
  }

  // Opens the port as a connection of `kind` with `tries` per exchange,
  // without logging in.
  void openAs(uint8_t kind, uint32_t tries) {
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(channel.DSOpen(pty.slaveName(), 9600), 1);
    channel.connection.portName = pty.slaveName();
    channel.connection.connectionKind = kind;
    channel.tries = tries;
  }

  // Connection parameters for this pseudo-terminal.
  ConnectionParams params(uint8_t kind, uint8_t baudCode = 0) {
    ConnectionParams p;
    p.portName = pty.slaveName();
    p.connectionKind = kind;
    p.baudCode = baudCode;
    return p;
  }

  std::string logText() const { return ReadWholeFile(logPath); }
  bool logged(const std::string& text) const { return logText().find(text) != std::string::npos; }

  void TearDown() override {
    channel.options.keepPortOpen = 0;
    channel.DSClose();
    channel.connection.connectionKind = 0;
    peer.reset();
  }
};

// An answer as a firmware sends it: the text, then "\r>".
inline std::string Prompted(const std::string& text) { return "\r" + text + "\r>"; }
