// The orvabsl-cli program itself: exit status, the JSON object on stdout and
// the default data folder, on this machine's own ports, and Ctrl-C against
// the virtual instrument on a pseudo-terminal (a port in memory lives in
// one process only).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <csignal>
#include <fstream>
#include <spawn.h>
#include <thread>
#include <nlohmann/json.hpp>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "orva_sim.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// How many lines starting with "boot" the instrument heard.
size_t bootsHeard(const SimSnapshot& s) {
  size_t n = 0;
  for (const TranscriptEntry& e : s.transcript) n += e.line.rfind("boot", 0) == 0;
  return n;
}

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
    EXPECT_TRUE(port["access"].is_boolean());
  }
  EXPECT_TRUE(fs::is_directory(dir.file("share/Orvalis/OrvaBSL")));
}

// The demo where there are pseudo-terminals: its virtual HandRead 1.37 on one,
// updated to the built-in image; the backup file in the data folder's "demo"
// folder goes at the end.
TEST(CliProgram, DemoUpdatesItsVirtualHandReadOnAPseudoTerminal) {
  TempDir dir;
  ProgramRun run = runProgram(dir, {"--json", "--data-dir", dir.file("data"), "demo"});
  ASSERT_EQ(run.status, 0) << run.err;
  nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_EQ(report["result"], 1);
  const std::string port = report["port"];
  EXPECT_EQ(port.rfind("/dev/pts/", 0), 0u) << port;
  EXPECT_NE(run.err.find("A virtual HandRead 1.37 is on " + port + "."), std::string::npos) << run.err;
  EXPECT_EQ(report["identity"]["versionText"], "HR 1.37");
  EXPECT_EQ(report["newVersion"], 138);
  ASSERT_TRUE(fs::is_directory(dir.file("data/demo")));
  for (const auto& entry : fs::directory_iterator(dir.file("data/demo"))) {
    EXPECT_EQ(entry.path().filename().string().find(".settings."), std::string::npos) << entry.path();
  }
}

// Ctrl-C while flash connects to the loader: the first ends the connect at
// its next step (a failed run, -40); a second one ends the program at once.
TEST(CliProgram, CtrlCDuringFlashConnect) {
  for (int interrupts : {1, 2}) {
    SCOPED_TRACE(interrupts);
    TempDir dir;
    SimOptions options;
    options.faults.trigger = {SimTriggeredFault::Silence, "boot"};  // "boot" gets no answer
    OrvaSim sim(options);
    ASSERT_EQ(sim.Start(), 1);
    const std::string out = dir.file("out");
    std::vector<std::string> args = {ORVABSL_CLI_PATH, "--json", "--data-dir", dir.file("data"), "flash",
                                     "--port",         sim.SlavePath()};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, ORVABSL_CLI_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // "boot" arrives after the port has been open a second: the run is inside the connect.
    ASSERT_TRUE(sim.WaitFor([](const SimSnapshot& s) { return bootsHeard(s) > 0; }, 5000));
    for (int i = 0; i < interrupts; ++i) {
      kill(pid, SIGINT);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (interrupts == 1) {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 1);
      nlohmann::json report = nlohmann::json::parse(ReadWholeFile(out));
      EXPECT_EQ(report["result"], -40);
      EXPECT_EQ(bootsHeard(sim.Snapshot()), 1u);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGINT);
    }
  }
}

}  // namespace
