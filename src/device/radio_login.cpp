/*
 * Finds, addresses and wakes instruments over a radio link, all on the caller's Humo_Protocol.
 * QueryCommand and LoginCommand send their text through DeviceCommand and turn its code into their
 * own result, while SendWake writes straight to the port and reads no answer. QueryCommand changes
 * the channel's tries while it runs and puts the old value back before it returns. Both long loops
 * ask the progress hook whether to go on.
 */
#include "radio_login.h"

#include <cstdio>
#include <cstring>

#include "answer_parsing.h"
#include "channel_codes.h"
#include "device_command.h"
#include "device_name.h"

namespace {

constexpr uint32_t kQueryWaitMs = 3000;
constexpr uint32_t kQueryHeardPauseMs = 2500;
constexpr uint32_t kWakePackets = 909;
constexpr uint32_t kWakeReportEvery = 18;
constexpr size_t kMaxNameLength = kDeviceNameSize - 1;

// One discovery pass of mode 1: the name heard, checked against the name rule.
int32_t queryName(Humo_Protocol& channel, char* heard, bool* valid) {
  char answer[180] = {};
  uint32_t size = sizeof answer;
  int32_t rc = DeviceCommand(channel, "\rquery\r", '\r', kQueryWaitMs, answer, &size, nullptr);
  if (rc > 0) {
    CopyUntilCr(heard, kMaxNameLength, answer);
    *valid = CheckDeviceName(heard) == 1;
  }
  return rc;
}

}  // namespace

int32_t QueryCommand(Humo_Protocol& channel, char* destination, int mode) {
  if (mode == 0 || !destination) return kDeviceMissingArgument;
  if (mode < 0) return kDeviceInvalidValue;

  const uint32_t start = channel.DSMilliseconds();
  const uint32_t passes = channel.tries;
  // With tries at 1 each pass makes a single exchange, so progress is reported, and a cancel
  // noticed, between exchanges. The loop is left only by its condition or a break, so the count
  // saved in passes is put back below on every path.
  channel.tries = 1;
  char heard[kDeviceNameSize] = {};
  // This code stands when tries is 0 and no pass is made.
  int32_t result = kDeviceNoAnswer;
  for (uint32_t pass = 0; pass < passes; ++pass) {
    if (channel.options.progressHookOn && !ReportProgress(channel, passes, pass, 4)) {
      result = kDeviceCancelled;
      break;
    }
    bool done = false;
    if (mode == 1) {
      bool valid = false;
      result = queryName(channel, heard, &valid);
      done = result > 0 && valid;
    } else {
      // Set anew on each pass, because DeviceCommand receives its address.
      uint32_t size = static_cast<uint32_t>(mode);
      result = DeviceCommand(channel, "\rquery\r", '>', kQueryWaitMs, destination, &size, nullptr);
      done = result > 0;
    }
    // An echo ends the passes early, since it points to an active relay and not to a silent
    // instrument.
    if (done || result == kDeviceEcho) break;
  }
  channel.tries = passes;

  const int elapsed = static_cast<int>(channel.DSMilliseconds() - start);
  if (result > 0) {
    if (mode == 1) std::memcpy(destination, heard, sizeof heard);
    channel.Log(kLogDetail, "QueryCommand heard from: %s (%d ms)", destination, elapsed);
    channel.DSPause(kQueryHeardPauseMs);
    return 1;
  }
  switch (result) {
    case kDeviceCancelled:
      channel.Log(kLogDetail, "QueryCommand canceled by user");
      return kDeviceCancelled;
    case kDeviceEcho:
      channel.Log(kLogFailure, "QueryCommand is hearing \"query\" -- a relay must be active (%d ms)", elapsed);
      return kDeviceRelayActive;
    case kDeviceNoAnswer:
      channel.Log(kLogDetail, "QueryCommand didn't get any answers after %d tries (%d ms)", static_cast<int>(passes),
                  elapsed);
      return kDeviceNoAnswerLastTry;
    default:
      channel.Log(kLogFailure, "QueryCommand failed with error %d (%d ms)", result, elapsed);
      return result;
  }
}

int32_t LoginCommand(Humo_Protocol& channel, const char* deviceName) {
  char command[32];
  if (deviceName && *deviceName) {
    size_t length = std::strlen(deviceName);
    if (length > kMaxNameLength) {
      channel.Log(kLogFailure, "LoginCommand: Device name %s is wrong length (%d characters)", deviceName,
                  static_cast<int>(length));
      return kDeviceNameTooLong;
    }
    // The longest command, "login " with eight characters, a carriage return and the terminator,
    // takes 16 of the 32 bytes.
    std::snprintf(command, sizeof command, "login %s\r", deviceName);
  } else {
    std::snprintf(command, sizeof command, "login\r");
  }
  char answer[10] = {};
  uint32_t size = sizeof answer;
  int32_t rc = DeviceCommand(channel, command, '>', kCommandAnswerMs, answer, &size, nullptr);
  // An empty answer counts as a login. Any other code that is not negative still needs the prompt
  // in the text, so an answer without '>' is refused.
  if (rc == kDeviceEmptyAnswer) return 1;
  if (rc < 0) return rc;
  return std::strchr(answer, '>') ? 1 : kDeviceBadAnswer;
}

int32_t SendWake(Humo_Protocol& channel) {
  EchoCommand(channel, "\r<Sending Query Mode wake sequence...>\r");
  const uint32_t packetPause = channel.wakePacketPauseMs();
  bool hookOn = channel.options.progressHookOn != 0;
  bool tooSlow = false;
  uint32_t sent = 0;
  for (; sent < kWakePackets; ++sent) {
    int32_t rc = channel.DSWrite("\r", 1, nullptr);
    if (rc < 0) return rc;
    uint32_t pause = packetPause;
    // Reports fall on packets 0, 18, 36 and so on up to 900, which makes 51 at most.
    if (hookOn && sent % kWakeReportEvery == 0) {
      const uint32_t before = channel.DSMilliseconds();
      if (!ReportProgress(channel, kWakePackets, sent, 1)) {
        channel.Log(kLogDetail, "SendWake canceled by user after sending %d of %d packets", static_cast<int>(sent),
                    static_cast<int>(kWakePackets));
        return kDeviceCancelled;
      }
      // The hook's time is taken out of the pause to keep the packets evenly spaced: with a 55 ms
      // pause and 20 ms spent, 35 ms remain. A hook that uses up the whole pause is not called
      // again in this loop, as it would stretch the gaps.
      const uint32_t spent = channel.DSMilliseconds() - before;
      if (spent >= packetPause) {
        pause = 0;
        tooSlow = true;
        hookOn = false;
      } else {
        pause = packetPause - spent;
      }
    }
    channel.DSPause(pause);
  }
  if (tooSlow) channel.Log(kLogDetail, "SendWake executing too slow to send status (PIG status)!");
  channel.Log(kLogDetail, "SendWake sent %d packets", static_cast<int>(sent));
  // This tests the channel's option and not hookOn, so the closing report is made even after the
  // loop stopped reporting. Its result is ignored, as nothing is left to cancel.
  if (channel.options.progressHookOn) ReportProgress(channel, kWakePackets, kWakePackets, 2);
  return 1;
}
