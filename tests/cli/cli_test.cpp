// orvabsl-cli run in-process on a fake machine: no system port list (so the
// legacy ports are probed) and a device folder of plain files.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "cli_runner.h"
#include "ordinary_user.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Runs the whole command line in-process and checks exit status, stdout, stderr and the files left
// behind. Each test puts empty files into a device folder to act as ports, then calls run, which
// points the program at that folder and at a system list that does not exist. Status 2 means wrong
// usage, 1 a failed run and 0 success, also when no port is found. The data folder is left for the
// program to create, so its presence shows whether a command got as far as running.
class CliTest : public ::testing::Test {
 protected:
  // Must stay first: the two paths below are initialised from it, in declaration order.
  TempDir dir;
  const std::string dataDir = dir.file("data/OrvaBSL");
  const std::string devDir = dir.file("dev");

  void SetUp() override { fs::create_directories(devDir); }

  void addDevice(const std::string& name) { std::ofstream(devDir + "/" + name) << ""; }

  std::string errorFile() const { return dataDir + "/HandRead Firmware Updater.errors.txt"; }

  // The first folder is never created, so reading the port list fails with ENOENT and the program
  // falls back to probing.
  CliOutcome run(const std::vector<std::string>& args) { return RunCliInProcess(args, {dir.file("no-sysfs"), devDir}); }
};

// Wrong usage leaves stdout empty, even with --json, and explains itself on stderr. The last case
// names a data folder before its unknown option, and that folder must still not be created.
TEST_F(CliTest, UsageErrorsExitTwoAndRunNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--json"},
      {"bogus"},
      {"--json", "bogus"},
      {"ports", "--bogus"},
      {"ports", "extra"},
      {"ports", "ports"},
      {"--log"},
      {"--data-dir"},
      {"--data-dir", dataDir, "--unknown", "ports"},
  };
  for (const auto& args : cases) {
    // Joins the arguments so that a failure message tells which case it was.
    std::string line;
    for (const auto& arg : args) line += arg + " ";
    CliOutcome outcome = run(args);
    EXPECT_EQ(outcome.status, 2) << line;
    EXPECT_EQ(outcome.out, "") << line;
    EXPECT_NE(outcome.err, "") << line;
  }
  EXPECT_FALSE(fs::exists(dataDir));
}

TEST_F(CliTest, HelpExitsZero) {
  CliOutcome main = run({"--help"});
  EXPECT_EQ(main.status, 0);
  EXPECT_NE(main.out.find("ports"), std::string::npos);
  EXPECT_NE(main.out.find("--data-dir"), std::string::npos);

  CliOutcome ports = run({"ports", "--help"});
  EXPECT_EQ(ports.status, 0);
  EXPECT_NE(ports.out.find("--all"), std::string::npos);
  EXPECT_FALSE(fs::exists(dataDir));
}

TEST_F(CliTest, PortsListsTextAndLogsToTheDataFolder) {
  addDevice("ttyS2");
  addDevice("ttyS10");
  CliOutcome outcome = run({"--data-dir", dataDir, "ports"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  const std::string s2 = devDir + "/ttyS2", s10 = devDir + "/ttyS10";
  // Ports are in order of number, as text order would put ttyS10 before ttyS2. The shorter path
  // gets one more blank so that the names line up.
  EXPECT_EQ(outcome.out, s2 + "   ttyS2 Communications Port\n" + s10 + "  ttyS10 Communications Port\n");
  EXPECT_TRUE(fs::is_directory(dataDir));
  // The system list cannot be read here: that is noted at the updater's level.
  const std::string log = ReadWholeFile(errorFile());
  EXPECT_NE(log.find(" - CommPortEnum: cannot read the system's serial ports (error 2), probing ttyS0 to ttyS15\r\n"),
            std::string::npos)
      << log;
}

// The result is 1 for success and not a count of ports: an empty list gives 1 as well.
TEST_F(CliTest, JsonPortsIsOneObjectWithResultAndPorts) {
  addDevice("ttyS2");
  // Options of the program may also follow the command.
  for (const auto& args : std::vector<std::vector<std::string>>{{"--json", "--data-dir", dataDir, "ports", "--all"},
                                                                {"ports", "--json", "--data-dir", dataDir}}) {
    CliOutcome outcome = run(args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    nlohmann::json report = nlohmann::json::parse(outcome.out);  // throws on anything but one value
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["result"], 1);
    ASSERT_TRUE(report["ports"].is_array());
    ASSERT_EQ(report["ports"].size(), 1u);
    const nlohmann::json& port = report["ports"][0];
    EXPECT_EQ(port["name"], devDir + "/ttyS2");
    EXPECT_EQ(port["display"], "ttyS2 Communications Port");
    EXPECT_EQ(port["number"], 2);
  }
}

TEST_F(CliTest, PortWithoutAccessIsMarkedInTextAndJson) {
  addDevice("ttyS2");
  addDevice("ttyS3");
  // Without any permission the port is still listed, but marked. The check needs an ordinary user,
  // because root can open the file regardless of its mode.
  fs::permissions(devDir + "/ttyS3", fs::perms::none);
  CliOutcome text, json;
  RunAsOrdinaryUser([&] {
    text = run({"--data-dir", dataDir, "ports"});
    json = run({"--json", "--data-dir", dataDir, "ports"});
  });
  EXPECT_NE(text.out.find("ttyS3 Communications Port (no access)\n"), std::string::npos) << text.out;
  const nlohmann::json ports = nlohmann::json::parse(json.out)["ports"];
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0]["access"], true);
  EXPECT_EQ(ports[1]["access"], false);
  EXPECT_EQ(ports[1]["display"], "ttyS3 Communications Port (no access)");
}

TEST_F(CliTest, NoPortsIsNotAFailure) {
  CliOutcome text = run({"--data-dir", dataDir, "ports"});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, "No Comm Ports Found\n");

  CliOutcome json = run({"--json", "--data-dir", dataDir, "ports"});
  EXPECT_EQ(json.status, 0);
  // Comparing whole objects also fails on an extra key, and shows that an empty list is written as
  // [] and not left out.
  EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json::parse(R"({"result": 1, "ports": []})"));
}

TEST_F(CliTest, LogOptionChoosesTheErrorFile) {
  const std::string logFile = dir.file("chosen.log");
  CliOutcome outcome = run({"--log", logFile, "--data-dir", dataDir, "ports"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(ReadWholeFile(logFile).find("CommPortEnum: "), std::string::npos);
  // The chosen file replaces the one in the data folder; the log is not written to both.
  EXPECT_FALSE(fs::exists(errorFile()));
}

TEST_F(CliTest, DataFolderThatCannotBeCreatedFails) {
  // A regular file in the path makes creating a folder below it fail with ENOTDIR, for root too,
  // so no change of user is needed.
  std::ofstream(dir.file("plain")) << "x";
  const std::string below = dir.file("plain/data");

  CliOutcome text = run({"--data-dir", below, "ports"});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out, "");
  EXPECT_NE(text.err.find("cannot create the data folder " + below), std::string::npos);

  // With --json the failure goes to stdout as an object, with the negated errno as its result, so
  // a caller can still parse it.
  CliOutcome json = run({"--json", "--data-dir", below, "ports"});
  EXPECT_EQ(json.status, 1);
  nlohmann::json report = nlohmann::json::parse(json.out);
  EXPECT_EQ(report["result"], -ENOTDIR);
  EXPECT_TRUE(report["error"].is_string());
}

}  // namespace
