/*
 * Exchanges commands with an SDI-12 sensor over the channel's serial link and tells a silent
 * sensor from a silent bus. SDISendCommand collects the answer in the shared buffer answer_ and
 * hands the caller a copy; when nothing arrives, ProbeBus decides between another try and giving
 * up. WriteUntilConfirmed repeats whole exchanges on top of that until the sensor confirms.
 */
#include "orva_sdi12.h"

#include <cstdarg>
#include <cstring>

#include "answer_handout.h"
#include "channel_codes.h"

namespace {

constexpr const char* kTag = "OrvaSDI12";
constexpr char kWakeByte = '|';
constexpr uint32_t kWakePauseMs = 175;
constexpr int kProbeWakeBytes = 3;
constexpr uint32_t kProbeWakePauseMs = 30;
constexpr uint32_t kProbeWaitMs = 500;
constexpr const char* kProbeCommand = "?!";

}  // namespace

OrvaSDI12::OrvaSDI12(OrvaLog* log, Humo_Protocol& channel) : log_(log), channel_(channel) {}

void OrvaSDI12::Log(const char* format, ...) const {
  if (!log_) return;
  va_list args;
  va_start(args, format);
  log_->LogPrintV(kLogDetail, kTag, format, args);
  va_end(args);
}

bool OrvaSDI12::ProbeBus() {
  for (int i = 0; i < kProbeWakeBytes; ++i) {
    channel_.DSWrite(&kWakeByte, 1, nullptr);
    channel_.DSPause(kProbeWakePauseMs);
  }
  channel_.DSPurge(1);
  channel_.DSWrite(kProbeCommand, static_cast<uint32_t>(std::strlen(kProbeCommand)), nullptr);
  // The result of the wait is ignored: a reply without a carriage return still proves the bus
  // alive if the read finds a byte. It lands in a local buffer, so answer_ stays untouched.
  channel_.DSWait(kProbeWaitMs, '\r');
  char scratch[kAnswerSize];
  uint32_t count = 0;
  return channel_.DSRead(scratch, kAnswerSize - 1, &count) > 0 && count > 0;
}

int32_t OrvaSDI12::SDISendCommand(const char* command, char* answer, uint32_t* capacity, uint32_t* elapsedMs) {
  if (elapsedMs) *elapsedMs = 0;
  if (!command || (answer && !capacity)) return kDeviceMissingArgument;
  const uint32_t start = channel_.DSMilliseconds();
  const uint32_t length = static_cast<uint32_t>(std::strlen(command));
  int32_t result = 1;
  uint32_t received = 0;
  // Flipped after each silent try: of five tries, 1, 3 and 5 send the wake byte first, while 2 and
  // 4 write the command straight after the probe.
  bool wake = true;
  answer_[0] = '\0';
  for (uint32_t attempt = 1; attempt <= tries; ++attempt) {
    if (wake) {
      channel_.DSWrite(&kWakeByte, 1, nullptr);
      channel_.DSPause(kWakePauseMs);
      channel_.DSPurge(1);
      answer_[0] = '\0';
    }
    int32_t rc = channel_.DSWrite(command, length, nullptr);
    // A failed write, wait or read ends the loop at once; only a read that finds no bytes leads to
    // another try.
    if (rc < 0) {
      Log("SDISendCommand got unexpected response (%d) from DCommWrite", rc);
      result = rc;
      break;
    }
    Log("SDISendCommand sent \"%s\"", command);
    rc = channel_.DSWait(wait, '\r');
    if (rc < 0) {
      Log("SDISendCommand got unexpected response (%d) from DCommWait", rc);
      result = rc;
      break;
    }
    uint32_t count = 0;
    rc = channel_.DSRead(answer_, kAnswerSize - 1, &count);
    if (rc < 0) {
      Log("SDISendCommand got unexpected response (%d) from DCommRead", rc);
      result = rc;
      break;
    }
    if (count > 0) {
      received = count;
      answer_[received] = '\0';
      Log("SDISendCommand recieved \"%s\"", answer_);
      // Replaces the no-answer code that an earlier silent try may have left.
      result = 1;
      break;
    }
    // The sensor said nothing: ask the bus whether anyone is there.
    result = kDeviceNoAnswerLastTry;
    // The probe runs after the last try too, so the final code still tells the two kinds of
    // silence apart.
    if (!ProbeBus()) {
      result = kDeviceNoAnswer;
      break;
    }
    wake = !wake;
  }
  if (elapsedMs) *elapsedMs = channel_.DSMilliseconds() - start;

  const uint32_t dropped = HandOutAnswer(result, answer_, received, answer, capacity);
  if (result < 0) return result;
  if (dropped > 0) Log("DeviceCommand got %d more bytes than expected (%s)", static_cast<int>(dropped), command);
  // Counts the bytes received, not those copied: 40 bytes into a buffer of 32 return 40, with
  // *capacity at 31.
  return static_cast<int32_t>(received);
}

// Every round is a full SDISendCommand with its own tries, so at the defaults a sensor that stays
// silent on a live bus is sent the command 5 x 5 = 25 times.
int32_t OrvaSDI12::WriteUntilConfirmed(const char* command, int32_t* lastExchange) {
  int32_t status = 0;
  *lastExchange = 0;
  for (uint32_t attempt = 0; attempt < tries; ++attempt) {
    char reply[kAnswerSize];
    uint32_t capacity = sizeof reply;
    *lastExchange = SDISendCommand(command, reply, &capacity, nullptr);
    if (*lastExchange > 0 && std::strstr(reply, "OK")) return 1;
    if (*lastExchange > 0 && std::strstr(reply, "ERROR")) {
      status = kDeviceRefused;
    } else if (status == 0) {
      // Set only while no refusal was seen: an "ERROR" followed by unclear replies still ends as
      // kDeviceRefused.
      status = kDeviceNoAnswerLastTry;
    }
  }
  // A failed last exchange outranks an earlier refusal: "ERROR" and then a silent bus gives
  // kDeviceNoAnswer.
  return *lastExchange < 0 ? *lastExchange : status;
}
