// A copy of everything the virtual instrument shows about itself, for tests
// and for the JSON state file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sdi12_sensor.h"

struct TranscriptEntry {
  uint64_t tMs = 0;      // since the simulator started
  std::string mode;      // the mode the line was received in
  std::string line;      // without its carriage return; secrets hidden; long lines cut
  size_t length = 0;     // of the whole line
  std::string answer;    // as sent (cut like the line); empty when nothing was sent
};

struct BaudChange {
  uint64_t tMs = 0;
  uint32_t host = 0;        // the rate the host configured on the line
  uint32_t instrument = 0;  // the instrument's own rate
};

struct ReservedViolation {
  uint64_t tMs = 0;
  std::string kind;  // "erase" or "write"
  uint32_t address = 0;
};

struct SettingValue {
  std::string key;
  bool list = false;
  std::vector<std::string> values;  // one for a single setting

  bool operator==(const SettingValue&) const = default;
};

// The radio module on the port and the radio instruments behind it.
struct SimRadioState {
  bool present = false;
  bool commandMode = false;
  uint32_t channel = 0;          // as set (ATHP / ATDT)
  uint32_t subChannel = 0;
  uint32_t savedChannel = 0;     // as saved (ATWR)
  uint32_t savedSubChannel = 0;
  bool awake = false;            // the radio instruments hear the air
  std::string loggedIn;          // the instrument logged in over the air, or empty
};

struct SimSnapshot {
  std::string type;         // the type code, e.g. "HR"
  std::string mode;         // "firmware", "loader-waiting", "loader-attached", "restarting", "unplugged"
  std::string versionText;  // what "get -ver" answers (from the marker in main flash)
  bool imageComplete = false;
  bool cableCut = false;
  bool faultTriggered = false;  // the triggered fault was armed (it may be over since)
  bool hostHolding = false;  // a host holds the port open
  uint32_t hostOpens = 0;
  uint32_t hostCloses = 0;
  uint32_t instrumentBaud = 0;
  uint32_t hostBaud = 0;
  std::vector<BaudChange> baudHistory;
  std::vector<uint8_t> memory;  // the whole address space, 0xFF where erased
  std::array<uint16_t, 16> vectors{};
  std::vector<SettingValue> settings;
  bool loggedIn = false;
  uint64_t clock = 0;  // seconds since 2000-01-01
  uint32_t infoErases = 0;
  uint32_t mainErases = 0;
  uint32_t writeFrames = 0;
  uint32_t bytesWritten = 0;
  uint32_t unerasedWrites = 0;
  std::vector<ReservedViolation> violations;
  uint32_t framesReceived = 0;
  uint32_t restarts = 0;
  uint32_t dataErases = 0;
  // Bytes that reached the simulator but no command used: noise outside
  // printable ASCII, or anything sent while the instrument was silent, cut
  // off or restarting.
  uint32_t ignoredBytes = 0;
  std::vector<TranscriptEntry> transcript;
  uint32_t transcriptDropped = 0;  // oldest entries dropped to keep it bounded
  SimRadioState radio;
  bool hasSensor = false;  // a comm device: the sensor on its bus
  SensorState sensor;

  // The value of a single setting, or empty when the key is unknown.
  std::string Setting(const std::string& key) const;
};

// The snapshot as JSON text; flash appears as TI-Text.
std::string SnapshotJson(const SimSnapshot& snapshot);
