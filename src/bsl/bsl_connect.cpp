// Entering the loader from the instrument's command prompt, probing for a
// running loader, connecting and closing.
#include <cstdio>
#include <cstring>

#include "bsl_frame.h"
#include "instrument_baud.h"
#include "orva_bsl_host.h"

namespace {

constexpr uint32_t kProbeAnswerSize = 32;   // answers to "boot", CR and "P"
constexpr uint32_t kVersionAnswerSize = 24;
constexpr uint32_t kAfterOpenMs = 1000;
constexpr uint32_t kAfterBootMs = 750;
constexpr uint32_t kAfterAttachMs = 100;
constexpr uint32_t kAfterProbeMs = 200;
constexpr uint32_t kAfterCloseMs = 100;
constexpr char kConnectRequest = 'P';

bool contains(const char* text, const char* what) { return std::strstr(text, what) != nullptr; }

}  // namespace

// Works in two stages, each with up to retries_ attempts. The first sends the boot command at the
// instrument's rate and reads the reply; the second switches to the loader's rate, sends a
// carriage return until '$' comes, then sends 'P' and expects '#'. A link error returns at once
// without another attempt.
int32_t OrvaBSLHost::BSLInvocation(int32_t baud) {
  char answer[kProbeAnswerSize];
  uint32_t got = 0;
  uint32_t written = 0;
  int32_t result = kBSLOk;
  bool attempted = false;

  for (uint32_t attempt = 0; attempt < retries_; ++attempt) {
    if (StopRequested()) {
      result = kBSLCancelled;
      break;
    }
    attempted = true;
    DSPurge(1);
    // Clearing the buffer and reading at most 31 of its 32 characters keeps a zero behind the
    // answer, which the text searches below rely on.
    std::memset(answer, 0, sizeof answer);
    // An earlier call may have left the port at the loader's rate, and the command prompt has to
    // be addressed at the instrument's.
    if (baudRate() != kInstrumentBaud) {
      int32_t rc = DSHostBaud(kInstrumentBaud);
      if (rc < 0) return rc;
    }
    const std::string boot = "boot " + bootGuardWord_ + "\r";
    int32_t rc = DSWrite(boot.data(), static_cast<uint32_t>(boot.size()), &written);
    if (rc < 0) return rc;
    DSPause(kAfterBootMs);
    rc = DSRead(answer, kProbeAnswerSize - 1, &got);
    if (rc < 0) return rc;

    // Tested before the other marks, so an answer holding "ERROR" is retried whatever else it
    // contains. A missing or already active loader ends the loop instead, since asking again would
    // change nothing.
    if (contains(answer, "ERROR")) {
      result = kBSLUnexpectedAnswer;
      DSPause(kLoaderRetryPauseMs);
      continue;
    }
    if (contains(answer, "OrvaBSL MISSING")) {
      result = kBSLNoLoader;
      break;
    }
    if (std::strchr(answer, '?')) {
      result = kBSLLoaderActive;
      break;
    }
    // Silence is retried too; the code stands only if no later attempt brings a better answer.
    if (got == 0) {
      result = kBSLNoLoader;
      DSPause(kLoaderRetryPauseMs);
      continue;
    }
    if (contains(answer, "OK") || contains(answer, "$$")) result = kBSLOk;
    break;
  }

  uint32_t attachAttempt = 0;
  // With retries_ at 0 the loop never ran and the initial kBSLOk would pass for success.
  if (result > 0 && !attempted) result = kBSLNoAttempt;
  if (result > 0) {
    if (baud != kInstrumentBaud) {
      int32_t rc = DSHostBaud(baud);
      if (rc < 0) return rc;
    }
    for (attachAttempt = 1; attachAttempt <= retries_; ++attachAttempt) {
      if (StopRequested()) {
        result = kBSLCancelled;
        break;
      }
      std::memset(answer, 0, sizeof answer);
      int32_t rc = DSWrite("\r", 1, &written);
      if (rc < 0) return rc;
      DSPause(kAfterAttachMs);
      rc = DSRead(answer, kProbeAnswerSize - 1, &got);
      if (rc < 0) return rc;
      // Without '$' the next attempt starts again from the carriage return; 'P' is sent only to a
      // loader that has just shown it is waiting.
      if (answer[0] != '$') {
        result = kBSLNoLoader;
        continue;
      }
      DSPurge(1);
      std::memset(answer, 0, sizeof answer);
      char request[2];
      std::snprintf(request, sizeof request, "%c", kConnectRequest);
      rc = DSWrite(request, 1, &written);
      if (rc < 0) return rc;
      DSPause(kAfterAttachMs);
      rc = DSRead(answer, kProbeAnswerSize - 1, &got);
      if (rc < 0) return rc;
      if (std::strchr(answer, '#')) {
        result = kBSLOk;
        break;
      }
      result = kBSLUnexpectedAnswer;
      DSPause(kLoaderRetryPauseMs);
    }
  }

  if (result > 0) {
    Log(kLogMilestone, "BSLInvocation successful (%d tries)", static_cast<int>(attachAttempt));
  } else if (result == kBSLLoaderActive) {
    Log(kLogMilestone, "BSLInvocation found the OrvaBSL already active");
    // An active loader needs no attaching, so the second stage was skipped and the caller gets
    // success.
    result = kBSLOk;
  } else {
    Log(kLogFailure, "BSLInvocation failed with error %d", result);
  }
  return result;
}

// Both findings are negative codes, so callers must compare the value and not its sign. On an open
// port only the rate is changed and portName is not used. The port stays open whatever the probe
// finds.
int32_t OrvaBSLHost::BSLCheck(const std::string& portName, int32_t baud) {
  if (connected_) {
    int32_t rc = DSHostBaud(baud);
    if (rc < 0) return rc;
  } else {
    int32_t rc = DSOpen(portName, baud);
    if (rc < 0) {
      Log(kLogFailure, "BSLCheck received error while opening serial port (%d)", rc);
      return rc;
    }
    connected_ = true;
  }
  DSPause(kAfterOpenMs);
  DSPurge(1);
  char answer[kProbeAnswerSize] = {};
  uint32_t written = 0;
  uint32_t got = 0;
  int32_t rc = DSWrite("\r", 1, &written);
  if (rc < 0) return rc;
  DSPause(kAfterProbeMs);
  rc = DSRead(answer, kProbeAnswerSize - 1, &got);
  if (rc < 0) return rc;
  if (std::strchr(answer, '?')) {
    Log(kLogMilestone, "BSLCheck found the OrvaBSL already active");
    return kBSLLoaderActive;
  }
  if (std::strchr(answer, '$')) {
    Log(kLogMilestone, "BSLCheck found the OrvaBSL waiting for a connection");
    return kBSLLoaderWaiting;
  }
  Log(kLogDetail, "BSLCheck didn't get a response from the OrvaBSL");
  return kBSLNotConnected;
}

// Opens the port, starts the loader and asks for its version, repeating the last two steps
// together until a version arrives. Returns that version, or a negative code with the port closed
// again. The retries and progress settings stay in force for the flash operations that follow.
int32_t OrvaBSLHost::BSLConnect(const std::string& portName, int32_t baud, bool progress, uint32_t retries) {
  if (portName.empty()) return kBSLMissingArgument;
  progress_ = progress;
  retries_ = retries;
  loaderVersion_ = 0;
  if (retries == 0) {
    // Nothing would be tried: that is no connection.
    Log(kLogFailure, "BSLConnect failed to connect to device (error %d)", kBSLNoAttempt);
    return kBSLNoAttempt;
  }

  // Opened at the instrument's rate because the command prompt is spoken to first; BSLInvocation
  // switches to baud later.
  int32_t rc = DSOpen(portName, kInstrumentBaud);
  if (rc < 0) {
    Log(kLogFailure, "BSLConnect received error while opening serial port (%d)", rc);
    return rc;
  }
  connected_ = true;
  DSPause(kAfterOpenMs);

  int32_t result = kBSLOk;
  for (uint32_t attempt = 0; attempt < retries_; ++attempt) {
    if (StopRequested()) {
      result = kBSLCancelled;
      break;
    }
    rc = BSLInvocation(baud);
    if (rc < 0) {
      result = rc;
      // A failed start may still have left a loader running, so it is probed at the loader's rate;
      // only '?' lets the attempt go on. A cancelled run skips the probe and its pauses of more
      // than a second.
      if (rc == kBSLCancelled || BSLCheck(portName, baud) != kBSLLoaderActive) break;
      result = kBSLOk;
    }
    char answer[kVersionAnswerSize] = {};
    uint32_t ms = 0;
    // The cast selects the overload that takes text; 'g' is the one letter it accepts without a
    // payload.
    rc = BSLCommand('g', static_cast<const char*>(nullptr), 0, '\r', answer, &ms);
    if (rc < 0) {
      result = rc;
      DSPause(kLoaderRetryPauseMs);
      continue;
    }
    if (contains(answer, "ERROR")) {
      result = kBSLUnexpectedAnswer;
      DSPause(kLoaderRetryPauseMs);
      continue;
    }
    // A loader numbers its versions from 1; "+0+" or a negative number is no version.
    int version = 0;
    // An answer of "+12+" gives version 12, which becomes both loaderVersion_ and the return
    // value.
    if (std::sscanf(answer, "+%d+", &version) == 1 && version > 0) {
      loaderVersion_ = version;
      result = version;
      break;
    }
  }

  if (result < 0) {
    BSLClose();
    Log(kLogFailure, "BSLConnect failed to connect to device (error %d)", result);
  } else {
    Log(kLogMilestone, "BSLConnect connected to device running OrvaBSL version %d", loaderVersion_);
  }
  return result;
}

// May be called again after a close: without a connection it returns 0 and leaves the port alone.
// The connected state is dropped even when DSClose fails.
int32_t OrvaBSLHost::BSLClose() {
  if (!connected_) return 0;
  int32_t rc = DSClose();
  connected_ = false;
  DSPause(kAfterCloseMs);
  return rc;
}
