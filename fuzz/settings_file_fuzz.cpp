// A settings backup file may be cut short or edited by hand: the input is a
// file's text, read by the reader of one family. Every text field must stay
// terminated within its width.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "orva_protocol.h"
#include "session_texts.h"
#include "settings_file_shared.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int8_t kTypes[] = {kTypeTL30, kTypeNX7, kTypeQLG, kTypeTL3B, kTypeRB, kTypeHUMOXE, kTypeHMINI,
                                  kTypePW,   kTypeTQ,  kTypeHSRB, kTypeH8C, kTypeDPX7, kTypePTR, kTypePLOTNODE,
                                  kTypeHR,   kTypeHCD, kTypePW70, kTypeHVS, kTypeHG9, kTypeTL3};
  if (size == 0) return 0;
  // The first byte picks the family's reader, and firmware before or after
  // the versions that capture more (bit 7); the rest is the file's text.
  const int8_t type = kTypes[(data[0] & 0x7F) % std::size(kTypes)];
  const int32_t version = (data[0] & 0x80) ? 205 : 100;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  Orva_protocol session(nullptr);
  // No key exists there: sealed values are read as ones that do not open.
  session.credentials = CredentialBox("/nonexistent-orva-fuzz/credentials.key");
  session.identityType = type;
  session.identity.version = static_cast<uint32_t>(version);
  session.loggerSettings.version = version;
  const int32_t rc = ReadSettingsText(session, text, "fuzz.settings.txt");
  if (rc != 1 && rc != -30 && rc != -13 && rc != -60) abort();
  CheckSessionTexts(session);
  return 0;
}
