// Sealed values come from a settings backup file that may have been edited.
#include <cstddef>
#include <cstdint>
#include <string>

#include "credential_box.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CredentialBox box("/nonexistent-orva-fuzz/credentials.key");
  std::string stored(kSealedPrefix);
  stored.append(reinterpret_cast<const char*>(data), size);
  std::string plain;
  box.Open(stored, &plain);
  box.Open(std::string(reinterpret_cast<const char*>(data), size), &plain);
  return 0;
}
