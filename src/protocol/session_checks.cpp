// The firmware self-check, the battery check and the hardware revision.
#include "device_command.h"
#include "orva_protocol.h"
#include "protocol_codes.h"
#include "session_answers.h"

namespace {

constexpr uint32_t kPostTimeoutMs = 7000;
constexpr uint32_t kBatteryTimeoutMs = 2000;
constexpr uint32_t kReplySize = 32;

// Compares the six characters directly, so a negative char needs no cast, as it would with
// std::isspace.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

// An exchange result of 0 or less is returned as it is, and the reply is judged only after a
// positive one. JudgePostAnswer then decides the result: 1 means good firmware, and any other code
// is passed on to the caller.
int32_t Orva_protocol::DPCheckFirmware(bool withInit) {
  char reply[kReplySize];
  int32_t rc = Exchange(withInit ? "post -init\r" : "post\r", kPostTimeoutMs, reply, sizeof reply, nullptr);
  if (rc <= 0) {
    Log(kLogFailure, "DPCheckFirmware can't determine firmware code status (error %d)", rc);
    return rc;
  }
  rc = JudgePostAnswer(reply);
  if (rc == 1) {
    Log(kLogMilestone, "DPCheckFirmware: Device reports good firmware code!");
  } else if (rc == kProtocolFirmwareCorrupt) {
    Log(kLogFailure, "DPCheckFirmware: Device reports corrupt firmware code!");
  } else {
    Log(kLogFailure, "DPCheckFirmware can't determine firmware code status");
  }
  return rc;
}

int32_t Orva_protocol::DPCheckBattery(int32_t* percent) {
  if (!percent) return kProtocolMissingArgument;
  char reply[kReplySize];
  uint32_t elapsed = 0;
  int32_t rc = Exchange("get -batt\r", kBatteryTimeoutMs, reply, sizeof reply, &elapsed);
  // Failures past the null check leave -1 in percent, so the caller can't take an older value for
  // this reading.
  if (rc <= 0) {
    *percent = -1;
    return rc;
  }
  if (!ParseBatteryAnswer(reply, percent)) {
    *percent = -1;
    Log(kLogFailure, "DPCheckBattery failed to parse battery power (%d ms)", static_cast<int>(elapsed));
    return kProtocolBadAnswer;
  }
  Log(kLogMilestone, "DPCheckBattery: %d%% battery (%d ms)", *percent, static_cast<int>(elapsed));
  return 1;
}

char Orva_protocol::DPHardwareRevision() {
  char reply[kReplySize + 1] = {};
  if (Exchange("get -hver\r", kCommandAnswerMs, reply, sizeof reply, nullptr) <= 0) return 0;
  // Skips leading blanks: a reply of a space, a line end and then C gives C. A result of 0 means
  // either a failed exchange or a reply with nothing but blanks.
  for (uint32_t i = 0; i < kReplySize && reply[i]; ++i) {
    if (!isBlank(reply[i])) return reply[i];
  }
  return 0;
}
