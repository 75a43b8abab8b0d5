// The radio module on the port: its AT command mode, and the air between it
// and the radio instruments.
#include <gtest/gtest.h>

#include "sim_radio_module.h"

namespace {

// The order of the names matters to the tests: the first one is the instrument that answers a
// query.
SimRadio TwoInstruments(bool asleep) {
  SimRadio radio;
  radio.module = true;
  radio.names = {"FIELD7", "FIELD8"};
  radio.asleep = asleep;
  return radio;
}

TEST(RadioModuleTest, AtCommands) {
  SimRadioModule module(TwoInstruments(false));
  EXPECT_FALSE(module.commandMode());
  EXPECT_EQ(module.EnterCommandMode(), "OK\r");
  struct Case {
    const char* line;
    const char* answer;
  };
  // The cases share one module and build on each other: ATHP reads 3, ATHP5 sets the value, and
  // ATHP then reads 5. The refused ATHPX and ATDT123456789 must leave the values alone, as the
  // saved state checked afterwards shows.
  const Case cases[] = {
      {"ATHP", "3\r"},   {"ATDT", "1F\r"},   {"ATVR", "1A2B\r"}, {"ATHP5", "OK\r"},  {"ATDTBEEF", "OK\r"},
      {"ATHP", "5\r"},   {"ATDT", "BEEF\r"}, {"ATHPX", "ERROR\r"}, {"ATDT123456789", "ERROR\r"},
      {"ATXX", "ERROR\r"}, {"ATWR", "OK\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(module.AtCommand(c.line), c.answer) << c.line;
  SimRadioState state = module.State();
  EXPECT_EQ(state.savedChannel, 5u);
  EXPECT_EQ(state.savedSubChannel, 0xBEEFu);
  EXPECT_EQ(module.AtCommand("ATCN"), "OK\r");
  EXPECT_FALSE(module.commandMode());
}

// AirLine returns true when the line was dealt with on the air, even if nobody answered, and false
// when it is left to the firmware of the instrument that is logged in.
TEST(RadioModuleTest, QueryLoginLogoutAndWake) {
  SimRadioModule module(TwoInstruments(true));
  std::string answer;
  // Asleep: nobody hears the query.
  EXPECT_TRUE(module.AirLine("query", &answer));
  EXPECT_EQ(answer, "");
  for (uint32_t i = 0; i < SimRadioModule::kWakeReturns; ++i) EXPECT_TRUE(module.AirLine("", &answer));
  EXPECT_TRUE(module.State().awake);
  EXPECT_TRUE(module.AirLine("query", &answer));
  EXPECT_EQ(answer, "FIELD7\r");
  EXPECT_TRUE(module.AirLine("login NOBODY", &answer));
  EXPECT_EQ(answer, "");
  EXPECT_TRUE(module.AirLine("login FIELD8", &answer));
  EXPECT_EQ(answer, "\rOK\r>");
  EXPECT_EQ(module.State().loggedIn, "FIELD8");

  // Logged in, lines are for the instrument's firmware.
  EXPECT_FALSE(module.AirLine("get -ver", &answer));
  EXPECT_FALSE(module.AirLine("", &answer));

  // Logging out is silent, and the instrument sleeps again.
  EXPECT_TRUE(module.AirLine("logout", &answer));
  EXPECT_EQ(answer, "");
  // The login that worked before now stays unanswered, which shows that the instrument is asleep
  // again.
  EXPECT_TRUE(module.AirLine("login FIELD8", &answer));
  EXPECT_EQ(answer, "");
  EXPECT_FALSE(module.State().awake);
}

TEST(RadioModuleTest, AnInterruptedWakeDoesNotWake) {
  SimRadioModule module(TwoInstruments(true));
  std::string answer;
  // Sends one return fewer than a wake needs. The query then breaks the run, so the return after
  // it starts a new count instead of completing the old one.
  for (uint32_t i = 0; i + 1 < SimRadioModule::kWakeReturns; ++i) module.AirLine("", &answer);
  module.AirLine("query", &answer);
  module.AirLine("", &answer);
  EXPECT_FALSE(module.State().awake);
}

}  // namespace
