// The update run against a virtual HandRead that fails at one step of the
// update in one of five ways: it falls silent, answers noise, refuses, hangs
// up the line or has its cable cut. Every case ends with the message of that
// step, no open descriptor on the port, and an instrument that the next run
// updates with its settings intact (or, where the failed run left them
// erased, the kept backup file brings them back).
//
// Every case runs on a port in memory with a virtual clock, so the answer
// time-outs cost no waiting; the case checks that the run let go of the
// port. The hang-up column runs again on a pseudo-terminal, where the port
// closes under the run as a real one does, to check that no descriptor stays
// open on it. (A cut cable leaves the line open: the
// instrument only stops hearing, which the port in memory shows as well.)
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "config_folder.h"
#include "memory_sim.h"
#include "orva_serial.h"
#include "orva_sim.h"
#include "virtual_clock.h"

namespace {

// ---- The steps of an update and the ways an instrument fails

// Where the fault starts: the `occurrence`-th line the instrument receives
// that starts with `command`.
struct Step {
  const char* name;
  const char* command;
  uint32_t occurrence;
};

const Step kIdentify{"Identify", "get -ver", 1};
const Step kHardwareCheck{"HardwareCheck", "get -hver", 1};
const Step kBattery{"Battery", "get -batt", 1};
const Step kCapture{"Capture", "get -sn", 1};
const Step kLoaderStart{"LoaderStart", "boot", 1};
const Step kEraseInfo{"EraseInfo", "X", 1};
const Step kEraseFlash{"EraseFlash", "X", 3};  // the first program segment
const Step kUpload{"Upload", "W", 20};
const Step kVectors{"Vectors", "V", 1};
const Step kReconnect{"Reconnect", "get -ver", 2};
const Step kSelfCheck{"SelfCheck", "post", 1};
const Step kRestore{"Restore", "set -sn", 1};
const Step kSetTime{"SetTime", "set -sec", 1};
const Step kEraseData{"EraseData", "yes", 1};

const char* FaultName(SimTriggeredFault fault) {
  switch (fault) {
    case SimTriggeredFault::Silence: return "Silence";
    case SimTriggeredFault::Garbage: return "Garbage";
    case SimTriggeredFault::Refusal: return "Refusal";
    case SimTriggeredFault::HangUp: return "HangUp";
    case SimTriggeredFault::CutCable: return "CutCable";
    case SimTriggeredFault::None: break;
  }
  return "None";
}

// ---- The messages, as the user reads them ("PORT" stands for the port's text)

struct Box {
  std::string title;
  std::string text;
};

const std::string kUpdater = "The HandRead Firmware Updater";

Box CannotLogIn() {
  return {"Connection Error", kUpdater + " is unable to log into to your HandRead\n on Comm Port \"PORT\".\n\n"
                                         "Please try again or contact your Orvalis representative."};
}
Box UnknownDevice() {
  return {"Connection Error",
          kUpdater + " is unable to connect to your unknown device\n on Comm Port \"PORT\".\n\n"
                     "Please check your serial cable and Comm Port choice.\n\n"
                     "Please verify the device connected is a \"HandRead\" and has a version of\n"
                     "firmware that supports updates."};
}
Box PortGone() {
  return {"Connection Error", "Comm Port \"PORT\" isn't available.\nPlease choose a new Comm Port to use."};
}
Box SettingsNotRead() {
  return {"Settings Error", "This HandRead Firmware Updater could not retrieve the settings from your HandRead.\n"
                            "Please try again or contact Orvalis for help."};
}
Box NoLoader() {
  return {"Firmware Loader Error",
          "This HandRead does not have a working firmware loader.\n\nPlease contact Orvalis for help."};
}
Box LoaderUnreachable() {
  return {"Firmware Loader Error",
          kUpdater + " is unable to connect to the firmware loader in your HandRead.\n\nPlease try again."};
}
// The loader error text under `title`.
Box LoaderError(const std::string& title, int32_t code) {
  return {title, kUpdater + " encountered an error working with your HandRead.\n\nPlease try again.\n\n[Error " +
                     std::to_string(code) + "]"};
}
Box Corrupt() {
  return {"Firmware Error", "The new firmware for your HandRead is corrupt!\n\nPlease try again or contact Orvalis."};
}
Box RestoreFailed(int32_t code) {
  return {"Settings Error", kUpdater + " failed to restore the settings for your HandRead.\n\nPlease try again.\n\n"
                                       "[Error " + std::to_string(code) + "]"};
}
Box SomeNotRestored() {
  return {"Settings Error", kUpdater + " failed to restore some of the settings for your HandRead.\n\n"
                                       "Please check the settings after this updater is finished."};
}
Box DataNotErased(int32_t code) {
  return {"Data Erase Error", kUpdater + " was unable to erase the data in your HandRead.\nPlease try again.\n"
                                         "[Error: " + std::to_string(code) + "]"};
}

// ---- The matrix

struct Cell {
  Step step;
  SimTriggeredFault fault;
  int32_t result;           // of the run that meets the fault
  std::vector<Box> boxes;   // every box it shows, in order
  bool backupKept;          // its settings file stays on disk
  // The run left the settings erased: the next run finds the port's journal
  // and continues the update with this run's backup instead of capturing
  // the erased values.
  bool nextRunResumes;
  // Settings no run brings back: the capture never read them (the run
  // says so in its box).
  std::vector<std::string> lost;
};

void PrintTo(const Cell& c, std::ostream* out) { *out << c.step.name << FaultName(c.fault); }

// A cell, and the kind of port it runs on.
struct Case {
  Cell cell;
  bool pseudoTerminal;
};

void PrintTo(const Case& c, std::ostream* out) { PrintTo(c.cell, out); }

using F = SimTriggeredFault;

// A cut cable and silence look the same to the run; the cut cable is left
// out where the command changes nothing (so whether it was heard does not
// matter) or where the run only meets the cut at a later step's time-outs.
// A silence is left out where the answer time-outs, which no test may
// shorten, are all it adds to another case of its step.
const Cell kCells[] = {
    {kIdentify, F::Silence, kUpdateNoConnection, {CannotLogIn()}, false, false, {}},
    {kIdentify, F::Garbage, kUpdateNoConnection, {UnknownDevice()}, false, false, {}},
    {kIdentify, F::Refusal, kUpdateNoConnection, {CannotLogIn()}, false, false, {}},
    {kIdentify, F::HangUp, kUpdateNoConnection, {PortGone()}, false, false, {}},
    // Identify x cut cable: as silence; "get -ver" changes nothing.

    // A failed revision or battery query lets the update go on.
    {kHardwareCheck, F::Silence, kUpdateOk, {}, false, false, {}},
    {kHardwareCheck, F::Garbage, kUpdateOk, {}, false, false, {}},
    {kHardwareCheck, F::Refusal, kUpdateOk, {}, false, false, {}},
    {kHardwareCheck, F::HangUp, -21, {SettingsNotRead()}, false, false, {}},
    // HardwareCheck x cut cable: ends at the capture's time-outs, as Capture x silence.
    {kBattery, F::Silence, kUpdateOk, {}, false, false, {}},
    {kBattery, F::Garbage, kUpdateOk, {}, false, false, {}},
    {kBattery, F::Refusal, kUpdateOk, {}, false, false, {}},
    {kBattery, F::HangUp, -21, {SettingsNotRead()}, false, false, {}},
    // Battery x cut cable: ends at the capture's time-outs, as Capture x silence.

    // A serial number the capture could not read is not written back: the
    // run says so and the instrument keeps its factory value.
    {kCapture, F::Garbage, kUpdateOk, {SomeNotRestored()}, true, true, {"sn"}},
    {kCapture, F::Refusal, kUpdateOk, {SomeNotRestored()}, false, false, {"sn"}},
    {kCapture, F::HangUp, -21, {SettingsNotRead()}, false, false, {}},
    // Capture x silence: the reads' time-outs (three attempts of three tries,
    // 2 s each) are all it adds to Capture x hang-up; x cut cable: the same.

    // The loader announces itself with its prompt: an unanswered or garbled
    // "boot" still starts it.
    {kLoaderStart, F::Silence, kUpdateOk, {}, false, false, {}},
    {kLoaderStart, F::Garbage, kUpdateOk, {}, false, false, {}},
    {kLoaderStart, F::Refusal, kUpdateLoaderUnreachable, {LoaderUnreachable()}, true, false, {}},
    {kLoaderStart, F::HangUp, kUpdateLoaderUnreachable, {LoaderUnreachable()}, true, false, {}},
    {kLoaderStart, F::CutCable, kBSLNoLoader, {NoLoader()}, true, false, {}},

    // An information erase carried out (silence, garbage) took the settings.
    {kEraseInfo, F::Silence, -21, {LoaderError("INFO Memory Erase Error", -21)}, true, true, {}},
    {kEraseInfo, F::Garbage, -1, {LoaderError("INFO Memory Erase Error", -1)}, true, true, {}},
    {kEraseInfo, F::Refusal, -1, {LoaderError("INFO Memory Erase Error", -1)}, true, true, {}},
    {kEraseInfo, F::HangUp, -21, {LoaderError("INFO Memory Erase Error", -21)}, true, true, {}},
    {kEraseInfo, F::CutCable, -21, {LoaderError("INFO Memory Erase Error", -21)}, true, true, {}},

    // A program segment erased leaves no firmware: the next run finds the
    // loader and restores from the run's file; one not erased leaves the old
    // firmware running without its settings.
    {kEraseFlash, F::Silence, -21, {LoaderError("Firmware Erase Error", -21)}, true, true, {}},
    {kEraseFlash, F::Garbage, -1, {LoaderError("Firmware Erase Error", -1)}, true, true, {}},
    {kEraseFlash, F::Refusal, -1, {LoaderError("Firmware Erase Error", -1)}, true, true, {}},
    {kEraseFlash, F::HangUp, -21, {LoaderError("Firmware Erase Error", -21)}, true, true, {}},
    {kEraseFlash, F::CutCable, -21, {LoaderError("Firmware Erase Error", -21)}, true, true, {}},

    // Upload x silence: as cut cable; the image is left incomplete either way.
    {kUpload, F::Garbage, -1, {LoaderError("Firmware Upload Error", -1)}, true, true, {}},
    {kUpload, F::Refusal, -1, {LoaderError("Firmware Upload Error", -1)}, true, true, {}},
    {kUpload, F::HangUp, -21, {LoaderError("Firmware Upload Error", -21)}, true, true, {}},
    {kUpload, F::CutCable, -21, {LoaderError("Firmware Upload Error", -21)}, true, true, {}},

    // The image is whole: the new firmware starts without the settings.
    {kVectors, F::Silence, -21, {LoaderError("Firmware Upload Error", -21)}, true, true, {}},
    {kVectors, F::Garbage, -1, {LoaderError("Firmware Upload Error", -1)}, true, true, {}},
    {kVectors, F::Refusal, -1, {LoaderError("Firmware Upload Error", -1)}, true, true, {}},
    {kVectors, F::HangUp, -21, {LoaderError("Firmware Upload Error", -21)}, true, true, {}},
    {kVectors, F::CutCable, -21, {LoaderError("Firmware Upload Error", -21)}, true, true, {}},

    {kReconnect, F::Silence, kUpdateNoConnection, {LoaderError("Connection Error", kUpdateNoConnection)}, true, true, {}},
    {kReconnect, F::Garbage, kUpdateNotAccepted, {LoaderError("Connection Error", kUpdateNotAccepted)}, true, true, {}},
    {kReconnect, F::Refusal, -35, {LoaderError("Connection Error", -35)}, true, true, {}},
    {kReconnect, F::HangUp, -ENOENT, {LoaderError("Connection Error", -ENOENT)}, true, true, {}},
    // Reconnect x cut cable: as silence; "get -ver" changes nothing.

    {kSelfCheck, F::Garbage, -30, {Corrupt()}, true, true, {}},
    {kSelfCheck, F::Refusal, -34, {Corrupt()}, true, true, {}},
    {kSelfCheck, F::HangUp, -21, {Corrupt()}, true, true, {}},
    // SelfCheck x silence: the 7 s time-out of "post", tried three times, is
    // all it adds to SelfCheck x hang-up; x cut cable: the same.

    // A restore that failed keeps the run's file and its journal: the next
    // run continues at the restore and brings back what the instrument did
    // not take.
    {kRestore, F::Silence, kUpdateOk, {RestoreFailed(-21)}, true, true, {}},
    {kRestore, F::Garbage, kUpdateOk, {SomeNotRestored()}, true, true, {}},
    {kRestore, F::Refusal, kUpdateOk, {SomeNotRestored()}, true, true, {}},
    {kRestore, F::HangUp, -21, {RestoreFailed(-21), DataNotErased(-21)}, true, true, {}},
    // Restore x cut cable: ends as Restore x hang-up, through a minute of the
    // restore's, the clock's and the erase's time-outs.

    // The clock's result is not checked.
    {kSetTime, F::Silence, kUpdateOk, {}, false, false, {}},
    {kSetTime, F::Garbage, kUpdateOk, {}, false, false, {}},
    {kSetTime, F::Refusal, kUpdateOk, {}, false, false, {}},
    {kSetTime, F::HangUp, -21, {DataNotErased(-21)}, true, false, {}},
    // SetTime x cut cable: ends at the erase's time-outs (51 s), as EraseData x silence would.

    {kEraseData, F::Garbage, -30, {DataNotErased(-30)}, true, false, {}},
    {kEraseData, F::Refusal, -34, {DataNotErased(-34)}, true, false, {}},
    {kEraseData, F::HangUp, -21, {DataNotErased(-21)}, true, false, {}},
    // EraseData x silence and x cut cable: the erase's 17 s time-out, tried
    // three times, is all they add to EraseData x refusal.
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.cell.step.name) + FaultName(info.param.cell.fault);
}

// Every cell on a port in memory; the hang-up ones on a pseudo-terminal.
std::vector<Case> Cases(bool pseudoTerminal) {
  std::vector<Case> cases;
  for (const Cell& cell : kCells) {
    if (!pseudoTerminal || cell.fault == SimTriggeredFault::HangUp) cases.push_back({cell, pseudoTerminal});
  }
  return cases;
}

// Every setting of `before` holds its value in `after`, but those `lost`.
void ExpectSettingsBack(const std::vector<SettingValue>& before, const std::vector<SettingValue>& after,
                        const std::vector<std::string>& lost) {
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    const bool isLost = std::find(lost.begin(), lost.end(), before[i].key) != lost.end();
    if (isLost) {
      EXPECT_NE(after[i].values, before[i].values) << before[i].key;
    } else {
      EXPECT_EQ(after[i].values, before[i].values) << before[i].key;
    }
  }
}

// How many of this process's descriptors are open on `path`.
int DescriptorsOn(const std::string& path) {
  int count = 0;
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return -1;
  while (dirent* entry = readdir(fds)) {
    char target[256];
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == path) ++count;
  }
  closedir(fds);
  return count;
}

class UpdateFaultMatrixTest : public AppTest, public ::testing::WithParamInterface<Case> {
 protected:
  const bool pseudoTerminal = GetParam().pseudoTerminal;
  VirtualClock virtualClock;
  // The port as the user picks it: on a pseudo-terminal a link that a
  // replugged instrument keeps.
  std::string port = pseudoTerminal ? dir.file("ttyUSB-sim") : "memory:handread";
  const std::string portText = "Virtual HandRead";
  std::unique_ptr<SimHost> instrument;
  TestConfigFolder config{dir.file("config")};  // the credential key goes to the test's folder, never the user's

  void TearDown() override {
    AppTest::TearDown();
    instrument.reset();
  }

  // On a port in memory the run keeps the virtual clock.
  void StartApp() {
    AppEnvironment environment = Environment();
    if (!pseudoTerminal) environment.clock = &virtualClock;
    Start(std::move(environment));
  }

  void PlugAt(const Step& step, SimTriggeredFault fault) {
    SimOptions options = Kind(kTypeHR, "1.37");
    options.faults.trigger = {fault, step.command, step.occurrence};
    if (pseudoTerminal) {
      options.timeScale = 0.05;
      options.linkPath = port;
      instrument = std::make_unique<OrvaSim>(options);
    } else {
      instrument = std::make_unique<MemorySim>(options, "handread", virtualClock);
    }
    ASSERT_EQ(instrument->Start(), 1);
    app->AddExtraPort(port, portText);
  }

  std::vector<Box> Shown() const {
    std::vector<Box> shown;
    for (const RecordedBox& box : window.boxes) shown.push_back({box.title, box.text});
    return shown;
  }

  void ExpectBoxes(const std::vector<Box>& expected) {
    const std::vector<Box> shown = Shown();
    ASSERT_EQ(shown.size(), expected.size()) << Described(shown);
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(shown[i].title, expected[i].title);
      std::string text = expected[i].text;
      const size_t at = text.find("PORT");
      if (at != std::string::npos) text.replace(at, 4, portText);
      EXPECT_EQ(shown[i].text, text) << shown[i].title;
    }
  }
  static std::string Described(const std::vector<Box>& boxes) {
    std::string titles;
    for (const Box& box : boxes) titles += "[" + box.title + ": " + box.text + "] ";
    return titles;
  }
};

TEST_P(UpdateFaultMatrixTest, EndsWithItsMessageAFreePortAndAnInstrumentTheNextRunCompletes) {
  const Cell& c = GetParam().cell;
  StartApp();
  ASSERT_NO_FATAL_FAILURE(PlugAt(c.step, c.fault));
  const std::vector<SettingValue> before = instrument->Snapshot().settings;
  const std::string device = instrument->PortName();

  EXPECT_EQ(Run(), c.result) << LogText();
  EXPECT_TRUE(instrument->Snapshot().faultTriggered) << "the run never reached " << c.step.name;
  ExpectBoxes(c.boxes);
  EXPECT_FALSE(app->updating());
  EXPECT_EQ(!ReadWholeFile(app->state().settingsFileName).empty(), c.backupKept);
  // Nothing of the run still holds the port.
  if (pseudoTerminal) {
    EXPECT_EQ(DescriptorsOn(device), 0);
  }
  const bool hungUp = instrument->Snapshot().mode == "unplugged";
  EXPECT_EQ(hungUp, c.fault == SimTriggeredFault::HangUp);
  if (!hungUp) {
    EXPECT_EQ(SerialProbePort(port), 1);
  }
  // The next run is the same on either kind of port; the case on the port in
  // memory takes it.
  if (pseudoTerminal) return;

  // Switched off and on (plugged in again after a hang-up), the instrument
  // is updated by the next run.
  const uint32_t restarts = instrument->Snapshot().restarts;
  if (hungUp) {
    ASSERT_EQ(instrument->Replug(), 1);
    EXPECT_EQ(SerialProbePort(port), 1);
  } else {
    instrument->PowerCycle();
  }
  ASSERT_TRUE(instrument->WaitFor([restarts](const SimSnapshot& s) { return s.restarts > restarts; }, 5000));
  window.boxes.clear();
  ASSERT_EQ(Run(), kUpdateOk) << LogText();
  EXPECT_EQ(instrument->Snapshot().versionText, "HR 1.38");
  EXPECT_EQ(app->lastRunResumed(), c.nextRunResumes) << LogText();
  // Only settings that never come back may leave a backup with the user.
  if (c.lost.empty()) EXPECT_TRUE(app->keptBackupFile().empty()) << Described(Shown());
  ExpectSettingsBack(before, instrument->Snapshot().settings, c.lost);
}

INSTANTIATE_TEST_SUITE_P(OnMemoryLine, UpdateFaultMatrixTest, ::testing::ValuesIn(Cases(false)), CaseName);
INSTANTIATE_TEST_SUITE_P(OnPseudoTerminal, UpdateFaultMatrixTest, ::testing::ValuesIn(Cases(true)), CaseName);

}  // namespace
