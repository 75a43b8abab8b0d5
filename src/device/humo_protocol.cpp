/*
 * Builds and tears down the command channel and holds its option checks, progress question and
 * debug echo. The constructor obtains both buffers and hands one to the serial layer; the
 * destructor disconnects a channel that is still connected. ConfigureChannel and TriesFor keep the
 * tries per exchange in step with the options and the connection kind.
 */
#include "humo_protocol.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "connection.h"
#include "secret_commands.h"

Humo_Protocol::Humo_Protocol(OrvaLog* log, LineClock* clock) : OrvaSerial(log, clock) {
  options.serialTries = kDefaultSerialTries;
  options.radioTries = kDefaultRadioTries;
  // A failed allocation does not throw; it shows only in status, which the creator has to check.
  answer_.reset(new (std::nothrow) char[kAnswerBufferSize]);
  readAhead_.reset(new (std::nothrow) char[kReadBufferSize]);
  if (!answer_ || !readAhead_) {
    status = kSerialNoBuffer;
    return;
  }
  answer_[0] = '\0';
  readAhead_[0] = '\0';
  // The serial link gets a bare pointer; readAhead_ keeps the ownership.
  InstallReadBuffer(readAhead_.get());
}

Humo_Protocol::~Humo_Protocol() {
  if (connected()) {
    options.keepPortOpen = 0;
    DisconnectDevice(*this, 0);
  }
}

void Humo_Protocol::Log(uint32_t level, const char* format, ...) const {
  if (!log()) return;
  va_list args;
  va_start(args, format);
  log()->LogPrintV(level, portName().c_str(), format, args);
  va_end(args);
}

// A count of 0 stands for the default here too, for options that did not pass through
// ConfigureChannel.
uint32_t TriesFor(const ChannelOptions& options, uint8_t connectionKind) {
  if (connectionKind == kConnectionRadio) return options.radioTries ? options.radioTries : kDefaultRadioTries;
  return options.serialTries ? options.serialTries : kDefaultSerialTries;
}

int32_t ConfigureChannel(Humo_Protocol& channel, ChannelOptions* options, int apply) {
  if (!options) return -10;
  if (apply == 0) {
    *options = channel.options;
    return 1;
  }
  if (apply != 1) return -11;
  if (options->serialTries > kMaxTries || options->radioTries > kMaxTries) return -11;
  if (options->serialTries == 0) options->serialTries = kDefaultSerialTries;
  if (options->radioTries == 0) options->radioTries = kDefaultRadioTries;
  if (options->debugEchoMode < 0 || options->debugEchoMode > 3) return -11;
  if (options->extraWaitMs > kMaxExtraWaitMs) return -11;
  // Reached only after all checks have passed, so a rejected set leaves the channel's options as
  // they were.
  channel.options = *options;
  // Recomputed so that new counts also apply to a connection already open.
  channel.tries = TriesFor(channel.options, channel.connection.connectionKind);
  return 1;
}

bool ReportProgress(const Humo_Protocol& channel, uint32_t total, uint32_t done, int stage) {
  const Humo_Protocol::ProgressHook& hook = channel.progressHook();
  return !hook || hook(total, done, stage);
}

void EchoTraffic(const char* text) {
  if (!text) return;
  std::fputs(text, stderr);
  std::fflush(stderr);
}

void EchoCommand(const Humo_Protocol& channel, const char* command) {
  int8_t mode = channel.options.debugEchoMode;
  if (mode != 2 && mode != 3) return;
  EchoTraffic(ShowableCommand(command).c_str());
}

void EchoAnswer(const Humo_Protocol& channel, const char* command, const char* answer) {
  int8_t mode = channel.options.debugEchoMode;
  if (mode != 1 && mode != 3) return;
  // The command decides, since the answer alone does not show that it holds a secret.
  EchoTraffic(CommandCarriesSecret(command) ? "<answer withheld: secret>\r" : answer);
}
