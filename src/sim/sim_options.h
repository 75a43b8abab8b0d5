// Options of one virtual instrument: its kind, firmware version, the line it
// sits on and the faults it shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fault that starts at a given command, so that a run can be made to fail
// at any of its steps. It is armed by the `occurrence`-th line the instrument
// receives that starts with `command` (firmware command lines and loader
// frames alike, counted over the simulator's life: "get -ver", "boot", "X"
// for erase frames, "W" for write frames) and lasts until the instrument is
// switched off and on, or plugged in again after a hang-up.
enum class SimTriggeredFault {
  None,
  Silence,   // that line and each later one like it are carried out and not answered
  Garbage,   // that line and each later one like it are carried out and answered with noise
  Refusal,   // that line and each later one like it are refused ("ERROR", or "-" from the loader)
  HangUp,    // the line closes as that line arrives; it is neither carried out nor answered
  CutCable,  // from that line on nothing crosses the line either way, that line included
};

struct SimFaultTrigger {
  SimTriggeredFault fault = SimTriggeredFault::None;
  std::string command;
  uint32_t occurrence = 1;
};

// Faults and variations of the instrument; every one can be combined with the
// others. Loader frames are counted from 1, in order of arrival, over the
// simulator's whole life: every non-empty line the attached loader receives
// is a frame, re-sends included.
struct SimFaults {
  bool noLoader = false;        // "boot" answers "OrvaBSL MISSING"
  bool startInLoader = false;   // starts with its loader attached (an interrupted update)
  bool silent = false;          // hears nothing, answers nothing
  bool echo = false;            // the firmware repeats every command line before answering
  char hardwareRevision = 'A';  // the answer of "get -hver"
  int batteryPercent = 85;      // the answer of "get -batt"
  uint32_t dropAnswerFrame = 0; // frame K is carried out but not answered (0: off)
  uint32_t refuseFrame = 0;     // frame K, and each identical re-send of it, is refused...
  uint32_t refuseCount = 0;     // ...this many times in all
  uint32_t cutAfterFrames = 0;  // after frame K the cable is cut: nothing in or out until a restart
  uint32_t hangUpAfterFrames = 0;  // after frame K the simulator closes its side of the line
  uint32_t garbageBytes = 0;    // noise bytes sent before every answer
  bool noRadio = false;         // a logger without a radio: "-rch", "-rsch", "-rver" answer "No Radio"
  bool dataFlashFail = false;   // "yes" reports "DataFlash FAIL" instead of erasing
  bool cellular = false;        // a Tl30 with a cellular modem: its trait shows it
  uint32_t corruptPosts = 0;    // the first K "post" commands report the code corrupt
  uint32_t refusedSets = 0;     // the first K "set" commands answer "ERROR"
  std::string failingRead;      // "get" of this option (e.g. "-contr") answers "ERROR"; writes still work
  SimFaultTrigger trigger;      // a fault that starts at a given command
};

// A radio module on the port, with radio instruments behind it that the host
// reaches over the air. The instrument's own firmware answers for whichever
// of them is logged in.
struct SimRadio {
  bool module = false;             // the port holds a radio module
  std::vector<std::string> names;  // device names of the radio instruments, in the order they answer a query
  bool asleep = false;             // they hear nothing until a wake sequence
  uint32_t channel = 3;            // the module's channel (ATHP) and sub-channel (ATDT)
  uint32_t subChannel = 0x1F;
  std::string version = "1A2B";    // what ATVR answers
};

// The digital sensor on the SDI-12 bus of a comm device (kinds HCD and
// HUMO-XE).
struct SimSensorOptions {
  char type = 'z';                 // what "?X8!" answers; it also picks the model name
  std::string version = "356";     // the three-digit version of the identification
  std::string x4 = "0.0123 1.0071 -0.0450 0.9950";  // the calibration "?X4!" reads
  std::string xa = "1 1.41 1.90 2.37 2.99";  // the second calibration; "": the address alone
  bool noXa = false;               // "?Xa!" is not answered at all
  std::string serialNumber = "K4A-00417";   // "": the address alone
  bool silent = false;             // the sensor answers nothing; the bus still answers "?!"
  bool busSilent = false;          // nothing on the bus answers at all
};

struct SimOptions {
  int type = 14;                // instrument type (the type table's index); HR
  std::string version;           // firmware version M.ab of the initial image; empty: the kind's own
  std::string serialNumber;      // the instrument's serial number ("sn"); empty: the kind's own
  std::string linkPath;         // symbolic link to the port, made when not empty
  std::string statePath;        // JSON state file, rewritten on every change when not empty
  bool pace = false;            // transfer at the line speed, 10 bits a byte
  uint32_t answerDelayMs = 0;   // with pace: each answer starts this long after the last byte it answers
  double timeScale = 1.0;       // factor on the restart delay (tests shorten it)
  uint32_t loaderBaud = 0;      // the loader's line speed; 0: the type's
  // What "boot" and "login" must be given. The instrument's own copies, not
  // the updater's defaults: an independent peer catches an updater that
  // sends the wrong ones.
  std::string guardWord = "OBSL";
  std::string accessCode = "7392";
  bool oldFirmware = false;     // Tl3 firmware without "get -ver" and "OK": identified by "show"
  SimFaults faults;
  SimRadio radio;
  SimSensorOptions sensor;
};

// Checks options before a start: an empty text when they are usable,
// otherwise what is wrong with them.
std::string CheckSimOptions(const SimOptions& options);
