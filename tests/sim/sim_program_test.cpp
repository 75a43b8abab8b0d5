// The orva-sim program: prints its port, answers as the instrument, power
// cycles on SIGUSR1, writes its state and ends cleanly on SIGTERM.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "scripted_host.h"
#include "temp_dir.h"
#include "test_image.h"

// POSIX leaves the declaration of this variable to the program. It is handed to posix_spawn so
// that the simulator inherits the test's environment.
extern char** environ;

namespace {

// orva-sim with its standard output on a pipe.
class Program {
 public:
  // The pointers in argv refer to the strings in args, so args must not change once they are
  // collected; both live until posix_spawn has returned. If the pipe or the spawn fails, pid_
  // stays or becomes -1, and Line and Wait then report "" and -1.
  explicit Program(std::vector<std::string> args) {
    args.insert(args.begin(), ORVA_SIM_PROGRAM);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its copy of the write end. Otherwise Line would block forever on a
    // program that exits without printing, instead of seeing the end of the output.
    close(out[1]);
    output_ = fdopen(out[0], "r");
  }
  // A program that Wait has not collected is killed and reaped here, so a test that fails early
  // leaves no process behind.
  ~Program() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_) fclose(output_);
  }
  // Blocks until a line or the end of the output arrives. An empty result means that the program
  // ended without printing, was never started, or printed an empty line.
  std::string Line() {
    char line[256] = {};
    if (!output_ || !fgets(line, sizeof line, output_)) return "";
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  void Signal(int signal) { kill(pid_, signal); }
  // The exit status, or -1.
  int Wait() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    // The process is reaped, and its number may be used again by the system. Forgetting it keeps
    // the destructor from killing a stranger.
    pid_ = -1;
    // Death by a signal gives -1, so an exit status of 0 after SIGTERM or SIGINT shows that the
    // program handled the signal and ended by itself.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
};

// Text that does not parse gives a discarded value instead of an exception.
nlohmann::json ReadState(const std::string& path) { return nlohmann::json::parse(ReadWholeFile(path), nullptr, false); }

TEST(SimProgramTest, UpdatedByAHostThenStoppedWritesItsState) {
  TempDir dir;
  const std::string state = dir.file("state.json");
  const std::string link = dir.file("hr");
  Program sim({"--type", "HR", "--version", "1.37", "--state", state, "--link", link});
  const std::string port = sim.Line();
  ASSERT_EQ(port.rfind("/dev/pts/", 0), 0u) << port;

  ScriptedHost host(link);
  ASSERT_TRUE(host.ok());
  EXPECT_EQ(host.Command("get -ver"), "\rHR 1.37\r>");
  host.Send("boot OBSL\r");
  host.Receive(500, '$');
  // Takes in whatever follows the first '$' of the greeting, so that the '$' expected below is the
  // answer to the new carriage return.
  host.Receive(50);
  host.Send("\r");
  ASSERT_EQ(host.Receive(500, '$'), "$");
  host.Send("P");
  ASSERT_EQ(host.Receive(500, '#'), "#");
  for (uint32_t a = 0x1000; a < 0x1100; a += 128) ASSERT_EQ(host.Frame(AddressFrame('X', a)), "+\r");
  // The steps run from 0x1100 to 0xF900, which is 117 segments of 512 bytes. The loop before it
  // covers the two information segments at 0x1000 and 0x1080.
  for (uint32_t a = 0x1100; a < 0xF9FF; a += 512) ASSERT_EQ(host.Frame(AddressFrame('X', a)), "+\r");
  const TestImage image = MakeTestImage("HR 1.38");
  for (const std::string& frame : UploadFrames(image)) ASSERT_EQ(host.Frame(frame), "+\r");
  ASSERT_EQ(host.Frame(VectorFrame(image.vectors)), "+\r");
  host.Close();
  // As a host does, pause before opening the port again (the instrument
  // notices the close only while the port stays closed), then give it the
  // real HR restart delay of 2 s.
  usleep(100000);
  ScriptedHost after(link);
  std::string version;
  // Forty tries of up to 100 ms give the restart about 4 s, twice its delay.
  for (int i = 0; i < 40 && version.empty(); ++i) version = after.Command("get -ver", 100);
  EXPECT_EQ(version, "\rHR 1.38\r>");
  EXPECT_EQ(ReadState(state)["versionText"], "HR 1.38") << "the file follows every change";

  sim.Signal(SIGTERM);
  // Waiting for the exit comes first, so the state read below is the final one.
  EXPECT_EQ(sim.Wait(), 0);
  const nlohmann::json last = ReadState(state);
  ASSERT_FALSE(last.is_discarded());
  EXPECT_EQ(last["mode"], "firmware");
  EXPECT_EQ(ParseTiText(last["flash"].get<std::string>()), ImageBytes(image)) << "flash equals the programmed image";
  EXPECT_EQ(access(link.c_str(), F_OK), -1) << "the link is removed at exit";
}

TEST(SimProgramTest, PowerCycleOnSigusr1) {
  // The simulator starts in the loader, so frames work without a boot command. The first frame is
  // answered and the cut silences the second.
  Program sim({"--cut-after", "1", "--in-loader"});
  const std::string port = sim.Line();
  ScriptedHost host(port);
  ASSERT_TRUE(host.ok());
  EXPECT_EQ(host.Frame(BuildFrame('g', "")), "+21+\r");
  EXPECT_EQ(host.Frame(BuildFrame('g', ""), 200), "") << "cable cut";
  sim.Signal(SIGUSR1);
  std::string version;
  for (int i = 0; i < 40 && version.empty(); ++i) version = host.Command("get -ver", 100);
  EXPECT_EQ(version, "\rHR 1.37\r>") << "switched off and on: the firmware runs again";
  sim.Signal(SIGINT);
  EXPECT_EQ(sim.Wait(), 0);
}

TEST(SimProgramTest, AFaultAtACommandAndAReplugOnSigusr1AfterAHangUp) {
  TempDir dir;
  const std::string link = dir.file("port");
  // The fault is given as kind, command and occurrence: the first "get -batt" is answered and the
  // second one hangs up.
  Program sim({"--fault-at", "hangup:get -batt:2", "--link", link});
  ASSERT_FALSE(sim.Line().empty());
  {
    ScriptedHost host(link);
    ASSERT_TRUE(host.ok());
    EXPECT_EQ(host.Command("get -batt"), "\r85\r>");
    host.Send("get -batt\r");
    EXPECT_TRUE(host.HungUp(1000));
  }
  sim.Signal(SIGUSR1);
  std::string battery;
  // The instrument restarts (2 s for a HandRead) on a port that appears meanwhile.
  for (int i = 0; i < 60 && battery.empty(); ++i) {
    ScriptedHost again(link);
    if (again.ok()) {
      battery = again.Command("get -batt", 100);
    } else {
      usleep(100000);
    }
  }
  EXPECT_EQ(battery, "\r85\r>") << "plugged in again, on the same link, without the fault";
  sim.Signal(SIGINT);
  EXPECT_EQ(sim.Wait(), 0);
}

TEST(SimProgramTest, EachKindRunsItsOwnVersionUnlessAskedForAnother) {
  struct Case {
    std::vector<std::string> args;
    const char* version;
  };
  // The first two cases differ only in the version option: 1.99 replaces the 2.00 that a PW70 has
  // by default. The last one shows that no arguments at all mean an HR.
  const Case cases[] = {
      {{"--type", "PW70", "--version", "1.99"}, "\rPW70 1.99\r>"},
      {{"--type", "PW70"}, "\rPW70 2.00\r>"},
      {{"--type", "hvs"}, "\rHVS 1.12\r>"},
      {{}, "\rHR 1.37\r>"},
  };
  for (const Case& c : cases) {
    Program sim(c.args);
    ScriptedHost host(sim.Line());
    ASSERT_TRUE(host.ok());
    EXPECT_EQ(host.Command("get -ver"), c.version);
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.Wait(), 0);
  }
}

TEST(SimProgramTest, RefusesBadArguments) {
  const std::vector<std::vector<std::string>> cases = {
      {"--type", "XYZ"}, {"--type", "HB"},    {"--old-firmware"}, {"--radio", "TWO WORDS"},
      {"--version", "one"}, {"--refuse", "3"}, {"--hver", "AB"},  {"--bogus"},
      {"--fault-at", "loud:post"}, {"--fault-at", "silence:"}, {"--fault-at", "cut:post:0"},
  };
  for (const auto& args : cases) {
    Program sim(args);
    // The empty line is the end of the output, so a refused program prints no port. Only then is
    // its exit status collected.
    EXPECT_EQ(sim.Line(), "") << args[0];
    EXPECT_EQ(sim.Wait(), 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
  }
}

}  // namespace
