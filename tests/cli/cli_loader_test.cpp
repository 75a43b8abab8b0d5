// The loader commands of orvabsl-cli (flash, bsl-check, dump) run in-process
// against scripted instruments on ports in memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "loader_answers.h"
#include "ordinary_user.h"
#include "temp_dir.h"

namespace {

// Runs the loader commands in-process against a scripted peer that answers each command and
// records it, then checks exit status, output, log and the recorded commands. A test builds the
// peer first, because the command line needs its port name, and passes in a function when it wants
// other answers than those of a working loader. The fixture's clock goes to both the program and
// the peer, so they share one time. The data folder and firmware files live in one temporary
// folder per test.
class CliLoaderTest : public ::testing::Test {
 protected:
  CliOutcome run(std::vector<std::string> args) {
    return RunCliOnEmptyMachine(dir, dir.file("data"), std::move(args), &clock);
  }
  // A wrong status is reported with both outputs but does not stop the test, so the JSON is still
  // read. Parsing throws if stdout holds anything besides one JSON value.
  nlohmann::json runJson(std::vector<std::string> args, int expectedStatus) {
    args.insert(args.begin(), "--json");
    CliOutcome outcome = run(args);
    EXPECT_EQ(outcome.status, expectedStatus) << outcome.out << outcome.err;
    return nlohmann::json::parse(outcome.out);
  }

  std::string logText() const { return ReadWholeFile(dir.file("data/HandRead Firmware Updater.errors.txt")); }
  // A TI-Text file in the test folder.
  std::string firmwareFile(const std::string& name, const std::string& content) {
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is used.
    std::ofstream(dir.file(name)) << content;
    return dir.file(name);
  }

  TempDir dir;
  VirtualClock clock;
};

TEST_F(CliLoaderTest, DumpWritesBuiltInOrLoadedImage) {
  CliOutcome builtIn = run({"dump", "--out", dir.file("builtin.txt")});
  EXPECT_EQ(builtIn.status, 0) << builtIn.err;
  EXPECT_EQ(builtIn.out, "Wrote HR 1.38 for hardware 'A' & 'B' to " + dir.file("builtin.txt") + "\n");
  EXPECT_EQ(ReadWholeFile(dir.file("builtin.txt")).rfind("@01100\n", 0), 0u);

  std::ofstream(dir.file("TL3 1-05.txt")) << "@2000\n01 02\n@FFFE\n00 20\nq\n";
  nlohmann::json report = runJson({"dump", "--out", dir.file("d.txt"), "--firmware", dir.file("TL3 1-05.txt")}, 0);
  EXPECT_EQ(report["result"], 1);
  EXPECT_EQ(report["description"], "TL3 1.05");
  // The bytes 01 02 form the word 0201. The table is 64 digits: 32 + 28 F's for fifteen blank
  // vectors, then 2000 from the bytes 00 20.
  EXPECT_EQ(ReadWholeFile(dir.file("d.txt")),
            "@02000\n0201\n@FFE0\n" + std::string(32, 'F') + "\n" + std::string(28, 'F') + "2000\n");

  // Content that is refused gives a code of its own, -100, whereas an output file that cannot be
  // created gives the negated errno.
  std::ofstream(dir.file("bad.txt")) << "not firmware";
  report = runJson({"dump", "--out", dir.file("x.txt"), "--firmware", dir.file("bad.txt")}, 1);
  EXPECT_EQ(report["result"], -100);
  report = runJson({"dump", "--out", dir.file("no/folder/x.txt")}, 1);
  EXPECT_EQ(report["result"], -ENOENT);

  EXPECT_EQ(run({"dump"}).status, 2);  // --out is required
}

TEST_F(CliLoaderTest, BslCheckReportsTheProbe) {
  // This peer sends the same "$" whatever it is asked, so the port opens but the probe fails with
  // -81. The absent port below fails earlier, with -ENOENT.
  ScriptedPeer peer = LoaderPeer(clock, [](const std::string&) { return std::string("$"); });
  nlohmann::json report = runJson({"bsl-check", "--port", peer.port()}, 1);
  EXPECT_EQ(report["result"], -81);
  EXPECT_EQ(report["baud"], 9600);

  CliOutcome text = run({"bsl-check", "--port", dir.file("absent"), "--baud", "38400"});
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.err.find("(-2)"), std::string::npos) << text.err;
}

TEST_F(CliLoaderTest, FlashRunsTheWholeLoaderSequence) {
  ScriptedPeer peer = LoaderPeer(clock);
  nlohmann::json report = runJson({"flash", "--port", peer.port()}, 0);
  EXPECT_EQ(report["result"], 1);
  EXPECT_EQ(report["loader_version"], 123);
  EXPECT_EQ(report["steps"]["connect"], 123);
  // A step reports a positive number on success; for connect that number is the loader version.
  for (const char* step : {"erase_info", "erase_flash", "send_firmware", "send_vectors", "close"}) {
    EXPECT_GT(report["steps"][step].get<int>(), 0) << step;
  }
  EXPECT_TRUE(report["seconds"].is_number());

  // HR memory map: two information segments, main flash from 0x1100 on, four-digit addresses.
  const auto texts = peer.commands();
  int erases = 0, writes = 0;
  for (const auto& t : texts) {
    erases += t[0] == 'X';
    writes += t[0] == 'W';
  }
  EXPECT_EQ(erases, 2 + 117);
  EXPECT_GE(writes, 235);
  // The first four commands belong to the connect, so index 4 is the first erase. Information
  // segments go before main flash.
  EXPECT_EQ(texts[4].substr(0, 5), "X1000");
  EXPECT_EQ(texts[5].substr(0, 5), "X1080");
  EXPECT_EQ(texts[6].substr(0, 5), "X1100");
  // The vectors go out last, so a run that stops earlier has not written them.
  EXPECT_EQ(texts.back().size(), 70u);  // the vectors frame
}

TEST_F(CliLoaderTest, FlashStopsAtTheFirstFailingStep) {
  // Refuses the erase of any segment but the two information ones, so erase_info passes and
  // erase_flash is the first step to fail.
  ScriptedPeer peer = LoaderPeer(clock, [](const std::string& unit) {
    return unit[0] == 'X' && unit.substr(1, 4) != "1000" && unit.substr(1, 4) != "1080" ? std::string("-\r")
                                                                                          : WorkingLoaderAnswer(unit);
  });
  CliOutcome outcome = run({"flash", "--port", peer.port(), "--retries", "1"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("flash failed at erase_flash: the loader refused a command (error -1)"),
            std::string::npos)
      << outcome.err;
  // No write may follow a failed erase.
  for (const auto& t : peer.commands()) EXPECT_NE(t[0], 'W');
}

// The peer's answer function runs in this process, so the signal arrives in the middle of
// send_firmware. The run then skips the vectors but still closes the port, and close reports its
// own success.
TEST_F(CliLoaderTest, CtrlCCancelsWithMinus40) {
  ScriptedPeer peer = LoaderPeer(clock, [](const std::string& unit) {
    if (unit[0] == 'W') std::raise(SIGINT);  // only during flash, which handles it
    return WorkingLoaderAnswer(unit);
  });
  nlohmann::json report = runJson({"flash", "--port", peer.port()}, 1);
  EXPECT_EQ(report["result"], -40);
  EXPECT_EQ(report["steps"]["send_firmware"], -40);
  EXPECT_FALSE(report["steps"].contains("send_vectors"));
  EXPECT_EQ(report["steps"]["close"], 1);
}

// The first word is refused with -11 before anything is sent, which is why the first recorded
// command already carries the second word. The peer then answers that the loader is missing,
// giving -112. The word must not appear in the log.
TEST_F(CliLoaderTest, BootWordFromTheEnvironment) {
  ScriptedPeer peer = LoaderPeer(clock, [](const std::string& unit) {
    return unit.rfind("boot", 0) == 0 ? std::string("OrvaBSL MISSING\r\n") : std::string();
  });
  setenv("ORVABSL_BOOT_WORD", "ab;c", 1);
  nlohmann::json report = runJson({"flash", "--port", peer.port()}, 1);
  EXPECT_EQ(report["result"], -11);
  setenv("ORVABSL_BOOT_WORD", "QZXW", 1);
  report = runJson({"flash", "--port", peer.port()}, 1);
  // The environment belongs to the whole process, so the variable is removed before the checks and
  // does not reach later tests.
  unsetenv("ORVABSL_BOOT_WORD");
  EXPECT_EQ(report["result"], -112);
  EXPECT_EQ(peer.commands().at(0), "boot QZXW");
  EXPECT_EQ(logText().find("QZXW"), std::string::npos);
}

TEST_F(CliLoaderTest, FlashTakesTheMapFromTheTypeItIsTold) {
  ScriptedPeer peer = LoaderPeer(clock);
  // No type code in the name: refused before the port is touched.
  const std::string unnamed = firmwareFile("firmware.txt", "@2100\n01 02\n@FFFE\n00 21\nq\n");
  CliOutcome refused = run({"flash", "--port", peer.port(), "--firmware", unnamed});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("cannot tell the instrument type of " + unnamed + " from its name; name it with --type"),
            std::string::npos)
      << refused.err;
  EXPECT_TRUE(peer.commands().empty());

  // Named, it takes that type's map: HG9, five-digit addresses and 57600 baud.
  nlohmann::json report = runJson({"flash", "--port", peer.port(), "--firmware", unnamed, "--type", "hg9"}, 0);
  EXPECT_EQ(report["result"], 1);
  const auto units = peer.units();
  // Stops here if too few commands came, since the lines below index into the list.
  ASSERT_GT(units.size(), 5u);
  EXPECT_EQ(units[0].text, "boot OBSL");
  EXPECT_EQ(units[0].baud, 9600);
  EXPECT_EQ(units[4].text.substr(0, 6), "X01000");  // the first information segment
  // The connect starts at 9600 baud and has switched to the type's faster rate by the first erase.
  EXPECT_EQ(units[4].baud, 57600);

  // An unknown type is a usage error, status 2, unlike the missing type above, which fails the run
  // with status 1.
  EXPECT_EQ(run({"flash", "--port", peer.port(), "--type", "XYZ"}).status, 2);
}

TEST_F(CliLoaderTest, FlashRefusesAnImageTheMapCannotTake) {
  ScriptedPeer peer = LoaderPeer(clock);
  struct Case {
    const char* name;
    const char* content;
    const char* section;
  };
  // Both files are valid TI-Text and load; it is the HR map that cannot take them. FDFF lies in
  // the reserved area, and 10000 does not fit a four-digit address.
  const Case cases[] = {
      {"HR 1-01.txt", "@1100\n01 02\n@FDFF\n03 04\n@FFFE\n00 11\nq\n", "@0FDFF"},
      {"HR 1-02.txt", "@10000\n01 02\n@FFFE\n00 11\nq\n", "@10000"},
  };
  for (const Case& c : cases) {
    CliOutcome outcome = run({"flash", "--port", peer.port(), "--firmware", firmwareFile(c.name, c.content)});
    EXPECT_EQ(outcome.status, 1) << c.name;
    EXPECT_NE(outcome.err.find(std::string("its section ") + c.section), std::string::npos) << outcome.err;
  }
  EXPECT_TRUE(peer.commands().empty());  // nothing erased, nothing even sent
  EXPECT_NE(logText().find("BSLCheckImage: section @0FDFF would write into the reserved area at FDFF"),
            std::string::npos);
}

// The signal comes while the connect waits for an answer to "boot", so the cancel has to be
// noticed between steps. The exact list of commands proves that nothing was sent after it.
TEST_F(CliLoaderTest, CtrlCDuringConnectEndsItAtItsNextStep) {
  ScriptedPeer peer = LoaderPeer(clock, [](const std::string& unit) {
    if (unit.rfind("boot", 0) == 0) std::raise(SIGINT);  // and no answer
    return std::string();
  });
  nlohmann::json report = runJson({"flash", "--port", peer.port()}, 1);
  EXPECT_EQ(report["result"], -40);
  EXPECT_EQ(report["steps"]["connect"], -40);
  EXPECT_THAT(peer.commands(), ::testing::ElementsAre("boot OBSL"));  // no second "boot", no probe
}

TEST_F(CliLoaderTest, PortWithoutAccessTellsHowToGetIt) {
  std::filesystem::create_directories(dir.file("dev"));
  const std::string port = dir.file("dev/ttyUSB0");
  std::ofstream(port) << "";
  std::filesystem::permissions(port, std::filesystem::perms::none);
  CliOutcome outcome;
  // Root may open a file whatever its mode, so the refusal, EACCES or 13, shows only for an
  // ordinary user.
  RunAsOrdinaryUser([&] { outcome = run({"flash", "--port", port}); });
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("flash failed at connect: Permission denied (error -13)\nYou have no permission to use " +
                             port + ". Add your user to the group"),
            std::string::npos)
      << outcome.err;
}

}  // namespace
