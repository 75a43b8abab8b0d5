// Any body as the version service's answer: the parser must stay in bounds,
// and whatever it accepts must be an http or https address of bounded length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "version_answer.h"
#include "web_codes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const VersionAnswer answer = ParseVersionAnswer(body);
  if (answer.status != 1 && answer.status != kWebAnswerUnreadable) std::abort();
  if (answer.status == 1) {
    if (answer.url.size() > kVersionUrlMax) std::abort();
    if (answer.url.rfind("http://", 0) != 0 && answer.url.rfind("https://", 0) != 0) std::abort();
    if (answer.latest > 0x7FFFFFFFu) std::abort();
  } else if (!answer.url.empty() || answer.latest != 0) {
    std::abort();
  }
  return 0;
}
