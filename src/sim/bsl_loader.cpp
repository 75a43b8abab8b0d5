/*
 * Checks one received line as a loader frame and carries it out on the flash model. HandleFrame
 * tests the shape first, then the checksum, and only then acts, so a rejected line changes
 * nothing. The '@' command sets a write address that later 'W' frames use and move forward, so an
 * upload sends '@' before each new stretch of data. Results of erases and writes pass through
 * Flash, which turns them into an answer and flags for the caller.
 */
#include "bsl_loader.h"

#include <array>
#include <cctype>

namespace {

bool IsHex(const std::string& text) {
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Value of a text already checked to hold only hexadecimal digits (at most 8).
uint32_t HexValue(const std::string& text) {
  uint32_t value = 0;
  for (char c : text) {
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

FrameOutcome Answer(const char* text, bool accepted = false) {
  FrameOutcome outcome;
  outcome.answer = text;
  outcome.accepted = accepted;
  return outcome;
}

}  // namespace

uint16_t BslLoader::Checksum(char letter, const std::string& payload) {
  // 46 is the code of '.', counted although it is not passed in. For '@' with payload "4400" the
  // sum is 46 + 64 + 52 + 52 + 48 + 48 = 310, so the frame is "@4400.0136".
  uint32_t sum = 46 + static_cast<unsigned char>(letter);
  for (char c : payload) sum += static_cast<unsigned char>(c);
  return static_cast<uint16_t>(sum % 65535);
}

FrameOutcome BslLoader::Flash(FlashModel::Result result, uint32_t address) {
  // Both kinds of refusal answer "-"; only reservedViolation tells the caller that the reserved
  // area was the reason.
  FrameOutcome outcome = Answer(result == FlashModel::Result::Done ? "+\r" : "-\r", result == FlashModel::Result::Done);
  outcome.reservedViolation = result == FlashModel::Result::Reserved;
  outcome.address = address;
  return outcome;
}

FrameOutcome BslLoader::HandleFrame(const std::string& line) {
  if (line.empty()) return Answer("?\r");
  const char letter = line[0];
  if (letter == 'g') return Answer(("+" + std::to_string(kVersion) + "+\r").c_str(), true);

  const size_t dot = line.rfind('.');
  // The last dot must be followed by exactly four characters: the dot and the checksum make 5.
  if (dot == std::string::npos || line.size() - dot != 5) return Answer("?\r");
  const std::string payload = line.substr(1, dot - 1);
  const std::string sum = line.substr(dot + 1);
  if (!IsHex(payload) || !IsHex(sum) || payload.size() > kMaxPayload) return Answer("?\r");
  const bool addressPayload = payload.size() == 4 || payload.size() == 5;
  switch (letter) {
    case '@':
    case 'X':
      if (!addressPayload) return Answer("?\r");
      break;
    case 'W':
      if (payload.empty() || payload.size() % 4 != 0) return Answer("?\r");
      break;
    case 'V':
      if (payload.size() != 64) return Answer("?\r");
      break;
    default:
      return Answer("?\r");
  }
  // Comes after the shape checks, so a malformed frame gets "?" even when its checksum is wrong
  // too.
  if (HexValue(sum) != Checksum(letter, payload)) return Answer("-\r");

  switch (letter) {
    case '@':
      writeAddress_ = HexValue(payload);
      return Answer("+\r", true);
    case 'X': {
      const uint32_t address = HexValue(payload);
      FrameOutcome outcome = Flash(flash_.Erase(address), address);
      outcome.infoErased = outcome.accepted && flash_.RegionOf(address) == FlashModel::Region::Info;
      return outcome;
    }
    case 'W': {
      // Each group of four digits is a 16-bit word, most significant digit
      // first; the low byte goes to the lower address.
      std::vector<uint8_t> bytes;
      for (size_t i = 0; i < payload.size(); i += 4) {
        bytes.push_back(static_cast<uint8_t>(HexValue(payload.substr(i + 2, 2))));
        bytes.push_back(static_cast<uint8_t>(HexValue(payload.substr(i, 2))));
      }
      const uint32_t address = writeAddress_;
      FrameOutcome outcome = Flash(flash_.Write(address, bytes), address);
      if (outcome.accepted) {
        // Moves on only after an accepted write, so a refused frame can be sent again to the same
        // address. A full payload of 512 digits advances it by 256.
        writeAddress_ += static_cast<uint32_t>(bytes.size());
        ++writeFrames_;
      }
      return outcome;
    }
    case 'V': {
      std::array<uint16_t, 16> vectors{};
      // The 64 digits required above are 16 vectors of four digits each, taken as whole words
      // without swapping bytes.
      for (size_t i = 0; i < vectors.size(); ++i) vectors[i] = static_cast<uint16_t>(HexValue(payload.substr(4 * i, 4)));
      flash_.SetVectors(vectors);
      FrameOutcome outcome = Answer("+\r", true);
      outcome.vectorsSet = true;
      return outcome;
    }
  }
  return Answer("?\r");
}
