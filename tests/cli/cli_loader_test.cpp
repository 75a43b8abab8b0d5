// The loader commands of orvabsl-cli (flash, bsl-check, dump) run in-process
// against scripted instruments on pseudo-terminals.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli_app.h"
#include "scripted_peer.h"
#include "temp_dir.h"

namespace {

struct CliOutcome {
  int status;
  std::string out;
  std::string err;
};

class CliLoaderTest : public ::testing::Test {
 protected:
  CliOutcome run(std::vector<std::string> args) {
    args.insert(args.begin(), {"orvabsl-cli", "--data-dir", dir.file("data")});
    std::vector<const char*> argv;
    for (const auto& arg : args) argv.push_back(arg.c_str());
    std::ostringstream out, err;
    CliEnvironment environment{&out, &err, {dir.file("no-sysfs"), dir.file("dev")}};
    int status = RunCli(static_cast<int>(argv.size()), argv.data(), environment);
    return {status, out.str(), err.str()};
  }
  nlohmann::json runJson(std::vector<std::string> args, int expectedStatus) {
    args.insert(args.begin(), "--json");
    CliOutcome outcome = run(args);
    EXPECT_EQ(outcome.status, expectedStatus) << outcome.out << outcome.err;
    return nlohmann::json::parse(outcome.out);
  }

  TempDir dir;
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
  EXPECT_EQ(ReadWholeFile(dir.file("d.txt")),
            "@02000\n0201\n@FFE0\n" + std::string(32, 'F') + "\n" + std::string(28, 'F') + "2000\n");

  std::ofstream(dir.file("bad.txt")) << "not firmware";
  report = runJson({"dump", "--out", dir.file("x.txt"), "--firmware", dir.file("bad.txt")}, 1);
  EXPECT_EQ(report["result"], -100);
  report = runJson({"dump", "--out", dir.file("no/folder/x.txt")}, 1);
  EXPECT_EQ(report["result"], -ENOENT);

  EXPECT_EQ(run({"dump"}).status, 2);  // --out is required
}

TEST_F(CliLoaderTest, BslCheckReportsTheProbe) {
  ScriptedPeer peer([](const std::string&) { return std::string("$"); });
  nlohmann::json report = runJson({"bsl-check", "--port", peer.port()}, 1);
  EXPECT_EQ(report["result"], -81);
  EXPECT_EQ(report["baud"], 9600);

  CliOutcome text = run({"bsl-check", "--port", dir.file("absent"), "--baud", "38400"});
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.err.find("(-2)"), std::string::npos) << text.err;
}

TEST_F(CliLoaderTest, FlashRunsTheWholeLoaderSequence) {
  ScriptedPeer peer(WorkingLoaderAnswer);
  nlohmann::json report = runJson({"flash", "--port", peer.port()}, 0);
  EXPECT_EQ(report["result"], 1);
  EXPECT_EQ(report["loader_version"], 123);
  EXPECT_EQ(report["steps"]["connect"], 123);
  for (const char* step : {"erase_info", "erase_flash", "send_firmware", "send_vectors", "close"}) {
    EXPECT_GT(report["steps"][step].get<int>(), 0) << step;
  }
  EXPECT_TRUE(report["seconds"].is_number());

  // HR memory map: two information segments, main flash from 0x1100 on, four-digit addresses.
  const auto texts = peer.texts();
  int erases = 0, writes = 0;
  for (const auto& t : texts) {
    erases += t[0] == 'X';
    writes += t[0] == 'W';
  }
  EXPECT_EQ(erases, 2 + 117);
  EXPECT_GE(writes, 235);
  EXPECT_EQ(texts[4].substr(0, 5), "X1000");
  EXPECT_EQ(texts[5].substr(0, 5), "X1080");
  EXPECT_EQ(texts[6].substr(0, 5), "X1100");
  EXPECT_EQ(texts.back().size(), 70u);  // the vectors frame
}

TEST_F(CliLoaderTest, FlashStopsAtTheFirstFailingStep) {
  ScriptedPeer peer([](const std::string& unit) {
    return unit[0] == 'X' && unit.substr(1, 4) != "1000" && unit.substr(1, 4) != "1080" ? std::string("-\r")
                                                                                          : WorkingLoaderAnswer(unit);
  });
  CliOutcome outcome = run({"flash", "--port", peer.port(), "--retries", "1"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("flash failed at erase_flash: the loader refused a command (error -1)"),
            std::string::npos)
      << outcome.err;
  for (const auto& t : peer.texts()) EXPECT_NE(t[0], 'W');
}

TEST_F(CliLoaderTest, CtrlCCancelsWithMinus40) {
  ScriptedPeer peer([](const std::string& unit) {
    if (unit[0] == 'W') std::raise(SIGINT);  // only during flash, which handles it
    return WorkingLoaderAnswer(unit);
  });
  nlohmann::json report = runJson({"flash", "--port", peer.port()}, 1);
  EXPECT_EQ(report["result"], -40);
  EXPECT_EQ(report["steps"]["send_firmware"], -40);
  EXPECT_FALSE(report["steps"].contains("send_vectors"));
  EXPECT_EQ(report["steps"]["close"], 1);
}

TEST_F(CliLoaderTest, BootWordFromTheEnvironment) {
  ScriptedPeer peer([](const std::string& unit) {
    return unit.rfind("boot", 0) == 0 ? std::string("OrvaBSL MISSING\r\n") : std::string();
  });
  setenv("ORVABSL_BOOT_WORD", "ab;c", 1);
  nlohmann::json report = runJson({"flash", "--port", peer.port()}, 1);
  EXPECT_EQ(report["result"], -11);
  setenv("ORVABSL_BOOT_WORD", "QZXW", 1);
  report = runJson({"flash", "--port", peer.port()}, 1);
  unsetenv("ORVABSL_BOOT_WORD");
  EXPECT_EQ(report["result"], -112);
  EXPECT_EQ(peer.texts().at(0), "boot QZXW");
  EXPECT_EQ(ReadWholeFile(dir.file("data/HandRead Firmware Updater.errors.txt")).find("QZXW"), std::string::npos);
}

}  // namespace
