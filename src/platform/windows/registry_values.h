// Values of an open registry key, shared by the Windows parts that read the
// registry (the settings key, the ports' hardware keys).
#pragma once

#include <string>
#include <windows.h>

// Reads the text value `name` (REG_SZ) of `key` whole, without a trailing
// NUL: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND when there is no such value,
// ERROR_INVALID_DATATYPE when the value is not text, or another system error.
LONG ReadRegistryText(HKEY key, const std::wstring& name, std::wstring* text);
