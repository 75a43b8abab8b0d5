#include "network_line.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "line_clock.h"

namespace {

constexpr uint64_t kBitsPerByte = 10;  // start bit, 8 data bits, stop bit
constexpr uint32_t kChunk = 4096;
// The most taken from the connection at one go, so that a server that
// never stops sending cannot hold the host.
constexpr size_t kMostTakenAtOnce = 64 * 1024;
// The most of the server's words kept for the log.
constexpr size_t kMostWordsLogged = 120;

std::string PrintableWords(const std::string& bytes) {
  std::string words;
  for (const char c : bytes) {
    if (words.size() >= kMostWordsLogged) break;
    const unsigned char u = static_cast<unsigned char>(c);
    if (u == '\r' || u == '\n' || u == '\t') {
      if (!words.empty() && words.back() != ' ') words += ' ';
    } else {
      words += (u >= 0x20 && u < 0x7F) ? c : '.';
    }
  }
  while (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

bool SaysInUse(const std::string& words) {
  std::string lower(words);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find("in use") != std::string::npos;
}

std::string ByteValue(uint8_t value) { return std::string(1, static_cast<char>(value)); }

std::string FixedRateText(int32_t baud) {
  return "a socket:// port keeps the rate its server sets (9600 baud); " + std::to_string(baud) +
         " baud needs an rfc2217:// port";
}

}  // namespace

NetworkLine::NetworkLine(std::string portName, LineClock& clock, std::unique_ptr<NetworkConnection> connection)
    : portName_(std::move(portName)),
      name_(ParseNetworkPortName(portName_)),
      clock_(clock),
      connection_(connection ? std::move(connection) : MakeTcpNetworkConnection()),
      lastReading_(clock.Milliseconds()) {}

NetworkLine::~NetworkLine() { Close(); }

uint64_t NetworkLine::NowUs() {
  const uint32_t reading = clock_.Milliseconds();
  nowMs_ += static_cast<uint32_t>(reading - lastReading_);
  lastReading_ = reading;
  return nowMs_ * 1000;
}

void NetworkLine::Occupy(uint32_t count) {
  const uint64_t now = NowUs();
  const uint64_t rate = static_cast<uint64_t>(baud_ > 0 ? baud_ : kSocketBaud);
  wireFreeUs_ = std::max(wireFreeUs_, now) + (count * kBitsPerByte * 1000000 + rate - 1) / rate;
}

int32_t NetworkLine::Open(int32_t baud, LineOpenError* error) {
  Close();
  // A server lets go of its port a moment after a connection ends and
  // says "in use" until then: a port this program (or another) has just
  // closed is asked again for a while.
  for (uint32_t tries = 1;; ++tries) {
    *error = {};
    detail_.clear();
    ended_ = false;
    flooded_ = false;
    reader_ = TelnetReader();
    negotiator_ = TelnetNegotiator();
    received_.clear();
    outgoing_.clear();
    const int32_t connected = Connect(baud, error);
    if (connected >= 0) break;
    connection_->Close();
    if (error->kind != LineOpenFailure::InUse || tries * kInUseRetryMs >= kInUseGraceMs) return connected;
    clock_.Sleep(kInUseRetryMs);
  }
  // A fresh open starts with nothing read, as a local port's does.
  received_.clear();
  baud_ = baud;
  wireFreeUs_ = NowUs();
  return 1;
}

int32_t NetworkLine::Connect(int32_t baud, LineOpenError* error) {
  LineOpenFailure* kind = &error->kind;
  if (!name_) {
    *kind = LineOpenFailure::NotAvailable;
    detail_ = "not a network port name: rfc2217://HOST:PORT or socket://HOST:PORT";
    return -EINVAL;
  }
  const std::string where = name_->host + " port " + std::to_string(name_->port);
  if (!telnet() && baud != kSocketBaud) {
    *kind = LineOpenFailure::Other;
    error->step = LineOpenStep::ApplySettings;
    detail_ = FixedRateText(baud);
    return -EINVAL;
  }
  TcpFailure failure = TcpFailure::None;
  const int32_t connected = connection_->Connect(name_->host, name_->port, kConnectMs, &failure);
  if (connected < 0) {
    switch (failure) {
      case TcpFailure::Refused: detail_ = "nothing answers on " + where + " (connection refused)"; break;
      case TcpFailure::UnknownHost: detail_ = "no such host: " + name_->host; break;
      case TcpFailure::Unreachable: detail_ = where + " cannot be reached"; break;
      case TcpFailure::Other:
      case TcpFailure::None: detail_ = "no connection to " + where; break;
    }
    *kind = failure == TcpFailure::Other ? LineOpenFailure::Other : LineOpenFailure::NotAvailable;
    return connected;
  }
  // A server that does not take the connection (its port in use) says so
  // and ends it at once. Nothing is sent before: bytes the server never read
  // would turn its close into a reset that loses its words.
  // (The requests count as made from the start: the server's own offers
  // are then its answers.)
  std::string opening = telnet() ? negotiator_.Opening() : std::string();
  if (AwaitEarlyClose() < 0) return ClosedAtOnce(kind);
  if (!telnet()) return 1;
  opening += ComPortCommand(telnet::kSetDataSize, ByteValue(8));
  opening += ComPortCommand(telnet::kSetParity, ByteValue(telnet::kParityNone));
  opening += ComPortCommand(telnet::kSetStopSize, ByteValue(telnet::kStopSizeOne));
  opening += ComPortCommand(telnet::kSetControl, ByteValue(telnet::kControlNoFlow));
  opening += ComPortCommand(telnet::kSetControl, ByteValue(telnet::kControlDtrOn));
  opening += ComPortCommand(telnet::kSetControl, ByteValue(telnet::kControlRtsOn));
  opening += ComPortCommand(telnet::kPurgeData, ByteValue(telnet::kPurgeBoth));
  int32_t sent = Send(opening);
  if (sent >= 0) sent = SetServerRate(baud);
  if (sent >= 0) return 1;
  if (ended_) return ClosedAtOnce(kind);
  *kind = LineOpenFailure::Other;
  error->step = LineOpenStep::ApplySettings;
  return sent;
}

std::string NetworkLine::OpenNotice() const {
  const int32_t refused = connection_->acknowledgeError();
  if (refused == 0) return std::string();
  return "the system does not acknowledge the server's data at once (error " + std::to_string(-refused) +
         "): its answers may wait for the delayed acknowledgement";
}

int32_t NetworkLine::AwaitEarlyClose() {
  const uint32_t start = clock_.Milliseconds();
  bool heard = false;
  awaitingRefusal_ = true;
  int32_t result = 0;
  for (;;) {
    const uint32_t elapsed = clock_.Milliseconds() - start;
    if (elapsed >= kEarlyCloseMs) break;
    // Once the server has spoken, a pause in its words means it goes on.
    const uint32_t wait = heard ? std::min(kGreetingPauseMs, kEarlyCloseMs - elapsed) : kEarlyCloseMs - elapsed;
    const int32_t ready = connection_->WaitReady(TcpDirection::Receive, wait);
    if (ready == 0) break;
    if (ready < 0 || TakeArrived() < 0) {
      result = -ECONNRESET;
      break;
    }
    heard = true;
  }
  awaitingRefusal_ = false;
  return result;
}

int32_t NetworkLine::ClosedAtOnce(LineOpenFailure* kind) {
  const std::string words = PrintableWords(received_);
  if (flooded_) {
    detail_ = "the server sent more than " + std::to_string(kMostReceivedWhileJudged) +
              " bytes of data, or negotiations awaiting more than " + std::to_string(kMostAnswersWhileJudged) +
              " bytes of answers, before the connection was taken";
    if (!words.empty()) detail_ += ": \"" + words + "\"";
    *kind = LineOpenFailure::NotAvailable;
    return -ECONNRESET;
  }
  detail_ = words.empty() ? "the server ended the connection at once"
                          : "the server ended the connection at once: \"" + words + "\"";
  if (SaysInUse(words)) {
    *kind = LineOpenFailure::InUse;
    return -EBUSY;
  }
  *kind = LineOpenFailure::NotAvailable;
  return -ECONNRESET;
}

int32_t NetworkLine::Close() {
  if (!connection_->isOpen()) return 1;
  // DTR drops as the server lets go of its port; saying so first is for
  // servers that keep the port open between connections.
  if (telnet() && !ended_) Send(ComPortCommand(telnet::kSetControl, ByteValue(telnet::kControlDtrOff)));
  connection_->Close();
  received_.clear();
  outgoing_.clear();
  return 1;
}

int32_t NetworkLine::TakeArrived() {
  if (ended_) return -ECONNRESET;
  char chunk[kChunk];
  std::vector<TelnetCommand> commands;
  for (size_t taken = 0; taken < kMostTakenAtOnce;) {
    const int32_t n = connection_->Receive(chunk, sizeof chunk);
    if (n < 0) {
      ended_ = true;
      if (detail_.empty()) detail_ = "the server ended the connection";
      return n;
    }
    if (n == 0) break;
    taken += static_cast<size_t>(n);
    if (telnet()) {
      commands.clear();
      reader_.Feed(std::string_view(chunk, static_cast<size_t>(n)), &received_, &commands);
      for (const TelnetCommand& command : commands) {
        // While the server may still refuse the connection the answers wait.
        outgoing_ += negotiator_.Answer(command);
        if (!awaitingRefusal_) Flush();
        if (const std::optional<uint32_t> rate = AcknowledgedRate(command)) acknowledgedRate_ = rate;
        // The server's other notices (line and modem state, the answers to
        // the other settings) change nothing here.
      }
    } else {
      received_.append(chunk, static_cast<size_t>(n));
    }
    // What waits while the connection is judged is bounded: a server that
    // floods it is refused rather than held in memory.
    if (awaitingRefusal_ && (received_.size() > kMostReceivedWhileJudged || outgoing_.size() > kMostAnswersWhileJudged)) {
      flooded_ = true;
      return -EMSGSIZE;
    }
  }
  return 0;
}

int32_t NetworkLine::Send(const std::string& bytes) {
  outgoing_ += bytes;
  return Flush();
}

int32_t NetworkLine::Flush() {
  while (!outgoing_.empty()) {
    const int32_t n = connection_->Send(outgoing_.data(), static_cast<uint32_t>(outgoing_.size()));
    if (n < 0) {
      ended_ = true;
      if (detail_.empty()) detail_ = "the connection to the server was lost";
      return n;
    }
    if (n == 0) break;
    outgoing_.erase(0, static_cast<size_t>(n));
  }
  return 0;
}

int32_t NetworkLine::SetServerRate(int32_t baud) {
  acknowledgedRate_.reset();
  const int32_t sent = Send(ComPortCommand(telnet::kSetBaudRate, ComPortRate(static_cast<uint32_t>(baud))));
  if (sent < 0) return sent;
  const uint32_t start = clock_.Milliseconds();
  for (;;) {
    const int32_t taken = TakeArrived();
    if (acknowledgedRate_) break;
    if (taken < 0) return taken;
    if (negotiator_.comPortRefused()) {
      detail_ = "the server does not let its serial port be set (no COM-PORT-OPTION)";
      return -EPROTONOSUPPORT;
    }
    const uint32_t elapsed = clock_.Milliseconds() - start;
    // A wait that ran out without input ends it too, whatever the clock says.
    const int32_t ready = elapsed >= kRateAnswerMs
                              ? 0
                              : connection_->WaitReady(TcpDirection::Receive, kRateAnswerMs - elapsed);
    if (ready < 0) return ready;
    if (ready == 0) {
      detail_ = "the server did not acknowledge " + std::to_string(baud) + " baud within " +
                std::to_string(kRateAnswerMs) + " ms";
      return -ETIMEDOUT;
    }
  }
  if (*acknowledgedRate_ != static_cast<uint32_t>(baud)) {
    detail_ = "the server set " + std::to_string(*acknowledgedRate_) + " baud when asked for " + std::to_string(baud);
    return -EINVAL;
  }
  return 0;
}

int32_t NetworkLine::Write(const char* bytes, uint32_t count) {
  if (!connection_->isOpen()) return -EBADF;
  // A connection the server ended shows only when its input is looked at.
  if (TakeArrived() < 0) return -EPIPE;
  if (!outgoing_.empty()) {
    const int32_t flushed = Flush();
    if (flushed < 0) return flushed;
    if (!outgoing_.empty()) return 0;
  }
  const std::string_view data(bytes, count);
  const int32_t sent = Send(telnet() ? TelnetEscape(data) : std::string(data));
  if (sent < 0) return sent;
  Occupy(count);
  return static_cast<int32_t>(count);
}

int32_t NetworkLine::Unsent() {
  if (!connection_->isOpen()) return 0;
  const int32_t flushed = Flush();
  if (flushed < 0) return flushed;
  const uint64_t now = NowUs();
  const uint64_t rate = static_cast<uint64_t>(baud_ > 0 ? baud_ : kSocketBaud);
  const uint64_t onWire = wireFreeUs_ > now ? ((wireFreeUs_ - now) * rate + kBitsPerByte * 1000000 - 1) /
                                                  (kBitsPerByte * 1000000)
                                            : 0;
  return static_cast<int32_t>(std::min<uint64_t>(outgoing_.size() + onWire, INT32_MAX));
}

int32_t NetworkLine::WaitReady(LineDirection direction, uint32_t ms) {
  if (!connection_->isOpen()) return -EBADF;
  if (direction == LineDirection::Output) {
    if (ended_) return -EPIPE;
    if (outgoing_.empty()) return 1;
    const int32_t ready = connection_->WaitReady(TcpDirection::Send, ms);
    if (ready <= 0) return ready;
    const int32_t flushed = Flush();
    return flushed < 0 ? -EPIPE : 1;
  }
  const uint32_t start = clock_.Milliseconds();
  for (;;) {
    // An ended connection reads as ready: the read reports it.
    if (!received_.empty() || ended_) return 1;
    const uint32_t elapsed = clock_.Milliseconds() - start;
    const int32_t ready = connection_->WaitReady(TcpDirection::Receive, elapsed >= ms ? 0 : ms - elapsed);
    if (ready <= 0) return ready;
    TakeArrived();
  }
}

int32_t NetworkLine::Read(char* destination, uint32_t capacity) {
  if (!connection_->isOpen()) return -EBADF;
  const int32_t taken = TakeArrived();
  if (received_.empty()) return taken < 0 ? -ECONNRESET : 0;
  const size_t n = std::min<size_t>(capacity, received_.size());
  std::memcpy(destination, received_.data(), n);
  received_.erase(0, n);
  return static_cast<int32_t>(n);
}

void NetworkLine::PurgeInput() {
  if (!connection_->isOpen()) return;
  if (telnet()) Send(ComPortCommand(telnet::kPurgeData, ByteValue(telnet::kPurgeReceived)));
  TakeArrived();
  received_.clear();
}

bool NetworkLine::TakesRate(int32_t baud) {
  if (telnet() || baud == kSocketBaud) return true;
  detail_ = FixedRateText(baud);
  return false;
}

int32_t NetworkLine::SetRate(int32_t baud) {
  if (!connection_->isOpen()) return -EBADF;
  if (!TakesRate(baud)) return -EINVAL;
  if (!telnet()) return 0;
  detail_.clear();
  // The server applies a rate as it reads it: bytes written before must
  // have left its port first.
  const uint64_t now = NowUs();
  if (wireFreeUs_ > now) clock_.Sleep(static_cast<uint32_t>((wireFreeUs_ - now + 999) / 1000));
  const int32_t set = SetServerRate(baud);
  if (set < 0) return set;
  baud_ = baud;
  return 0;
}

int32_t ProbeNetworkPort(const std::string& portName, LineClock& clock, LineOpenFailure* failure) {
  NetworkLine line(portName, clock);
  LineOpenError error;
  const int32_t opened = line.Open(NetworkLine::kSocketBaud, &error);
  if (failure) *failure = error.kind;
  return opened < 0 ? opened : 1;
}
