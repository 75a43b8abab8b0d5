// The instrument command channel: the state of one instrument connection on
// top of its own serial link. The channel's operations are the free functions
// declared in the headers of this folder; each takes the channel first.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "channel_options.h"
#include "device_settings_record.h"
#include "orva_serial.h"
#include "printf_format.h"

class Humo_Protocol : public OrvaSerial {
 public:
  static constexpr uint32_t kAnswerBufferSize = OrvaSerial::kReadBufferSize + 1;
  // Pause after each packet of the radio wake sequence on a real radio.
  static constexpr uint32_t kWakePacketPauseMs = 55;

  // Long operations ask it whether to go on: (total, done, stage) with stage
  // 1 progress, 2 finished, 4 one discovery try. Returns false to cancel.
  using ProgressHook = std::function<bool(uint32_t total, uint32_t done, int stage)>;

  // A log of nullptr logs nothing; the channel keeps time by `clock` (the
  // system clock when null).
  explicit Humo_Protocol(OrvaLog* log, LineClock* clock = nullptr);
  // Disconnects (closing the port even when it was to be kept open).
  ~Humo_Protocol() override;

  // 1, or -60 when a buffer could not be obtained.
  int32_t status = 1;
  ChannelOptions options{};
  // Identity, capabilities and settings as last read or written; cleared at
  // every connect and disconnect.
  DeviceSettingsRecord settings{};
  // The current connection; its kind is the channel's connection state.
  ConnectionParams connection{};
  // Attempts of one exchange (set by the connection logic before the first).
  uint32_t tries = 0;
  // Reset count from the old-firmware "show" answer.
  int32_t resets = 0;

  bool connected() const { return connection.connectionKind != kConnectionNone; }
  bool onRadio() const { return connection.connectionKind == kConnectionRadio; }

  // The raw answer of the last exchange (kAnswerBufferSize bytes), or
  // nullptr when it could not be obtained.
  char* answerBuffer() { return answer_.get(); }
  const char* answerBuffer() const { return answer_.get(); }

  // Writes one log line with the port name as the tag.
  void Log(uint32_t level, const char* format, ...) const ORVA_PRINTF_FORMAT(3, 4);

  void setProgressHook(ProgressHook hook) { progressHook_ = std::move(hook); }
  const ProgressHook& progressHook() const { return progressHook_; }

  // Pause between wake packets; only a test or a simulated radio has reason
  // to shorten it.
  uint32_t wakePacketPauseMs() const { return wakePacketPauseMs_; }
  void setWakePacketPauseMs(uint32_t ms) { wakePacketPauseMs_ = ms; }

 private:
  std::unique_ptr<char[]> answer_;
  std::unique_ptr<char[]> readAhead_;
  ProgressHook progressHook_;
  uint32_t wakePacketPauseMs_ = kWakePacketPauseMs;
};

// Copies the channel's options out (apply 0), or checks and takes `options`
// (apply 1; a try count of 0 becomes the default, also in `options`).
// Returns 1, -10 or -11.
int32_t ConfigureChannel(Humo_Protocol& channel, ChannelOptions* options, int apply);

// Asks the channel's progress hook whether to go on; true when none is installed.
bool ReportProgress(const Humo_Protocol& channel, uint32_t total, uint32_t done, int stage);

// Debug sink for the traffic of the channel: prints the text to standard error.
void EchoTraffic(const char* text);
// Pass a command written, or an answer read, to EchoTraffic when the
// channel's debug echo mode asks for it (commands: 2 or 3; answers: 1 or 3).
// Secrets in the command, and answers to commands that read secrets, are
// withheld.
void EchoCommand(const Humo_Protocol& channel, const char* command);
void EchoAnswer(const Humo_Protocol& channel, const char* command, const char* answer);

// Tries per exchange for a connection kind under the channel's options.
uint32_t TriesFor(const ChannelOptions& options, uint8_t connectionKind);
