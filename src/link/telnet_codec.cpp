/*
 * Builds and reads the Telnet byte stream and works out the answers to negotiations, leaving the
 * sending and receiving to the caller. TelnetReader parts incoming bytes into data and commands;
 * negotiations are meant for TelnetNegotiator::Answer, and AcknowledgedRate picks the rate out of
 * a subnegotiation. The reader keeps its place between calls and the negotiator its option tables,
 * with no reset, so a new connection needs new objects. Opening comes before Answer, because the
 * requests it notes let Answer tell a reply from a new request.
 */
#include "telnet_codec.h"

#include <utility>

namespace {

using namespace telnet;

bool WantedHere(uint8_t option) { return option == kBinary || option == kSuppressGoAhead || option == kComPort; }
// COM-PORT-OPTION is missing here on purpose: it is offered by this side only, so a server's WILL
// 44 is answered with DONT 44.
bool WantedThere(uint8_t option) { return option == kBinary || option == kSuppressGoAhead; }

}  // namespace

std::string TelnetEscape(std::string_view data) {
  std::string escaped;
  escaped.reserve(data.size());
  for (const char c : data) {
    escaped += c;
    if (static_cast<uint8_t>(c) == kIac) escaped += c;
  }
  return escaped;
}

std::string TelnetNegotiation(uint8_t verb, uint8_t option) {
  return {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

std::string ComPortCommand(uint8_t command, std::string_view value) {
  std::string bytes{static_cast<char>(kIac), static_cast<char>(kSb), static_cast<char>(kComPort),
                    static_cast<char>(command)};
  // Only the value is escaped; the IACs that frame the command must stay single to be read as
  // commands.
  bytes += TelnetEscape(value);
  bytes += static_cast<char>(kIac);
  bytes += static_cast<char>(kSe);
  return bytes;
}

std::string ComPortRate(uint32_t baud) {
  // 115200 is 0x0001C200 and gives the bytes 00 01 C2 00; the zero bytes count as part of the
  // string.
  return {static_cast<char>(baud >> 24), static_cast<char>(baud >> 16), static_cast<char>(baud >> 8),
          static_cast<char>(baud)};
}

void TelnetReader::Feed(std::string_view bytes, std::string* data, std::vector<TelnetCommand>* commands) {
  for (const char c : bytes) {
    const uint8_t b = static_cast<uint8_t>(c);
    switch (state_) {
      case State::Data:
        if (b == kIac) {
          state_ = State::Command;
        } else {
          *data += c;
        }
        break;
      case State::Command:
        if (b == kIac) {
          *data += c;
          // WILL, WONT, DO and DONT are the unbroken range 251 to 254. The verb is kept in a
          // member because its option may arrive with the next piece.
          state_ = State::Data;
        } else if (b >= kWill && b <= kDont) {
          verb_ = b;
          state_ = State::Option;
        } else if (b == kSb) {
          state_ = State::SubOption;
        } else {
          state_ = State::Data;  // a two-byte command, or a stray SE
        }
        break;
      case State::Option: {
        const TelnetCommand::Kind kind = verb_ == kWill   ? TelnetCommand::Kind::Will
                                         : verb_ == kWont ? TelnetCommand::Kind::Wont
                                         : verb_ == kDo   ? TelnetCommand::Kind::Do
                                                          : TelnetCommand::Kind::Dont;
        commands->push_back({kind, b, std::string()});
        state_ = State::Data;
        break;
      }
      case State::SubOption:
        subOption_ = b;
        subValue_.clear();
        state_ = State::SubValue;
        break;
      case State::SubValue:
        if (b == kIac) {
          state_ = State::SubCommand;
        } else if (subValue_.size() < kLongestSubnegotiation) {
          subValue_ += c;
        }
        break;
      case State::SubCommand:
        if (b == kIac) {
          if (subValue_.size() < kLongestSubnegotiation) subValue_ += c;
          state_ = State::SubValue;
        } else if (b == kSe) {
          commands->push_back({TelnetCommand::Kind::Subnegotiation, subOption_, subValue_});
          state_ = State::Data;
        } else {
          // A command inside a subnegotiation that never ended: the
          // subnegotiation is dropped and the command read as one.
          state_ = State::Command;
          // The byte is read again in the Command state. It is not an IAC, and that state never
          // calls Feed, so this goes one level deep.
          Feed(std::string_view(&c, 1), data, commands);
        }
        break;
    }
  }
}

std::string TelnetNegotiator::Opening() {
  std::string bytes;
  for (const uint8_t option : {kBinary, kSuppressGoAhead, kComPort}) {
    localAsked_[option] = true;
    bytes += TelnetNegotiation(kWill, option);
    // The result is WILL 0, DO 0, WILL 3, DO 3, WILL 44: 15 bytes in all.
    if (!WantedThere(option)) continue;
    remoteAsked_[option] = true;
    bytes += TelnetNegotiation(kDo, option);
  }
  return bytes;
}

std::string TelnetNegotiator::Answer(const TelnetCommand& command) {
  const uint8_t option = command.option;
  switch (command.kind) {
    case TelnetCommand::Kind::Do:
      if (!WantedHere(option)) return TelnetNegotiation(kWont, option);
      if (localOn_[option]) return std::string();
      localOn_[option] = true;
      if (option == kComPort) comPortRefused_ = false;
      // A DO that answers our own WILL needs no reply; one the server sent unasked is confirmed
      // with WILL. The exchange also clears the request, so it is used up once.
      return std::exchange(localAsked_[option], false) ? std::string() : TelnetNegotiation(kWill, option);
    case TelnetCommand::Kind::Dont:
      // Noted even when the option was never on, as when the server turns down the opening WILL; a
      // later DO takes it back.
      if (option == kComPort) comPortRefused_ = true;
      localAsked_[option] = false;
      if (!localOn_[option]) return std::string();
      localOn_[option] = false;
      return TelnetNegotiation(kWont, option);
    case TelnetCommand::Kind::Will:
      if (!WantedThere(option)) return TelnetNegotiation(kDont, option);
      if (remoteOn_[option]) return std::string();
      remoteOn_[option] = true;
      return std::exchange(remoteAsked_[option], false) ? std::string() : TelnetNegotiation(kDo, option);
    case TelnetCommand::Kind::Wont:
      remoteAsked_[option] = false;
      if (!remoteOn_[option]) return std::string();
      remoteOn_[option] = false;
      return TelnetNegotiation(kDont, option);
    case TelnetCommand::Kind::Subnegotiation:
      break;
  }
  return std::string();
}

std::optional<uint32_t> AcknowledgedRate(const TelnetCommand& command) {
  if (command.kind != TelnetCommand::Kind::Subnegotiation || command.option != kComPort) return std::nullopt;
  const std::string& v = command.value;
  // Five bytes are the command number and the four of the rate. 101, 0, 0, 0x25, 0x80 gives
  // 0x2580, which is 9600.
  if (v.size() != 5 || static_cast<uint8_t>(v[0]) != kSetBaudRate + kAnswerOffset) return std::nullopt;
  uint32_t baud = 0;
  // Without the cast to unsigned, a byte such as 0x80 could be sign-extended and overwrite the
  // higher bytes.
  for (size_t i = 1; i < 5; ++i) baud = (baud << 8) | static_cast<uint8_t>(v[i]);
  return baud;
}
