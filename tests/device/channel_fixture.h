// A channel on one end of a port in memory and a scripted instrument on the
// other, both on one virtual clock, with the channel's log in a temporary
// folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "firmware_answer.h"
#include "humo_protocol.h"
#include "scripted_peer.h"
#include "log_fixture.h"

class ChannelTest : public ::testing::Test, protected LogFixture {
 protected:
  ChannelTest() : LogFixture(kLogDetail) {}
  VirtualClock clock;
  ScriptedPeer peer{clock};
  Humo_Protocol channel{&log, &clock};

  // A fresh instrument answers with `responder` from now on.
  void play(ScriptedPeer::Responder responder) { peer.restart(std::move(responder)); }

  // Opens the port as a connection of `kind` with `tries` per exchange,
  // without logging in.
  void openAs(uint8_t kind, uint32_t tries) {
    ASSERT_EQ(channel.DSOpen(peer.port(), 9600), 1);
    channel.connection.portName = peer.port();
    channel.connection.connectionKind = kind;
    channel.tries = tries;
  }

  // Connection parameters for this port.
  ConnectionParams params(uint8_t kind, uint8_t baudCode = 0) {
    ConnectionParams p;
    p.portName = peer.port();
    p.connectionKind = kind;
    p.baudCode = baudCode;
    return p;
  }


  void TearDown() override {
    channel.options.keepPortOpen = 0;
    channel.DSClose();
    channel.connection.connectionKind = 0;
  }
};
