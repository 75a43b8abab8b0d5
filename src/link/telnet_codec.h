// The Telnet framing of a serial port on the network, with the
// COM-PORT-OPTION (option 44) by which a client sets the rate, framing and
// control lines of the server's serial port. Pure code: the network line
// feeds the reader what the server sent and sends what the writers make.
//
// Data bytes 0xFF (IAC) travel doubled; everything else after an IAC is a
// command: a negotiation (WILL, WONT, DO, DONT and an option), a
// subnegotiation (SB option ... IAC SE), or a two-byte command.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telnet {

constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;

constexpr uint8_t kBinary = 0;
constexpr uint8_t kSuppressGoAhead = 3;
constexpr uint8_t kComPort = 44;

// COM-PORT-OPTION commands from the client; the server answers each it
// carries out with the command's number + kAnswerOffset and the value it
// applied.
constexpr uint8_t kSetBaudRate = 1;
constexpr uint8_t kSetDataSize = 2;
constexpr uint8_t kSetParity = 3;
constexpr uint8_t kSetStopSize = 4;
constexpr uint8_t kSetControl = 5;
constexpr uint8_t kPurgeData = 12;
constexpr uint8_t kAnswerOffset = 100;

constexpr uint8_t kParityNone = 1;
constexpr uint8_t kStopSizeOne = 1;
constexpr uint8_t kControlNoFlow = 1;
constexpr uint8_t kControlDtrOn = 8;
constexpr uint8_t kControlDtrOff = 9;
constexpr uint8_t kControlRtsOn = 11;
constexpr uint8_t kPurgeReceived = 1;  // what the server's port received and did not send yet
constexpr uint8_t kPurgeBoth = 3;      // that, and what it was given to send

}  // namespace telnet

// Data with every IAC doubled, as it crosses the connection.
std::string TelnetEscape(std::string_view data);
// IAC `verb` `option`.
std::string TelnetNegotiation(uint8_t verb, uint8_t option);
// A COM-PORT-OPTION command with its value: IAC SB 44 command value IAC SE,
// IAC doubled in the value.
std::string ComPortCommand(uint8_t command, std::string_view value);
// The rate as the command carries it: four bytes, most significant first.
std::string ComPortRate(uint32_t baud);

// A command the reader found in the server's bytes.
struct TelnetCommand {
  enum class Kind { Will, Wont, Do, Dont, Subnegotiation };
  Kind kind;
  uint8_t option;
  std::string value;  // a subnegotiation's bytes after its option, IAC undoubled
};

// Takes the server's bytes in the pieces they arrive in and parts them into
// data and commands; a command or a doubled IAC split across pieces is
// kept until its end arrives. Two-byte commands (NOP, GA, ...) are dropped;
// a subnegotiation longer than kLongestSubnegotiation keeps only its start.
class TelnetReader {
 public:
  static constexpr size_t kLongestSubnegotiation = 64;

  // Appends the data bytes of `bytes` to `data` and the commands to `commands`.
  void Feed(std::string_view bytes, std::string* data, std::vector<TelnetCommand>* commands);

 private:
  enum class State { Data, Command, Option, SubOption, SubValue, SubCommand };

  State state_ = State::Data;
  uint8_t verb_ = 0;
  uint8_t subOption_ = 0;
  std::string subValue_;
};

// The options of this side: BINARY and SUPPRESS-GO-AHEAD both ways, and
// COM-PORT-OPTION from this side; every other option the server offers or
// asks for is refused. Answers are given only where the state changes, so
// two sides never answer each other in a loop.
class TelnetNegotiator {
 public:
  // This side's requests, sent once the connection is made.
  std::string Opening();
  // What to send in answer to a negotiation from the server ("" when
  // nothing is due; a subnegotiation is never answered here).
  std::string Answer(const TelnetCommand& command);
  // Whether the server refused to take COM-PORT-OPTION commands.
  bool comPortRefused() const { return comPortRefused_; }

 private:
  // Per option: enabled, and asked for without an answer yet.
  std::array<bool, 256> localOn_{};
  std::array<bool, 256> localAsked_{};
  std::array<bool, 256> remoteOn_{};
  std::array<bool, 256> remoteAsked_{};
  bool comPortRefused_ = false;
};

// The rate a server acknowledged, when `command` is its answer to
// SET-BAUDRATE.
std::optional<uint32_t> AcknowledgedRate(const TelnetCommand& command);
