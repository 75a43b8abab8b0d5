// Answers to the protocol session's commands: the input is one reply as the
// channel hands it over (cut to the session's 512-byte reply buffer), read
// as battery, self-check, confirmation, text value and number, and as the
// version text an identity is made of.
#include <cstddef>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "instrument_types.h"
#include "session_answers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string reply(reinterpret_cast<const char*>(data), size < 511 ? size : 511);
  const char* text = reply.c_str();

  int32_t percent = 0;
  ParseBatteryAnswer(text, &percent);
  int32_t post = JudgePostAnswer(text);
  if (post != 1 && post != -1 && post != -30) abort();
  int32_t confirmation = JudgeConfirmation(text, true);
  if (confirmation != 1 && confirmation != -65 && confirmation != -30) abort();

  char value[33];
  ValueText kind = ExtractValueText(text, value, 32);
  if (std::strlen(value) > 32 || std::strchr(value, '\r')) abort();
  if (kind == ValueText::Found && value[0] == '>') abort();

  long number = 0;
  ExtractValueLong(text, &number);

  InstrumentIdentity identity{};
  const int32_t parsed = ParseVersionText(text, &identity);
  if (parsed != 1 && parsed != -30 && parsed != -10) abort();
  if (identity.version > INT32_MAX) abort();  // saturates, never wraps
  return 0;
}
