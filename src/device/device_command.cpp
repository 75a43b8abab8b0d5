/*
 * Carries out one command exchange and turns what was heard into a byte count or a code. Each try
 * in DeviceCommand purges the line, writes, waits and reads into the channel's shared answer
 * buffer, and JudgeAnswer decides whether another try follows. The next exchange overwrites that
 * buffer, so callers work on the copy handed out at the end.
 */
#include "device_command.h"

#include <cstring>

#include "answer_handout.h"
#include "answer_parsing.h"
#include "channel_codes.h"
#include "secret_commands.h"

namespace {

constexpr uint32_t kEmptyTryPauseMs = 50;

}  // namespace

int32_t JudgeAnswer(const char* answer, const char* command) {
  // Checked first, because an echoed command that contains a '?' would otherwise pass for a
  // refusal and be repeated.
  if (AnswerContains(answer, command)) return kDeviceEcho;
  if (AnswerContains(answer, "ERROR") || std::strchr(answer, '?') || AnswerContains(answer, "Unsupported")) {
    return kDeviceRefused;
  }
  return 1;
}

int32_t DeviceCommand(Humo_Protocol& channel, const char* command, char terminator, uint32_t timeoutMs,
                      char* answer, uint32_t* capacity, uint32_t* elapsedMs) {
  if (elapsedMs) *elapsedMs = 0;
  if (!command || (answer && !capacity)) return kDeviceMissingArgument;
  char* raw = channel.answerBuffer();
  if (!raw) return kDeviceOutOfMemory;

  const uint32_t start = channel.DSMilliseconds();
  const uint32_t length = static_cast<uint32_t>(std::strlen(command));
  uint32_t emptyTries = 0;
  uint32_t received = 0;
  int32_t result = 1;
  for (uint32_t attempt = 0; attempt < channel.tries; ++attempt) {
    channel.DSPurge(1);
    raw[0] = '\0';

    int32_t rc = channel.DSWrite(command, length, nullptr);
    EchoCommand(channel, command);
    if (rc < 0) {
      channel.Log(kLogDetail, "DeviceCommand got unexpected response (%d) from DCommWrite", rc);
      result = rc;
      break;
    }
    rc = channel.DSWait(timeoutMs + channel.options.extraWaitMs, terminator);
    if (rc < 0) {
      channel.Log(kLogDetail, "DeviceCommand got unexpected response (%d) from DCommWait", rc);
      result = rc;
      break;
    }
    uint32_t count = 0;
    rc = channel.DSRead(raw, OrvaSerial::kReadBufferSize, &count);
    if (rc < 0) {
      channel.Log(kLogDetail, "DeviceCommand got unexpected response (%d) from DCommRead", rc);
      result = rc;
      break;
    }
    if (count == 0) {
      ++emptyTries;
      channel.DSPause(kEmptyTryPauseMs);
      result = kDeviceNoAnswerLastTry;
      continue;
    }
    received = count;
    raw[received] = '\0';
    EchoAnswer(channel, command, raw);

    result = JudgeAnswer(raw, command);
    if (result == kDeviceEcho) {
      channel.Log(kLogFailure, "DeviceCommand is hearing echoed commands -- device is broken? Relay active?");
      break;
    }
    if (result == 1) break;
  }
  if (elapsedMs) *elapsedMs = channel.DSMilliseconds() - start;
  // With 3 tries, three silences give -21, two refusals and then a silence give -22, and two
  // silences and then a refusal give -34. With `tries` at 0 nothing is sent and the result is -21
  // too.
  if (emptyTries == channel.tries) result = kDeviceNoAnswer;

  const uint32_t dropped = HandOutAnswer(result, raw, received, answer, capacity);
  if (result < 0) return result;
  if (dropped > 0) {
    channel.Log(kLogDetail, "DeviceCommand got %d more bytes than expected (%s)", static_cast<int>(dropped),
                ShowableCommand(command).c_str());
  }
  // Tested after the answer is handed out, which is why the caller still gets the text along with
  // -31.
  if (std::strncmp(raw, "\r\r>", 3) == 0) {
    channel.Log(kLogDetail, "DeviceCommand: device returned empty answer");
    return kDeviceEmptyAnswer;
  }
  return static_cast<int32_t>(received);
}
