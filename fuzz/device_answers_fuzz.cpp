// The readers of instrument answers: version lines, "show" labels, radio
// values, numbers, the judgement of an exchange and the device-name rule. An
// answer reaches them as NUL-terminated text of at most 2048 bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "answer_parsing.h"
#include "device_command.h"
#include "device_name.h"

namespace {

void check(bool ok) {
  if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 2048));
  const char* answer = text.c_str();
  const char* end = answer + std::strlen(answer);

  VersionLine line;
  ScanVersionLine(answer, &line);
  check(std::strlen(line.word) <= 20 && line.values >= 0 && line.values <= 4);

  ShowAnswer show;
  ScanShowAnswer(answer, &show);
  check(std::strlen(show.name) <= 8 && std::strlen(show.versionText) <= 20);

  int32_t verdict = JudgeAnswer(answer, "get -ver\r");
  check(verdict == 1 || verdict == -32 || verdict == -34);

  const char* value = RadioValueStart(answer);
  check(value >= answer && value <= end);
  char word[9];
  check(CopyWord(word, 8, value) == std::strlen(word));
  IsHexDigits(word, 4);
  uint32_t hex = 0;
  const char* p = value;
  if (ScanHex(&p, &hex)) check(p > value && p <= end);

  int32_t number = 0;
  p = answer;
  if (ScanDecimal(&p, &number)) check(p > answer && p <= end);

  char first[21];
  check(CopyUntilCr(first, 20, SkipCarriageReturns(answer)) <= 20);

  int32_t name = CheckDeviceName(answer);
  check(name == 1 || (name <= -50 && name >= -56));
  return 0;
}
