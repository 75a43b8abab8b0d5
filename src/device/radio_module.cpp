/*
 * Reads and writes a radio's channel and subchannel, and reads its version, by several routes.
 * Rq2Config talks to the module itself in AT command mode. MSRadioCommand picks the route: the
 * connection record, Rq2Config directly, Rq2Config through an old logger's terminal mode, or "get"
 * and "set" commands to new firmware. Where commands are exchanged, *bits brings in the wanted
 * parameters and takes out those that succeeded, so the wanted set is copied before *bits is
 * overwritten. Numbers travel as hexadecimal text both ways.
 */
#include "radio_module.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "answer_parsing.h"
#include "channel_codes.h"
#include "device_classes.h"
#include "device_command.h"
#include "device_settings_record.h"

namespace {

constexpr uint32_t kCommandModeWaitMs = 1500;
constexpr uint32_t kSaveWaitMs = 2000;
constexpr uint32_t kRq2SettlePauseMs = 100;
constexpr uint32_t kLoggerRadioWaitMs = 2000;
constexpr uint32_t kTerminalPauseMs = 500;
// This limit and the next apply only to values read through a logger with new firmware. Rq2Config
// and the write routes do not use them.
constexpr uint32_t kMaxLoggerChannel = 6;
constexpr uint32_t kMaxLoggerSubChannel = 65535;
constexpr size_t kRadioVersionChars = 8;

// The code and the text are kept together because some callers search the text before they look at
// the code.
struct Exchange {
  int32_t rc;
  char answer[32];
};

Exchange exchange(Humo_Protocol& channel, const char* command, char terminator, uint32_t waitMs) {
  // Zeroing leaves an empty string when nothing is written to the answer, so the text can be
  // searched even after a failed exchange.
  Exchange e{};
  uint32_t size = sizeof e.answer;
  e.rc = DeviceCommand(channel, command, terminator, waitMs, e.answer, &size, nullptr);
  return e;
}

// Exchanges that expect "OK" wait for its last letter, 'K', which could also end some other text.
// The text is therefore tested as well as the code.
bool confirmed(const Exchange& e) { return e.rc > 0 && AnswerContains(e.answer, "OK"); }

// Hexadecimal text can reach FFFFFFFF, which does not fit an int32_t; such values are held at
// 2147483647.
int32_t clampToInt(uint32_t value) { return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value); }

int elapsedSince(const Humo_Protocol& channel, uint32_t start) { return static_cast<int>(channel.DSMilliseconds() - start); }

// Reads one hexadecimal AT value into `destination`; false when none came.
bool readAtValue(Humo_Protocol& channel, const char* command, int32_t* destination) {
  Exchange e = exchange(channel, command, '\r', kCommandAnswerMs);
  const char* p = e.answer;
  uint32_t value = 0;
  // On failure the caller's variable keeps its old value.
  if (e.rc <= 0 || !ScanHex(&p, &value)) return false;
  *destination = clampToInt(value);
  return true;
}

// Sets one radio parameter through a logger with new firmware, repeating up
// to the channel's tries. Returns true when it was confirmed; *result takes
// -45 for "No Radio" and exchange failures.
bool setLoggerParameter(Humo_Protocol& channel, const char* option, int32_t value, const char* name,
                        int32_t* result, uint32_t start) {
  char command[32];
  // The value is sent in hexadecimal: 10 for "rch" goes out as "set -rch A".
  std::snprintf(command, sizeof command, "set -%s %X\r", option, static_cast<unsigned>(value));
  // A Tl3 logger has to answer OK twice with two carriage returns between. A single OK from it
  // counts as unconfirmed and leads to another try.
  const char* okText = channel.settings.deviceClass == kClassTl3 ? "OK\r\rOK" : "OK";
  for (uint32_t attempt = 0; attempt < channel.tries; ++attempt) {
    Exchange e = exchange(channel, command, '>', kLoggerRadioWaitMs);
    // Tested before the code and without a further try, since asking again would not bring a
    // radio.
    if (AnswerContains(e.answer, "No Radio")) {
      *result = kDeviceNoRadio;
      return false;
    }
    if (e.rc > 0 && AnswerContains(e.answer, okText)) {
      channel.Log(kLogDetail, "MSRadioCommand set %s to %d (%d ms)", name, value, elapsedSince(channel, start));
      return true;
    }
    if (e.rc < 0) *result = e.rc;
  }
  return false;
}

// Reads one numeric radio parameter through a logger with new firmware.
// Returns the bit's outcome: 1 taken, 0 missing, -1 answered with a value
// above `limit` on every try (neither taken nor missing).
int readLoggerParameter(Humo_Protocol& channel, const char* option, uint32_t limit, int32_t* destination,
                        const char* name, int32_t* result, uint32_t start) {
  char command[32];
  std::snprintf(command, sizeof command, "get -%s\r", option);
  // Tells how the latest try ended, not whether some try failed. A value out of range followed by
  // an empty answer ends as missing, while the reverse order ends as -1.
  bool missing = false;
  for (uint32_t attempt = 0; attempt < channel.tries; ++attempt) {
    Exchange e = exchange(channel, command, '>', kLoggerRadioWaitMs);
    if (AnswerContains(e.answer, "No Radio")) {
      *result = kDeviceNoRadio;
      missing = true;
      break;
    }
    // An empty answer is recorded as 0 and not as a negative code, which lets MSRadioCommand treat
    // it as an absent radio when nothing else was obtained.
    if (e.rc == kDeviceEmptyAnswer) {
      *result = 0;
      missing = true;
      continue;
    }
    if (e.rc < 0) {
      *result = e.rc;
      missing = true;
      continue;
    }
    const char* p = RadioValueStart(e.answer);
    uint32_t value = 0;
    if (!ScanHex(&p, &value)) {
      missing = true;
      continue;
    }
    // The comparison is made on the unsigned value, before the cast. With limits of 6 and 65535
    // the cast cannot give a negative number.
    if (value <= limit) {
      *destination = static_cast<int32_t>(value);
      channel.Log(kLogDetail, "MSRadioCommand found %s %d (%d ms)", name, *destination, elapsedSince(channel, start));
      return 1;
    }
    missing = false;  // a value out of range is not taken, and not missing either
  }
  if (missing) channel.Log(kLogDetail, "MSRadioCommand could not find %s (%d ms)", name, elapsedSince(channel, start));
  return missing ? 0 : -1;
}

// Reads the radio version through a logger with new firmware.
bool readLoggerVersion(Humo_Protocol& channel, char* version, int32_t* result, uint32_t start) {
  bool found = false;
  for (uint32_t attempt = 0; attempt < channel.tries; ++attempt) {
    Exchange e = exchange(channel, "get -rver\r", '>', kLoggerRadioWaitMs);
    if (AnswerContains(e.answer, "No Radio")) {
      *result = kDeviceNoRadio;
      break;
    }
    if (e.rc == kDeviceEmptyAnswer) {
      *result = 0;
      continue;
    }
    if (e.rc < 0) {
      *result = e.rc;
      continue;
    }
    char word[kRadioVersionChars + 1];
    CopyWord(word, kRadioVersionChars, RadioValueStart(e.answer));
    // This must come before the hexadecimal test, which a word such as "0012" would pass. A
    // leading "00" means that no radio is there, so the version is emptied and the tries end.
    if (std::strncmp(word, "00", 2) == 0) {
      *result = kDeviceNoRadio;
      version[0] = '\0';
      break;
    }
    if (IsHexDigits(word, 4)) {
      // Copies the whole nine-byte buffer, terminator included, so `version` needs room for nine
      // bytes even when the word is shorter.
      std::memcpy(version, word, sizeof word);
      channel.Log(kLogDetail, "MSRadioCommand found rver %s (%d ms)", version, elapsedSince(channel, start));
      found = true;
      break;
    }
  }
  if (!found) channel.Log(kLogDetail, "MSRadioCommand could not find rver (%d ms)", elapsedSince(channel, start));
  return found;
}

}  // namespace

int32_t Rq2Config(Humo_Protocol& channel, int32_t* radioChannel, int32_t* subChannel, char* version, int mode,
                  uint32_t* bits) {
  if (!bits) return kDeviceMissingArgument;
  const uint32_t start = channel.DSMilliseconds();
  const uint32_t wanted = *bits;

  int32_t rc = kDeviceNoCommandMode;
  // The second attempt is made after a failed exchange and also after an answer without OK. "+++"
  // is sent without a carriage return, unlike the AT commands.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Exchange e = exchange(channel, "+++", 'K', kCommandModeWaitMs);
    rc = confirmed(e) ? 1 : (e.rc < 0 ? e.rc : kDeviceNoCommandMode);
    if (rc > 0) break;
  }
  if (rc < 0) {
    channel.Log(kLogFailure, "Rq2Config failed to get into AT command mode: %d (%d ms)", rc, elapsedSince(channel, start));
    *bits = 0;
    // The exchange's own code goes only to the log; the caller gets one code for this stage. ATCN
    // is not sent, because command mode was never confirmed.
    return kDeviceNoCommandMode;
  }

  // From here the module is in command mode, so no path may return before the ATCN exchange below.
  // An early return would leave the module there, no longer passing data.
  uint32_t done = 0;
  // A sum of distinct weights for the log: 1 for the channel, 2 for the subchannel, 4 for the
  // version and 8 for the save. Each is added at most once, so 9 means that the channel and the
  // save failed.
  int errors = 0;
  int32_t result;
  char command[32];
  if (mode == 1) {
    // A write succeeds only when the module confirms saving it.
    result = 0;
    // A wanted parameter with a null pointer is skipped: it adds no error, but its bit is absent
    // from the returned *bits. The same holds for the other parameters below.
    if ((wanted & kSettingRadioChannel) && radioChannel) {
      std::snprintf(command, sizeof command, "ATHP%X\r", static_cast<unsigned>(*radioChannel));
      Exchange e = exchange(channel, command, 'K', kCommandAnswerMs);
      if (confirmed(e)) {
        channel.Log(kLogDetail, "Rq2Config set rch to %d (%d ms)", *radioChannel, elapsedSince(channel, start));
        done |= kSettingRadioChannel;
      } else {
        errors += 1;
        if (e.rc < 0) result = e.rc;
      }
    }
    if ((wanted & kSettingRadioSubChannel) && subChannel) {
      std::snprintf(command, sizeof command, "ATDT%X\r", static_cast<unsigned>(*subChannel));
      Exchange e = exchange(channel, command, 'K', kCommandAnswerMs);
      if (confirmed(e)) {
        channel.Log(kLogDetail, "Rq2Config set rsch to %d (%d ms)", *subChannel, elapsedSince(channel, start));
        done |= kSettingRadioSubChannel;
      } else {
        errors += 2;
        if (e.rc < 0) result = e.rc;
      }
    }
    // Sent even when a parameter was not confirmed, so that one the module did accept is still
    // saved.
    if (confirmed(exchange(channel, "ATWR\r", 'K', kSaveWaitMs))) {
      channel.Log(kLogDetail, "Rq2Config saved configuration (%d ms)", elapsedSince(channel, start));
      // Only an untouched 0 becomes 1, so a good save does not hide an earlier exchange failure.
      if (result == 0) result = 1;
    } else {
      errors += 8;
    }
  } else {
    result = 1;
    if ((wanted & kSettingRadioChannel) && radioChannel) {
      if (readAtValue(channel, "ATHP\r", radioChannel)) {
        channel.Log(kLogDetail, "Rq2Config found rch %d (%d ms)", *radioChannel, elapsedSince(channel, start));
        done |= kSettingRadioChannel;
      } else {
        channel.Log(kLogDetail, "Rq2Config could not find rch (%d ms)", elapsedSince(channel, start));
        errors += 1;
      }
    }
    if ((wanted & kSettingRadioSubChannel) && subChannel) {
      if (readAtValue(channel, "ATDT\r", subChannel)) {
        channel.Log(kLogDetail, "Rq2Config found rsch %d (%d ms)", *subChannel, elapsedSince(channel, start));
        done |= kSettingRadioSubChannel;
      } else {
        channel.Log(kLogDetail, "Rq2Config could not find rsch (%d ms)", elapsedSince(channel, start));
        errors += 2;
      }
    }
    if ((wanted & kSettingRadioVersion) && version) {
      Exchange e = exchange(channel, "ATVR\r", '\r', kCommandAnswerMs);
      char word[kRadioVersionChars + 1] = {};
      // The word is read into a local buffer first, so `version` changes only when there is
      // something to put in it.
      if (e.rc > 0 && CopyWord(word, kRadioVersionChars, e.answer) > 0) {
        std::memcpy(version, word, sizeof word);
        channel.Log(kLogDetail, "Rq2Config found rver %s (%d ms)", version, elapsedSince(channel, start));
        done |= kSettingRadioVersion;
      } else {
        channel.Log(kLogDetail, "Rq2Config could not find rver (%d ms)", elapsedSince(channel, start));
        errors += 4;
      }
    }
  }

  // Reached after failed parameters too. If leaving command mode fails, that code replaces the
  // earlier result, while *bits still tells which parameters went through.
  Exchange leave = exchange(channel, "ATCN\r", 'K', kCommandAnswerMs);
  if (!confirmed(leave)) {
    rc = leave.rc < 0 ? leave.rc : kDeviceUnsupported;
    channel.Log(kLogFailure, "Rq2Config failed to get out of AT command mode: %d (%d ms)", rc, elapsedSince(channel, start));
    *bits = done;
    return rc;
  }

  // A read of which nothing came back is a failure, not an empty success.
  if (mode != 1 && errors > 0 && done == 0) result = kDeviceBadAnswer;
  // For example, when a write has the channel confirmed, the subchannel answered without OK and
  // the save confirmed, result is 1, errors is 2 and done holds the channel bit, so kDevicePartial
  // is returned. Had neither been confirmed, done would be 0 and the 1 would drop to 0.
  if (result < 0 || errors > 0) {
    if (done) {
      result = kDevicePartial;
    } else if (mode == 1 && result > 0) {
      result = 0;
    }
    channel.Log(kLogFailure, "Rq2Config failed with error %d and %d (%d ms)", result, errors, elapsedSince(channel, start));
  }
  *bits = done;
  // Gives the module time to settle after it has confirmed leaving command mode.
  channel.DSPause(kRq2SettlePauseMs);
  return result;
}

int32_t MSRadioCommand(Humo_Protocol& channel, int32_t* radioChannel, int32_t* subChannel, char* version, int mode,
                       uint32_t* bits) {
  if (!bits) return kDeviceMissingArgument;
  const DeviceSettingsRecord& record = channel.settings;
  if (!(record.capabilityMask & kCapRadioParameters)) {
    *bits = 0;
    return kDeviceUnsupported;
  }
  const uint32_t start = channel.DSMilliseconds();

  if (channel.onRadio()) {
    if (mode == 1) {
      *bits = 0;
      channel.Log(kLogDetail, "MSRadioCommand can't set radio parameters while connected over the radio");
      return kDeviceSettingRefused;
    }
    // Here the connection record already holds both numbers, so they are returned without any
    // exchange.
    if (channel.connection.configureRadio == 1) {
      if (radioChannel) *radioChannel = channel.connection.radioChannel;
      if (subChannel) *subChannel = channel.connection.radioSubChannel;
      if (version) version[0] = '\0';
      *bits = kSettingRadioChannel | kSettingRadioSubChannel;
      channel.Log(kLogDetail, "MSRadioCommand knows the RCH is %d and RSCH is %d (can't get RVER)",
                  channel.connection.radioChannel, channel.connection.radioSubChannel);
      return 1;
    }
    *bits = kSettingRadioChannel | kSettingRadioSubChannel;
    // The null version pointer keeps Rq2Config from asking for a version; the caller's version
    // text is emptied afterwards.
    int32_t rc = Rq2Config(channel, radioChannel, subChannel, nullptr, mode, bits);
    if (version) version[0] = '\0';
    channel.Log(kLogDetail, "MSRadioCommand asked the Rq2 and found the RCH is %d and RSCH is %d (can't get RVER)",
                radioChannel ? *radioChannel : -1, subChannel ? *subChannel : -1);
    return rc;
  }

  if (!record.newFirmware) {
    if (record.deviceClass != kClassTl3) return kDeviceNoAnswer;
    // Old logger firmware passes the line through to its radio module while
    // in its terminal mode.
    channel.DSWrite("term\r", 5, nullptr);
    // The command is written directly because no answer is awaited at this point. The pause that
    // follows gives the logger time to switch before "+++" is sent.
    EchoCommand(channel, "term\r");
    channel.DSPause(kTerminalPauseMs);
    int32_t rc = Rq2Config(channel, radioChannel, subChannel, version, mode, bits);
    channel.DSPause(kTerminalPauseMs);
    // Sent whatever Rq2Config returned, so that the logger is not left in terminal mode after a
    // failure. This time the prompt is awaited, but the outcome is dropped and rc stands.
    exchange(channel, "term\r", '>', kCommandAnswerMs);
    return rc;
  }

  const uint32_t wanted = *bits;
  uint32_t done = 0;
  uint32_t missing = 0;
  int32_t result = 1;
  if (mode == 1) {
    if ((wanted & kSettingRadioChannel) && radioChannel) {
      if (setLoggerParameter(channel, "rch", *radioChannel, "rch", &result, start)) {
        done |= kSettingRadioChannel;
      } else {
        missing |= kSettingRadioChannel;
      }
    }
    // Unlike the reads below, this write is tried even when the channel write reported "No Radio".
    if ((wanted & kSettingRadioSubChannel) && subChannel) {
      if (setLoggerParameter(channel, "rsch", *subChannel, "rsch", &result, start)) {
        done |= kSettingRadioSubChannel;
      } else {
        missing |= kSettingRadioSubChannel;
      }
    }
  } else {
    // The version is read first because it can reveal that no radio is there. The two reads after
    // it are then skipped, which saves their waits, and the skipped parameters are not counted as
    // missing.
    if ((wanted & kSettingRadioVersion) && version) {
      if (readLoggerVersion(channel, version, &result, start)) {
        done |= kSettingRadioVersion;
      } else {
        missing |= kSettingRadioVersion;
      }
    }
    if ((wanted & kSettingRadioChannel) && radioChannel && result != kDeviceNoRadio) {
      int outcome = readLoggerParameter(channel, "rch", kMaxLoggerChannel, radioChannel, "rch", &result, start);
      if (outcome == 1) done |= kSettingRadioChannel;
      // An outcome of -1 sets neither mask: a channel answered as 7 on the last try is above the
      // limit of 6, so it is neither done nor missing.
      if (outcome == 0) missing |= kSettingRadioChannel;
    }
    if ((wanted & kSettingRadioSubChannel) && subChannel && result != kDeviceNoRadio) {
      int outcome = readLoggerParameter(channel, "rsch", kMaxLoggerSubChannel, subChannel, "rsch", &result, start);
      if (outcome == 1) done |= kSettingRadioSubChannel;
      if (outcome == 0) missing |= kSettingRadioSubChannel;
    }
  }

  // With nothing obtained, 0 or the "No Radio" code is returned as it is, which keeps an absent
  // radio apart from a failed exchange.
  if ((result == 0 || result == kDeviceNoRadio) && done == 0) {
    channel.Log(kLogDetail, "MSRadioCommand couldn't find a radio (%d ms)", elapsedSince(channel, start));
  } else if (result < 0 || missing) {
    // One success is enough for this code: with the channel read and the subchannel missing, a
    // result of 1 becomes kDevicePartial, and *bits tells the caller which value can be used.
    if (done) result = kDevicePartial;
    channel.Log(kLogFailure, "MSRadioCommand failed with error %d setting %d (%d ms)", result,
                static_cast<int>(missing), elapsedSince(channel, start));
  }
  *bits = done;
  return result;
}
