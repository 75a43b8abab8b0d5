// What a bootstrap loader answers, as the loader host meets it: over a port
// in memory whose far end answers with the input (support/fuzz_answers.h),
// the probe for a running loader, the connection (start, attach, version),
// a single frame, the erasing, the upload of a small image and of the
// vectors. Every answer reader must stay within its buffer and no answer
// may make a run hang.
//
// The input: byte 0 picks the operation, byte 1 its address width and how
// many tries a connection makes; the rest are the loader's answers to the
// host's writes in turn, separated by 0x00 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>

#include "bsl_frame.h"
#include "fuzz_answers.h"
#include "orva_bsl_host.h"
#include "virtual_clock.h"

namespace {

// Two short sections and the vectors: enough for every upload path (a
// block, an address re-sent) without the length of a real image.
constexpr char kSmallImage[] = "@01100120BFFA5@0200000112233";
constexpr uint32_t kVectors[kVectorCount] = {0xFFFF, 0x1100, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                             0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x1100};
const BuiltInImage kImage{kSmallImage, sizeof kSmallImage - 1, kVectors, "fuzz", 14};

constexpr const char* kPort = "memory:fuzz";
constexpr int32_t kBaud = 38400;

using Operation = void (*)(OrvaBSLHost& host, bool fiveDigits, uint32_t tries);

// The port opened by the probe for a running loader, which takes the
// first answer; the operations after it find the host connected.
void attach(OrvaBSLHost& host) { host.BSLCheck(kPort, kBaud); }

const Operation kOperations[] = {
    [](OrvaBSLHost& host, bool, uint32_t) { host.BSLCheck(kPort, kBaud); },
    [](OrvaBSLHost& host, bool, uint32_t tries) {
      // A loader that never tells its version leaves the result at 1.
      const int32_t version = host.BSLConnect(kPort, kBaud, false, tries);
      if (version > 0 && host.loaderVersion() != version && !(version == 1 && host.loaderVersion() == 0)) abort();
    },
    [](OrvaBSLHost& host, bool fiveDigits, uint32_t) {
      attach(host);
      // The answer buffer exactly as large as a reader may fill.
      std::unique_ptr<char[]> answer(new char[kMinAnswerBuffer]);
      uint32_t ms = 0;
      const uint32_t numbers[] = {0x1100, 0x0002};
      const int32_t rc = host.BSLCommand('R', numbers, std::size(numbers), '+', answer.get(), &ms, fiveDigits);
      if (rc >= 0 && (static_cast<uint32_t>(rc) > kMaxAnswerCharacters || std::strlen(answer.get()) > kMaxAnswerCharacters)) {
        abort();
      }
    },
    [](OrvaBSLHost& host, bool fiveDigits, uint32_t) {
      attach(host);
      host.BSLEraseINFO(0x1000, 2, 0x80, fiveDigits);
    },
    [](OrvaBSLHost& host, bool fiveDigits, uint32_t) {
      attach(host);
      host.BSLEraseFlash(0x1100, 0x1300, fiveDigits);
    },
    [](OrvaBSLHost& host, bool fiveDigits, uint32_t) {
      attach(host);
      host.BSLSendFirmware(fiveDigits);
    },
    [](OrvaBSLHost& host, bool, uint32_t) {
      attach(host);
      host.BSLSendVectors();
    },
    [](OrvaBSLHost& host, bool, uint32_t) { host.BSLInvocation(kBaud); },
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static OrvaLog log("/dev/null", kLogDetail);
  VirtualClock clock;
  FuzzAnswers answers(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
  MemoryPort port("fuzz", answers, clock);

  // The small image fails the built-in image's length check (-101), which
  // leaves it installed.
  OrvaBSLHost host(&log, kImage, &clock);
  const bool fiveDigits = data[1] & 1;
  const uint32_t tries = 1 + (data[1] >> 1) % 3;
  kOperations[data[0] % std::size(kOperations)](host, fiveDigits, tries);
  host.BSLClose();
  return 0;
}
