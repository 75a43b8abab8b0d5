// A channel connected over a serial line to a scripted logger that keeps its
// settings, identified as the logger's version line says.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "channel_fixture.h"
#include "identification.h"
#include "option_store.h"

class LoggerTest : public ChannelTest {
 protected:
  // Opens the line with `tries` per exchange, lets `logger` answer and
  // identifies it.
  void connectTo(const OptionStore& logger, uint32_t tries = 3) {
    openAs(kConnectionSerial, tries);
    play(logger.Responder());
    ASSERT_EQ(VerCommand(channel, 1), 1);
  }
};

// The trait of a Tl30 with a radio and a cellular modem, as the channel holds it.
constexpr uint32_t kCellularTrait = 0x4009;
