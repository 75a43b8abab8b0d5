// Options of a channel and the parameters of one connection, with the baud
// rates a connection can use.
#pragma once

#include <cstdint>
#include <string>

// Connection kinds. 20, 40, 100, 110 and 120 are known but not supported.
enum : uint8_t {
  kConnectionNone = 0,
  kConnectionSerial = 10,
  kConnectionRadio = 30,
};

constexpr uint32_t kMaxTries = 12;
constexpr uint32_t kDefaultSerialTries = 3;
constexpr uint32_t kDefaultRadioTries = 5;
constexpr uint32_t kMaxExtraWaitMs = 30000;

struct ChannelOptions {
  uint8_t keepPortOpen;     // DisconnectDevice leaves the port open at 9600
  uint32_t serialTries;     // 1..12; 0 means 3
  uint32_t radioTries;      // 1..12; 0 means 5
  uint8_t progressHookOn;   // long operations report progress and may be cancelled
  int8_t debugEchoMode;     // 0 none, 1 answers, 2 commands, 3 both
  uint32_t extraWaitMs;     // added to every wait of DeviceCommand, 0..30000
};

constexpr int kDeviceNameSize = 9;  // 8 characters and the terminator

struct ConnectionParams {
  // The serial port: a name under /dev or an absolute path. Kept whole, since
  // Linux port paths do not fit a short fixed field.
  std::string portName;
  uint8_t connectionKind = kConnectionNone;
  // In: the wanted rate as a baud code (0 means 2); out: the code in effect.
  uint8_t baudCode = 0;
  // Radio only: the instrument to log in to; empty means find it by query
  // (the found name is written back here).
  char deviceName[kDeviceNameSize] = {};
  char reserved[24] = {};
  int32_t radioChannel = 0;      // radio only: set on the local radio module
  int32_t radioSubChannel = 0;
  uint8_t configureRadio = 0;    // radio only: set channel and sub-channel before login
};

// Baud codes index this table: 0 → 0, 1 → 1200, 2 → 9600, ... 8 → 460800.
constexpr int kBaudCodeCount = 9;
constexpr uint8_t kBaudCode9600 = 2;

// Rate of a baud code; -1 for a code outside the table.
int32_t BaudRateOfCode(int code);

// The instrument's own number for a rate in "set -baud %d" (9600 → 0 ...
// 460800 → 6); -1 for a rate the instrument cannot take.
int32_t InstrumentBaudNumber(int32_t rate);
