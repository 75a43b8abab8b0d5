// The instrument firmware's text command interface: one command line in,
// one answer out. Answers are "\r<text>\r>" (an empty value gives "\r\r>").
// Unknown commands answer "ERROR", a "get"/"set" of something the kind does
// not have answers "Unsupported", a bad value answers "ERROR". Lists are
// read and written entry by entry ("get -cal 2", "set -user 3 <text>"); an
// entry past the last one stored answers "ERROR", and a record list answers
// its count to "get -user" without a number. Old Tl3
// firmware refuses "get -ver" (and every "get"), confirms a setting with the
// prompt alone, lists its identity with "show" and confirms the data erase
// with a line ending in '!'; a logger without a radio answers its radio
// commands with "No Radio".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flash_model.h"
#include "instrument_profile.h"
#include "sim_options.h"

struct FirmwareReply {
  enum class Action { None, StartLoader, ChangeBaud };
  std::string answer;
  Action action = Action::None;
  uint32_t baud = 0;  // for ChangeBaud
};

class FirmwareShell {
 public:
  FirmwareShell(const InstrumentProfile& profile, const SimOptions& options, const FlashModel& flash);

  FirmwareReply Execute(const std::string& line, uint64_t nowMs);

  // The information flash was erased: every setting returns to its factory value.
  void ResetSettings();
  // The firmware starts again: logged out, one more reset counted.
  void Restart() {
    loggedIn_ = false;
    ++resets_;
  }

  // The line as the transcript keeps it: access code, guard word and the
  // values of secret settings hidden.
  static std::string TranscriptText(const std::string& line);
  // The answer to `line` as the transcript keeps it: a login's answer with
  // the access code hidden, and the answer to a secret setting's "get".
  std::string TranscriptAnswer(const std::string& line, const std::string& answer) const;
  // Whether a setting's value is a secret (APN password, auth key).
  static bool SecretOption(const std::string& option);

  struct Setting {
    const SettingDefinition* definition;
    std::vector<std::string> values;
  };
  const std::vector<Setting>& settings() const { return settings_; }
  bool loggedIn() const { return loggedIn_; }
  uint32_t dataErases() const { return dataErases_; }
  // The instrument clock: seconds since 2000-01-01.
  uint64_t Clock(uint64_t nowMs) const { return clockBase_ + (nowMs - clockSetMs_) / 1000; }

 private:
  FirmwareReply Get(const std::string& option, const std::string& rest, uint64_t nowMs);
  FirmwareReply Set(const std::string& option, const std::string& rest, uint64_t nowMs);
  FirmwareReply Boot(const std::string& word);
  FirmwareReply Login(const std::string& code);
  FirmwareReply Show();
  // What a setting that was taken answers: "OK", or only the prompt on old firmware.
  FirmwareReply Taken() const;
  FirmwareReply EraseData();
  FirmwareReply SetClock(const std::string& option, const std::string& value, uint64_t nowMs);
  std::string DateTimeText(uint64_t nowMs) const;
  // The version of the running firmware as M*100 + a*10 + b.
  int FirmwareVersion() const;
  // The setting of `option` that the running firmware has, or nullptr.
  Setting* Find(const std::string& option);
  // Whether `verb`/`option` is taken before a login.
  static bool TakenBeforeLogin(const std::string& verb, const std::string& option);

  const InstrumentProfile& profile_;
  const SimOptions& options_;
  const FlashModel& flash_;
  std::vector<Setting> settings_;
  bool loggedIn_ = false;
  uint32_t dataErases_ = 0;
  uint32_t resets_ = 0;
  // "post" and "set" commands seen, for the faults that refuse the first ones.
  uint32_t posts_ = 0;
  uint32_t sets_ = 0;
  uint64_t clockBase_ = 0;
  uint64_t clockSetMs_ = 0;
};
