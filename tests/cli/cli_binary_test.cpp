// The orvabsl-cli program itself: exit status, the JSON object on stdout and
// the default data folder, on this machine's own ports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

std::string quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the program with a data home of its own.
ProgramRun runProgram(const TempDir& dir, const std::vector<std::string>& args) {
  std::string command = "XDG_DATA_HOME=" + quoted(dir.file("share")) + " " + quoted(ORVABSL_CLI_PATH);
  for (const auto& arg : args) command += " " + quoted(arg);
  command += " >" + quoted(dir.file("out")) + " 2>" + quoted(dir.file("err"));
  int raw = std::system(command.c_str());
  int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return {status, ReadWholeFile(dir.file("out")), ReadWholeFile(dir.file("err"))};
}

TEST(CliProgram, ExitStatusTellsSuccessFailureAndUsage) {
  TempDir dir;
  std::ofstream(dir.file("plain")) << "x";
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"--help"}, 0},
      {{"ports"}, 0},
      {{"--data-dir", dir.file("plain/data"), "ports"}, 1},
      {{"bogus"}, 2},
      {{}, 2},
      {{"ports", "--bogus"}, 2},
      {{"--log"}, 2},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& arg : c.args) line += arg + " ";
    EXPECT_EQ(runProgram(dir, c.args).status, c.status) << line;
  }
}

TEST(CliProgram, JsonPortsPrintsOneObjectAndCreatesTheDataFolder) {
  TempDir dir;
  ProgramRun run = runProgram(dir, {"--json", "ports"});
  EXPECT_EQ(run.status, 0) << run.err;
  nlohmann::json report = nlohmann::json::parse(run.out);
  ASSERT_TRUE(report.is_object());
  ASSERT_TRUE(report["result"].is_number_integer());
  EXPECT_GE(report["result"].get<int>(), 0);
  ASSERT_TRUE(report["ports"].is_array());
  EXPECT_LE(report["ports"].size(), 16u);
  for (const auto& port : report["ports"]) {
    EXPECT_TRUE(port["name"].is_string());
    EXPECT_TRUE(port["display"].is_string());
    EXPECT_TRUE(port["number"].is_number_integer());
  }
  EXPECT_TRUE(fs::is_directory(dir.file("share/Orvalis/OrvaBSL")));
}

}  // namespace
