/*
 * Turns the last part of a path into a description, type and version by editing one string in
 * place. Type and version are read before the final dash is rewritten, since that dash may be the
 * only separator.
 */
#include "firmware_file_name.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "instrument_types.h"

namespace {

constexpr size_t kMaxVersionDigits = 11;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

uint8_t InstrumentTypeForCode(const std::string& code) {
  std::string upper = code;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Type 0 is skipped because 0 is the answer for an unknown code.
  for (int type = 1; type < kInstrumentTypeCount; ++type) {
    if (upper == InstrumentTypeCode(type)) return static_cast<uint8_t>(type);
  }
  return 0;
}

FirmwareFileName ParseFirmwareFileName(const std::string& path) {
  FirmwareFileName result;
  size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  result.description = name.substr(0, kDescriptionSize);
  std::string& d = result.description;

  size_t extension = d.find(".txt");
  if (extension != std::string::npos) d.erase(extension);

  result.instrumentType = InstrumentTypeForCode(d.substr(0, d.find_first_of(" -_")));

  // An underscore ends the code but does not start the version: "HR_2 1-38" gives code HR and
  // digits 138.
  size_t separator = d.find_first_of(" -");
  if (separator != std::string::npos) {
    std::string digits;
    for (size_t i = separator + 1; i < d.size() && digits.size() < kMaxVersionDigits; ++i) {
      if (isDigit(d[i])) digits += d[i];
    }
    // Eleven digits can exceed a 32-bit number: such a version counts as none.
    long long value = digits.empty() ? 0 : std::strtoll(digits.c_str(), nullptr, 10);
    result.version = value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
  }

  // Only the last dash can change, and only between two digits: "HR-1-38" becomes "HR-1.38".
  size_t dash = d.rfind('-');
  if (dash != std::string::npos && dash > 0 && dash + 1 < d.size() && isDigit(d[dash - 1]) && isDigit(d[dash + 1])) {
    d[dash] = '.';
  }
  return result;
}
