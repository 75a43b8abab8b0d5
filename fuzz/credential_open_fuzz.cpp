// Sealed values come from a settings backup file that may have been edited.
#include <cstddef>
#include <cstdint>
#include <string>

#include "credential_box.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CredentialBox box("/nonexistent-orva-fuzz/credentials.key");
  std::string plain;
  for (const SealMark& mark : kSealMarks) {
    std::string stored(mark.mark);
    stored.append(reinterpret_cast<const char*>(data), size);
    box.Open(stored, &plain);
  }
  box.Open(std::string(reinterpret_cast<const char*>(data), size), &plain);
  return 0;
}
