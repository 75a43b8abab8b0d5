#include "registry_values.h"

LONG ReadRegistryText(HKEY key, const std::wstring& name, std::wstring* text) {
  text->clear();
  DWORD type = 0;
  DWORD bytes = 0;
  LONG status = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &bytes);
  // The value may grow between the size and the read: ask again.
  for (int attempt = 0; status == ERROR_SUCCESS && attempt < 3; ++attempt) {
    if (type != REG_SZ) return ERROR_INVALID_DATATYPE;
    // One more character than asked for, so a value stored without its NUL
    // still reads whole.
    std::wstring buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    status = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got);
    if (status == ERROR_MORE_DATA) {
      bytes = got;
      status = ERROR_SUCCESS;
      continue;
    }
    if (status != ERROR_SUCCESS) return status;
    if (type != REG_SZ) return ERROR_INVALID_DATATYPE;
    buffer.resize(got / sizeof(wchar_t));
    // Text ends at its first NUL.
    const size_t end = buffer.find(L'\0');
    if (end != std::wstring::npos) buffer.resize(end);
    *text = std::move(buffer);
    return ERROR_SUCCESS;
  }
  return status == ERROR_SUCCESS ? ERROR_MORE_DATA : status;
}
