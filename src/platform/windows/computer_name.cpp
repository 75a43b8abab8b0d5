/*
 * Asks Windows for the DNS host name and returns it as UTF-8, or empty text on failure.
 */
#include "computer_name.h"

#include <windows.h>

#include "wide_text.h"

std::string ComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 256] = {};
  DWORD length = static_cast<DWORD>(sizeof name / sizeof name[0]);
  if (!GetComputerNameExW(ComputerNameDnsHostname, name, &length)) return std::string();
  return Utf8Text(std::wstring(name, length));
}
