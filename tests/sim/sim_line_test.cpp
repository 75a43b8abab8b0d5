// The line between host and virtual instrument: rates and garbling, pacing,
// a host that comes and goes, the link and the state file.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "sim_fixture.h"
#include "sim_line.h"
#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

class SimLineTest : public SimFixture {};

// The input covers all 128 seven-bit codes, so no letter, carriage return or prompt character can
// come out of a rate mismatch looking like text. Garbling twice must restore the input, because
// the same function stands for the mismatch in both directions.
TEST_F(SimLineTest, GarblingIsAnInvolutionThatLeavesNoText) {
  std::string all;
  for (int c = 0; c < 128; ++c) all.push_back(static_cast<char>(c));
  const std::string garbled = Garble(all);
  for (char c : garbled) EXPECT_GE(static_cast<unsigned char>(c), 0x80);
  EXPECT_EQ(Garble(garbled), all);
}

TEST_F(SimLineTest, HostAtAnotherRateIsNotUnderstood) {
  StartSim();
  ASSERT_TRUE(host_->SetBaud(19200));
  EXPECT_EQ(host_->Command("get -ver", 300), "");
  // "get -ver" is 8 characters and the carriage return makes 9, so the whole command was counted
  // as noise and none of it was kept.
  EXPECT_EQ(sim_->Snapshot().ignoredBytes, 9u) << "the garbled command was heard as noise";
  ASSERT_TRUE(host_->SetBaud(9600));
  EXPECT_EQ(host_->Command("get -ver"), "\rHR 1.37\r>") << "no noise left in the line buffer";
}

TEST_F(SimLineTest, BaudChangeIsConfirmedAtTheOldRate) {
  StartSim();
  EXPECT_EQ(host_->Command("set -baud 2"), "\rOK\r>");
  EXPECT_EQ(sim_->Snapshot().instrumentBaud, 38400u);
  EXPECT_EQ(host_->Command("get -ver", 300), "") << "the host is still at 9600";
  ASSERT_TRUE(host_->SetBaud(38400));
  EXPECT_EQ(host_->Command("get -ver"), "\rHR 1.37\r>");
  // A refused rate must leave the current one in force: the next command is still understood at
  // 38400.
  EXPECT_EQ(host_->Command("set -baud 7"), "\rERROR\r>");
  EXPECT_EQ(host_->Command("set -baud 0"), "\rOK\r>");
  ASSERT_TRUE(host_->SetBaud(9600));
  EXPECT_EQ(host_->Command("get -ver"), "\rHR 1.37\r>");

  const SimSnapshot state = sim_->Snapshot();
  // The history is indexed below, so a short one has to end the test here. Entry 1 is the moment
  // when only the instrument has moved to 38400, and entry 2 is the host following it. The final
  // state is read with back() because only a minimum length is asserted.
  ASSERT_GE(state.baudHistory.size(), 4u);
  EXPECT_EQ(state.baudHistory[1].instrument, 38400u);
  EXPECT_EQ(state.baudHistory[1].host, 9600u);
  EXPECT_EQ(state.baudHistory[2].host, 38400u);
  EXPECT_EQ(state.baudHistory.back().instrument, 9600u);
  EXPECT_EQ(state.baudHistory.back().host, 9600u);
}

TEST_F(SimLineTest, InstrumentAtAnotherRateSendsGarbage) {
  SimOptions options = FastOptions();
  options.loaderBaud = 38400;
  StartSim(options);
  host_->Send("boot OBSL\r");
  // "OK" at the firmware's 9600; the loader's greeting already at 38400.
  EXPECT_EQ(host_->Receive(500, '\r') + host_->Receive(100), "\rOK\r" + Garble("$$"));
  host_->Send("\r");
  EXPECT_EQ(host_->Receive(200), "") << "a return at 9600 is noise to the loader";
  ASSERT_TRUE(host_->SetBaud(38400));
  // The same carriage return that was noise a moment ago now draws the prompt, so only the host's
  // rate made the difference.
  host_->Send("\r");
  EXPECT_EQ(host_->Receive(300, '$'), "$");
}

TEST_F(SimLineTest, PacedLineTakesTenBitsPerByte) {
  SimOptions options = FastOptions();
  options.pace = true;
  StartSim(options);
  // The length makes the line time measurable: "set -units " is 11 characters, plus 100 and the
  // carriage return gives 112. With the 5 characters of the answer that is 117 bytes of 10 bits,
  // or 1170 / 9600 s. Only a lower bound is checked, because a busy machine can add time but not
  // take it away.
  const std::string units(100, 'u');
  const auto start = Clock::now();
  EXPECT_EQ(host_->Command("set -units " + units), "\rOK\r>");
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  // 112 bytes in and 5 out at 9600 baud are 122 ms on a real line.
  EXPECT_GE(took, 115);
}

// The loop does not wait for the simulator to notice a close or an open, so it may see fewer than
// 40 of them. Only the answer at the end counts.
TEST_F(SimLineTest, SurvivesManyCloseAndReopenCycles) {
  StartSim();
  for (int i = 0; i < 40; ++i) {
    host_->Close();
    OpenHost();
  }
  EXPECT_EQ(host_->Command("get -ver"), "\rHR 1.37\r>");
}

TEST_F(SimLineTest, CountsEveryCloseAndOpenItSees) {
  StartSim();
  // The first open has to be seen before the loop starts. It is the one that makes hostOpens run
  // one ahead of hostCloses.
  ASSERT_TRUE(sim_->WaitFor([](const SimSnapshot& s) { return s.hostHolding; }, 1000));
  // Waiting after both steps keeps a close and the next open from merging into one event. In the
  // first pass the counts must reach 1 close and 2 opens.
  for (uint32_t i = 1; i <= 5; ++i) {
    host_->Close();
    EXPECT_TRUE(sim_->WaitFor([&](const SimSnapshot& s) { return !s.hostHolding && s.hostCloses == i; }, 1000));
    OpenHost();
    EXPECT_TRUE(sim_->WaitFor([&](const SimSnapshot& s) { return s.hostHolding && s.hostOpens == i + 1; }, 1000));
  }
}

TEST_F(SimLineTest, NoBusyLoopWhileNoHostHoldsThePort) {
  StartSim();
  host_->Close();
  // Measuring starts only once the hang-up has been noticed, so the work of handling the close is
  // not counted.
  ASSERT_TRUE(sim_->WaitFor([](const SimSnapshot& s) { return !s.hostHolding; }, 1000));
  timespec before{}, after{};
  // This clock adds up the CPU time of all threads in the process, so the simulator's are included
  // while this thread sleeps. A thread spinning for the 500 ms would use far more than the 100 ms
  // allowed.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
  // The nanosecond difference may be negative, and the sum still comes out right: from 1.9 s to
  // 2.1 s is 1000 - 800 = 200 ms.
  const double cpuMs = (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
  EXPECT_LT(cpuMs, 100.0) << "the simulator must sleep while the line is hung up";
}

TEST_F(SimLineTest, LinkPointsToThePortWhileTheSimulatorRuns) {
  TempDir dir;
  SimOptions options = FastOptions();
  options.linkPath = dir.file("instrument");
  sim_ = std::make_unique<OrvaSim>(options);
  ASSERT_EQ(sim_->Start(), 1);
  // readlink does not terminate what it writes. The zeroed buffer and the size reduced by one
  // leave a zero at the end.
  char target[256] = {};
  ASSERT_GT(readlink(options.linkPath.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), sim_->SlavePath());
  EXPECT_EQ("/dev/" + sim_->SlaveName(), sim_->SlavePath());
  ScriptedHost host(options.linkPath);
  ASSERT_TRUE(host.ok());
  EXPECT_EQ(host.Command("get -ver"), "\rHR 1.37\r>");
  host.Close();
  sim_->Stop();
  EXPECT_NE(access(options.linkPath.c_str(), F_OK), 0) << "the link goes with the simulator";
}

TEST_F(SimLineTest, StartRefusesBadOptionsAndAForeignLinkPath) {
  TempDir dir;
  const std::string file = dir.file("taken");
  FILE* f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  SimOptions taken = FastOptions();
  taken.linkPath = file;
  EXPECT_EQ(OrvaSim(taken).Start(), -EEXIST);
  EXPECT_EQ(access(file.c_str(), F_OK), 0) << "a file that is not a link is left alone";

  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*set)(SimOptions&);
  };
  const Case cases[] = {
      {"type not simulated", [](SimOptions& o) { o.type = 5; }},  // HubBase
      {"old firmware on a HandRead", [](SimOptions& o) { o.oldFirmware = true; }},
      {"radio instruments without a module", [](SimOptions& o) { o.radio.names = {"FIELD7"}; }},
      {"radio name of two words", [](SimOptions& o) {
         o.radio.module = true;
         o.radio.names = {"TWO WORDS"};
       }},
      {"radio name too long", [](SimOptions& o) {
         o.radio.module = true;
         o.radio.names = {"NINECHARS"};
       }},
      {"version", [](SimOptions& o) { o.version = "1.3.7"; }},
      {"battery", [](SimOptions& o) { o.faults.batteryPercent = 101; }},
      {"refusal without count", [](SimOptions& o) { o.faults.refuseFrame = 4; }},
      {"loader rate", [](SimOptions& o) { o.loaderBaud = 12345; }},
      {"triggered fault without its command", [](SimOptions& o) {
         o.faults.trigger.fault = SimTriggeredFault::Silence;
       }},
      {"triggered fault at occurrence 0", [](SimOptions& o) {
         o.faults.trigger = {SimTriggeredFault::Refusal, "post", 0};
       }},
  };
  // Each case starts from fresh valid options, so the one change made by the case is what gets
  // refused. The check and Start must agree on it.
  for (const Case& c : cases) {
    SimOptions options = FastOptions();
    c.set(options);
    EXPECT_FALSE(CheckSimOptions(options).empty()) << c.name;
    EXPECT_EQ(OrvaSim(options).Start(), -EINVAL) << c.name;
  }
}

TEST_F(SimLineTest, StateFileFollowsEveryChangeAndHidesSecrets) {
  TempDir dir;
  SimOptions options = FastOptions();
  options.statePath = dir.file("state.json");
  StartSim(options);
  // The file is read again on each call, so each expectation sees its contents at that moment.
  auto state = [&] { return nlohmann::json::parse(ReadWholeFile(options.statePath)); };
  EXPECT_EQ(state()["mode"], "firmware");
  EXPECT_EQ(state()["versionText"], "HR 1.37");
  EXPECT_EQ(host_->Command("login *7392\n"), "\rOK\r>");
  EXPECT_EQ(host_->Command("set -contr 9"), "\rOK\r>");
  // The host can have its answer before the exchange is recorded, so wait for both transcript
  // entries before stopping.
  ASSERT_TRUE(sim_->WaitFor([](const SimSnapshot& s) { return s.transcript.size() == 2; }, 1000));
  sim_->Stop();
  const std::string text = ReadWholeFile(options.statePath);
  EXPECT_EQ(text.find("7392"), std::string::npos) << "the access code never reaches the file";
  EXPECT_EQ(text.find("OBSL"), std::string::npos);
  const nlohmann::json last = nlohmann::json::parse(text);
  EXPECT_EQ(last["settings"]["contr"], "9");
  EXPECT_EQ(last["loggedIn"], true);
  ASSERT_EQ(last["transcript"].size(), 2u);
  EXPECT_EQ(last["transcript"][0]["line"], "login ****");
  EXPECT_EQ(last["transcript"][1]["line"], "set -contr 9");
  EXPECT_EQ(last["transcript"][1]["answer"], "\rOK\r>");
  // Both sides leave out bytes of 0xFF, so the dump and the memory are compared by their
  // programmed bytes alone.
  EXPECT_EQ(ParseTiText(last["flash"].get<std::string>()), ProgrammedBytes(sim_->Snapshot().memory));
}

TEST_F(SimLineTest, StateCopesWithNoiseBytesInAnswers) {
  SimOptions options = FastOptions();
  options.faults.garbageBytes = 2;
  StartSim(options);
  EXPECT_EQ(host_->Command("get -hver"), "\xFF\xFF\rA\r>");
  // A byte of 0xFF is not valid UTF-8, so the transcript cannot go into JSON as it was received.
  // With exceptions switched off, a text that does not parse gives a discarded value, which the
  // next line turns into a plain test failure.
  const nlohmann::json state = nlohmann::json::parse(sim_->StateJson(), nullptr, false);
  ASSERT_FALSE(state.is_discarded());
  EXPECT_EQ(state["transcript"][0]["line"], "get -hver");
}

}  // namespace
