/*
 * Reads the FileVersion string from the version resource of the file ProgramFile names; a step
 * that fails gives kUnreadable and leaves `*version` untouched.
 */
#include "program_file_version.h"

#include <cwchar>
#include <vector>
#include <windows.h>

#include "folders.h"
#include "wide_text.h"

ProgramFileVersion ReadProgramFileVersion(std::string* version) {
  const std::wstring path = WideText(ProgramFile());
  if (path.empty()) return ProgramFileVersion::kUnreadable;
  DWORD unused = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &unused);
  if (size == 0) return ProgramFileVersion::kUnreadable;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return ProgramFileVersion::kUnreadable;
  void* value = nullptr;
  UINT length = 0;  // in characters, the ending null included
  if (!VerQueryValueW(block.data(), L"\\StringFileInfo\\040904E4\\FileVersion", &value, &length) || length == 0) {
    return ProgramFileVersion::kUnreadable;
  }
  // The text lies inside `block`, so it is copied out before the block goes; wcsnlen stops at the
  // null, or at the reported length if there is none.
  const auto* text = static_cast<const wchar_t*>(value);
  *version = Utf8Text(std::wstring(text, wcsnlen(text, length)));
  return ProgramFileVersion::kRead;
}
