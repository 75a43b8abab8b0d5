// A serial port on the network (network_port_name.h): a serial device
// server such as ser2net, reached over TCP. On an rfc2217:// port the line
// sets the server's port over Telnet's COM-PORT-OPTION (telnet_codec.h); on
// a socket:// port the bytes cross as they are and the server keeps its
// rate, 9600 baud.
//
// The line behaves as a local one: a write is over once its bytes' wire time
// at the current rate (10 bits a byte) has passed on the line's clock, as a
// local port's is once drained, so a rate change never overtakes bytes still
// leaving the server's port; a connection the server ends is a pulled cable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "instrument_baud.h"
#include "network_port_name.h"
#include "serial_line.h"
#include "network_connection.h"
#include "telnet_codec.h"

class LineClock;

class NetworkLine : public SerialLine {
 public:
  // The longest a connection may take to be made, and the longest the
  // server may take to acknowledge a rate.
  static constexpr uint32_t kConnectMs = 5000;
  static constexpr uint32_t kRateAnswerMs = 1000;
  // How long an open looks for a server that ends the connection at once (a
  // port in use) before it sends anything; a server that spoke and then
  // paused for kGreetingPauseMs keeps the connection.
  static constexpr uint32_t kEarlyCloseMs = 250;
  static constexpr uint32_t kGreetingPauseMs = 10;
  // The most a server may send while its connection is judged, in bytes: of
  // data, and of answers to its negotiations (which wait until then). A
  // server that sends more is refused as one that ended the connection.
  static constexpr size_t kMostReceivedWhileJudged = 4096;
  static constexpr size_t kMostAnswersWhileJudged = 1024;
  // How long a port the server says is in use is asked again, and how often.
  static constexpr uint32_t kInUseGraceMs = 500;
  static constexpr uint32_t kInUseRetryMs = 50;
  // The only rate of a socket:// port: the line cannot set the server's
  // port, which is expected to keep the instrument's own rate.
  static constexpr int32_t kSocketBaud = kInstrumentBaud;

  // The line speaks over `connection` (a TCP connection when null).
  NetworkLine(std::string portName, LineClock& clock, std::unique_ptr<NetworkConnection> connection = nullptr);
  ~NetworkLine() override;

  int32_t Open(int32_t baud, LineOpenError* error) override;
  int32_t Close() override;
  int32_t Write(const char* bytes, uint32_t count) override;
  int32_t Unsent() override;
  int32_t WaitReady(LineDirection direction, uint32_t ms) override;
  int32_t Read(char* destination, uint32_t capacity) override;
  void PurgeInput() override;
  int32_t SetRate(int32_t baud) override;
  bool TakesRate(int32_t baud) override;
  int32_t Handle() const override { return connection_->handle(); }
  std::string FailureDetail() const override { return detail_; }
  std::string OpenNotice() const override;

 private:
  bool telnet() const { return name_ && name_->kind == NetworkPortKind::Rfc2217; }
  // Connects and sets the server's port: 1 or a negated error, with its
  // kind and step.
  int32_t Connect(int32_t baud, LineOpenError* error);
  // Reads what the server says first: 0 when it keeps the connection, or a
  // negated error when it ended it.
  int32_t AwaitEarlyClose();
  // The open failed because the server ended the connection at once: its
  // kind by the server's words.
  int32_t ClosedAtOnce(LineOpenFailure* kind);
  // Takes what the server sent: data is kept for Read, negotiations are
  // answered, a rate's acknowledgement noted. 0, or a negated error once
  // the connection has ended.
  int32_t TakeArrived();
  // Queues bytes for the server and hands the system what it takes.
  int32_t Send(const std::string& bytes);
  int32_t Flush();
  // Sends the rate and waits for the server's acknowledgement.
  int32_t SetServerRate(int32_t baud);
  // The clock's time in microseconds since the line was made.
  uint64_t NowUs();
  // The line is busy with `count` more bytes for their wire time.
  void Occupy(uint32_t count);

  std::string portName_;
  std::optional<NetworkPortName> name_;
  LineClock& clock_;
  std::unique_ptr<NetworkConnection> connection_;
  TelnetReader reader_;
  TelnetNegotiator negotiator_;
  std::string received_;  // data that arrived and was not read
  std::string outgoing_;  // bytes for the server the system has not taken yet
  bool ended_ = false;    // the server ended the connection
  bool awaitingRefusal_ = false;  // nothing is sent while the server may refuse the connection
  bool flooded_ = false;          // the server sent more than a judged connection may
  std::optional<uint32_t> acknowledgedRate_;
  int32_t baud_ = kSocketBaud;
  uint64_t nowMs_ = 0;
  uint32_t lastReading_ = 0;
  uint64_t wireFreeUs_ = 0;  // when the bytes written so far have left
  std::string detail_;
};

// Opens the port at 9600 baud and lets it go: 1, or a negated error with
// its kind.
int32_t ProbeNetworkPort(const std::string& portName, LineClock& clock, LineOpenFailure* failure);
