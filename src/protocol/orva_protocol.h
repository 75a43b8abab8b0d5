// The protocol session: the object through which the update talks to an
// instrument's firmware. It owns the command channel and the SDI-12 sensor
// object, keeps the connected instrument's identity, and holds the settings
// saved before an update so they can be restored after it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "credential_box.h"
#include "device_settings_record.h"
#include "humo_protocol.h"
#include "instrument_settings_record.h"
#include "instrument_types.h"
#include "orva_sdi12.h"
#include "printf_format.h"
#include "record_set.h"

struct SettingPart;

// The access code that instruments needing a login take, unless the
// application's settings hold another.
constexpr const char* kDefaultAccessCode = "7392";

class Orva_protocol {
 public:
  // `accessCode` is the login setting (decimal digits); an invalid one
  // leaves the default. The channel keeps time by `clock` (the system clock
  // when null).
  explicit Orva_protocol(OrvaLog* log, const std::string& accessCode = kDefaultAccessCode, LineClock* clock = nullptr);
  ~Orva_protocol();
  Orva_protocol(const Orva_protocol&) = delete;
  Orva_protocol& operator=(const Orva_protocol&) = delete;

  Humo_Protocol channel;
  OrvaSDI12 sensor;
  DeviceSettingsRecord loggerSettings{};
  InstrumentSettingsRecord instrumentSettings{};
  InstrumentIdentity identity{};
  int8_t identityType = kTypeUnknown;  // the identity's type, which settings code switches on
  RecordSet userRecords;
  RecordSet equationRecords;
  uint32_t savedMask = 0;
  bool settingsValid = false;
  // The last DPSaveInfo read only some of the settings (the file holds
  // those it read).
  bool capturedPartly = false;
  // The last DPRestoreInfo was given a new serial number that the
  // instrument does not take: a logger with a device ID keeps its own.
  bool newSerialNumberLeftOut = false;
  // Seals the credentials written to the settings file.
  CredentialBox credentials;

  OrvaLog* log() const { return log_; }
  // Writes one log line with the tag "Orva_protocol" (nothing without a log).
  void Log(uint32_t level, const char* format, ...) const ORVA_PRINTF_FORMAT(3, 4);

  // Takes a new access code: 1, or -11 when it is not 1 to 8 decimal digits
  // (the old one stays).
  int32_t SetAccessCode(const std::string& accessCode);

  // Opens `portName` with `serialTries` per exchange, identifies the
  // instrument into `identityOut` and, when it is supported, into the
  // session. Returns a positive value, -10, -20, -80/-81 (the loader
  // answered), -120 (not supported) or a channel code.
  int32_t DPConnect(const char* portName, uint8_t baudCode, uint32_t serialTries, InstrumentIdentity* identityOut);
  // Logs in with the access code (up to three attempts); only an answer
  // holding "OK" or the code confirms it. Returns 1 or -25.
  int32_t DPLogin();
  // Logs out (when the instrument needs it and `sendLogout`) and closes the
  // connection. Returns the channel's disconnect result.
  int32_t DPDisconnect(bool sendLogout);
  // The firmware self-check ("post", or "post -init"). Returns 1, -1
  // (corrupt), -30 (not understood) or an exchange code.
  int32_t DPCheckFirmware(bool withInit);
  // The hardware revision the instrument reports ("get -hver"): the first
  // character of its answer that is not blank; 0 when it gave none.
  char DPHardwareRevision();
  // Reads the battery percentage (-1 when the instrument does not answer).
  // Returns 1, -10, -30 or an exchange code.
  int32_t DPCheckBattery(int32_t* percent);
  // Erases the instrument's stored data as its type requires. Returns 1,
  // -13 (not for this type), -65, -30 or an exchange code.
  int32_t DPEraseData();
  // Sets the instrument's clock to the computer's time. Returns 1, -13, -30
  // or an exchange code.
  int32_t DPSetTime();
  // Reads one text value with `command` (without its "\r") into `dest`
  // (room for maxLength + 1). Returns 1, -10, -30 or an exchange code.
  int32_t GetValueString(const char* command, uint32_t timeoutMs, char* dest, uint32_t maxLength);
  // Reads one integer value. Returns 1, -10, -30 or an exchange code.
  int32_t GetValueLong(const char* command, uint32_t timeoutMs, long* value);

  // Captures the instrument's settings by its family and writes them to the
  // settings file at `path`; a capture that got only some of the settings
  // still writes the file and counts as done. Returns 1, -36 (a logger never
  // set up), -13 (a type without settings), a file code or an exchange code.
  int32_t DPSaveInfo(const char* path);
  // Writes the captured settings back, reading the settings file at `path`
  // first when nothing was captured in this session; `newSerialNumber`
  // (nullptr or empty: none) gives the instrument a new serial number of at
  // most 15 characters. Returns 1, -35 (some settings could not be
  // written), -12 (the serial number was refused), -11 (a serial number
  // holding a blank or a control character; nothing sent), -13, a file code
  // or an exchange code.
  int32_t DPRestoreInfo(const char* path, const char* newSerialNumber);
  // Forgets the settings saved from an instrument, before another is read.
  void ForgetSettings();
  // Leaves the serial number the only setting a restore writes, without
  // reading a settings file: for an instrument whose settings could not be
  // read that is given a new serial number.
  void KeepOnlySerialNumber();
  // Reads (writes) the settings of `mask` one command each into (from)
  // `instrumentSettings`. Returns 1, 0 (empty mask), -35 (partly done),
  // -36, -21, -32, -33 or an exchange code.
  int32_t GetInstInfo(uint32_t mask);
  int32_t SetInstInfo(uint32_t mask);
  // The settings the capture of the connected instrument reads one command
  // each, by its kind and firmware version; 0 for the other families.
  uint32_t ConnectedCaptureMask() const;

 private:
  // One exchange with the prompt '>' and a reply buffer of `size` bytes.
  int32_t Exchange(const char* command, uint32_t timeoutMs, char* reply, uint32_t size, uint32_t* elapsedMs);
  // Sends `text` (a command and its line end) until `takes` accepts a reply,
  // at most three times: 1, the last failed exchange's code, or
  // kProtocolBadAnswer when the last reply came but was not taken.
  int32_t ReadValueReply(const char* text, uint32_t timeoutMs, const std::function<bool(const char* reply)>& takes);
  // One login attempt: the login line character by character, then the
  // line end. True when the instrument confirmed.
  bool LoginAttempt();
  // One round of GetInstInfo (SetInstInfo): reads (writes) the setting of
  // `bit`. Returns the round's status: 1, 0 (nothing to do) or a failure.
  int32_t ReadInstSetting(uint32_t bit);
  int32_t WriteInstSetting(uint32_t bit);
  // One field of a setting, read or written with its commands.
  int32_t ReadSettingPart(const SettingPart& part);
  int32_t WriteSettingPart(const SettingPart& part, uint32_t bit);
  // The numbered calibration entries.
  int32_t ReadCalibrationList();
  int32_t WriteCalibrationList();
  // Leaves out of a logger restore the settings the connected logger has no
  // command for: the trait without the extended settings, the modem's
  // settings without a modem, the radio's without a radio.
  void LeaveOutWhatTheLoggerLacks(bool readFromFile);
  // Selects sensor type 0 on an HG9 before its settings are read.
  void SelectHg9SensorZero();

  OrvaLog* log_;
  std::string accessCode_;
};
