/*
 * Keeps numbers and texts as values of one registry key under the current user. The constructor
 * opens the key and leaves the outcome in `status_`; when that is negative, each later read or
 * write returns it before touching the handle. Calls give 1 when done and a negated error number
 * on failure, and a read gives 0 when there is no value of the asked type. Names and texts come in
 * as UTF-8, and -EINVAL answers those that are not.
 */
#include "user_settings_key.h"

#include <cerrno>
#include <windows.h>

#include "error_numbers.h"
#include "registry_values.h"
#include "wide_text.h"

namespace {

HKEY handleOf(void* key) { return static_cast<HKEY>(key); }

// The wide form of UTF-8 text; false for text that is not UTF-8.
bool wideOf(const std::string& utf8, std::wstring* wide) {
  *wide = WideText(utf8);
  // WideText gives "" both for empty and for malformed input, so an empty result counts as failure
  // only when the input had bytes.
  return utf8.empty() || !wide->empty();
}

}  // namespace

UserSettingsKey::UserSettingsKey(const std::string& path) {
  std::wstring widePath;
  if (!wideOf(path, &widePath)) {
    status_ = -EINVAL;
    return;
  }
  HKEY key = nullptr;
  // Creates the key when it is missing and opens it otherwise, so even a program that only reads
  // leaves the key behind.
  const LONG opened = RegCreateKeyExW(HKEY_CURRENT_USER, widePath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
  if (opened != ERROR_SUCCESS) {
    status_ = NegatedErrorNumber(static_cast<unsigned long>(opened));
    return;
  }
  key_ = key;
  status_ = 1;
}

UserSettingsKey::~UserSettingsKey() {
  if (key_) RegCloseKey(handleOf(key_));
}

int32_t UserSettingsKey::ReadNumber(const std::string& name, uint32_t* value) const {
  if (status_ < 0) return status_;
  std::wstring wideName;
  if (!wideOf(name, &wideName)) return -EINVAL;
  DWORD type = 0;
  DWORD number = 0;
  DWORD bytes = sizeof number;
  const LONG read =
      RegQueryValueExW(handleOf(key_), wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&number), &bytes);
  // A value of another type or size counts as absent: a longer one gives ERROR_MORE_DATA, a
  // shorter one fails the size check. `*value` then keeps what the caller put there, such as a
  // default.
  if (read == ERROR_FILE_NOT_FOUND || (read == ERROR_SUCCESS && (type != REG_DWORD || bytes != sizeof number)) ||
      read == ERROR_MORE_DATA) {
    return 0;
  }
  if (read != ERROR_SUCCESS) return NegatedErrorNumber(static_cast<unsigned long>(read));
  *value = number;
  return 1;
}

int32_t UserSettingsKey::ReadText(const std::string& name, std::string* value) const {
  if (status_ < 0) return status_;
  std::wstring wideName;
  if (!wideOf(name, &wideName)) return -EINVAL;
  std::wstring text;
  const LONG read = ReadRegistryText(handleOf(key_), wideName, &text);
  // Missing and not text are treated alike, as in ReadNumber, and leave `*value` as it was.
  if (read == ERROR_FILE_NOT_FOUND || read == ERROR_INVALID_DATATYPE) return 0;
  if (read != ERROR_SUCCESS) return NegatedErrorNumber(static_cast<unsigned long>(read));
  *value = Utf8Text(text);
  return 1;
}

int32_t UserSettingsKey::WriteNumber(const std::string& name, uint32_t value) {
  if (status_ < 0) return status_;
  std::wstring wideName;
  if (!wideOf(name, &wideName)) return -EINVAL;
  const DWORD number = value;
  const LONG written = RegSetValueExW(handleOf(key_), wideName.c_str(), 0, REG_DWORD,
                                      reinterpret_cast<const BYTE*>(&number), sizeof number);
  return written == ERROR_SUCCESS ? 1 : NegatedErrorNumber(static_cast<unsigned long>(written));
}

int32_t UserSettingsKey::WriteText(const std::string& name, const std::string& value) {
  if (status_ < 0) return status_;
  std::wstring wideName;
  std::wstring text;
  if (!wideOf(name, &wideName) || !wideOf(value, &text)) return -EINVAL;
  // The text with its terminating NUL, as REG_SZ values are kept.
  const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  // For "on" the size is (2 + 1) * 2 = 6 bytes.
  const LONG written = RegSetValueExW(handleOf(key_), wideName.c_str(), 0, REG_SZ,
                                      reinterpret_cast<const BYTE*>(text.c_str()), bytes);
  return written == ERROR_SUCCESS ? 1 : NegatedErrorNumber(static_cast<unsigned long>(written));
}
