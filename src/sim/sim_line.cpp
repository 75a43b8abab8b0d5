#include "sim_line.h"

#include <algorithm>

namespace {

// Time the host has to read the last answer before a hang-up closes the line
// (bytes still queued for the host are lost when the line closes).
constexpr uint64_t kHangUpGraceUs = 200'000;

constexpr uint32_t kStandardRates[] = {300,   600,   1200,   2400,   4800,   9600,  19200,
                                       38400, 57600, 115200, 230400, 460800, 921600};

}  // namespace

std::string Garble(const std::string& bytes) {
  std::string garbled = bytes;
  for (char& c : garbled) c = static_cast<char>(static_cast<unsigned char>(c) ^ 0xA5);
  return garbled;
}

std::string AcrossLine(const std::string& bytes, uint32_t fromBaud, uint32_t toBaud) {
  return fromBaud == toBaud ? bytes : Garble(bytes);
}

uint64_t ByteTimeUs(uint32_t baud) {
  if (baud == 0) baud = 9600;
  return 10'000'000ULL / baud;
}

bool IsStandardRate(uint32_t baud) {
  return std::find(std::begin(kStandardRates), std::end(kStandardRates), baud) != std::end(kStandardRates);
}

SimLineModel::SimLineModel(bool pace, uint32_t answerDelayMs)
    : pace_(pace), answerDelayUs_(uint64_t{answerDelayMs} * 1000) {}

uint64_t SimLineModel::HeardAtUs(size_t count, uint32_t hostBaud, uint64_t nowUs) {
  if (!pace_) return nowUs;
  inCursorUs_ = std::max(inCursorUs_, nowUs) + ByteTimeUs(hostBaud) * count;
  return inCursorUs_;
}

std::vector<TimedBytes> SimLineModel::ToHost(const std::vector<Emission>& out, uint32_t hostBaud, uint64_t nowUs) {
  std::vector<TimedBytes> pieces;
  if (!pace_) {
    for (const Emission& emission : out) pieces.push_back({AcrossLine(emission.bytes, emission.baud, hostBaud), nowUs});
    return pieces;
  }
  // An instrument answers a little after the last byte it heard (it programs
  // flash, its USB adapter adds latency).
  if (!out.empty()) outCursorUs_ = std::max(outCursorUs_, nowUs + answerDelayUs_);
  for (const Emission& emission : out) {
    for (char c : AcrossLine(emission.bytes, emission.baud, hostBaud)) {
      outCursorUs_ += ByteTimeUs(emission.baud);
      pieces.push_back({std::string(1, c), outCursorUs_});
    }
  }
  return pieces;
}

void SimLineModel::HangUpSoon(uint64_t nowUs) {
  hangUpPending_ = true;
  hangUpAtUs_ = nowUs + kHangUpGraceUs;
}

bool SimLineModel::TakeHangUp(bool hostSent, uint64_t nowUs) {
  if (!hangUpPending_ || (!hostSent && nowUs < hangUpAtUs_)) return false;
  hangUpPending_ = false;
  return true;
}
