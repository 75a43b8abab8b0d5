// The settings store in the user's registry (under wine, in the build's own
// prefix): values written and read back, the kinds the registry holds them
// in as other programs see them, and nothing read where nothing is kept.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

#include "registry_settings_store.h"

namespace {

// The keys as another program (regedit, QSettings) finds them.
const wchar_t* const kUpdaterKey = L"Software\\Orvalis Devices, Inc\\OrvaBSL";
const wchar_t* const kFeedbackKey = L"Software\\Orvalis Devices, Inc\\FeedbackForm";
// A key of this suite's own, for values of kinds the store never writes.
const char* const kOddKindsApplication = "OrvaBSL registry store test";
const wchar_t* const kOddKindsKey = L"Software\\Orvalis Devices, Inc\\OrvaBSL registry store test";

struct RawValue {
  LONG status = ERROR_FILE_NOT_FOUND;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

RawValue readRaw(const wchar_t* key, const wchar_t* name) {
  RawValue raw;
  DWORD size = 0;
  raw.status = RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY | RRF_NOEXPAND, &raw.type, nullptr, &size);
  if (raw.status != ERROR_SUCCESS) return raw;
  raw.data.resize(size);
  raw.status = RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY | RRF_NOEXPAND, &raw.type, raw.data.data(), &size);
  raw.data.resize(size);
  return raw;
}

DWORD dwordOf(const RawValue& raw) {
  DWORD value = 0;
  if (raw.data.size() == sizeof value) memcpy(&value, raw.data.data(), sizeof value);
  return value;
}

// REG_SZ data as text, without its terminating NUL.
std::wstring textOf(const RawValue& raw) {
  std::wstring text(reinterpret_cast<const wchar_t*>(raw.data.data()), raw.data.size() / sizeof(wchar_t));
  if (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

void writeRaw(const wchar_t* key, const wchar_t* name, DWORD type, const void* data, DWORD size) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, name, type, data, size), ERROR_SUCCESS);
}

void removeValue(const wchar_t* key, const wchar_t* name) { RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name); }

bool keyExists(const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

TEST(RegistrySettingsStore, KeepsTheUpdatersSettingsInItsKeyAsDwordsAndText) {
  for (const wchar_t* name : {L"FindAllComms", L"VerboseLog", L"CommPort"}) removeValue(kUpdaterKey, name);
  {
    const RegistrySettingsStore fresh;
    EXPECT_TRUE(keyExists(kUpdaterKey));
    EXPECT_EQ(fresh.ReadBool("FindAllComms"), std::nullopt);
    EXPECT_EQ(fresh.ReadBool("VerboseLog"), std::nullopt);
    EXPECT_EQ(fresh.ReadString("CommPort"), std::nullopt);
  }
  {
    RegistrySettingsStore store;
    store.WriteBool("FindAllComms", true);
    store.WriteBool("VerboseLog", true);
    store.WriteString("CommPort", "COM7");
  }

  const RegistrySettingsStore reread;
  EXPECT_EQ(reread.ReadBool("FindAllComms"), true);
  EXPECT_EQ(reread.ReadBool("VerboseLog"), true);
  EXPECT_EQ(reread.ReadString("CommPort"), "COM7");

  const RawValue findAll = readRaw(kUpdaterKey, L"FindAllComms");
  ASSERT_EQ(findAll.status, ERROR_SUCCESS);
  EXPECT_EQ(findAll.type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(dwordOf(findAll), 1u);
  const RawValue port = readRaw(kUpdaterKey, L"CommPort");
  ASSERT_EQ(port.status, ERROR_SUCCESS);
  EXPECT_EQ(port.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(textOf(port), L"COM7");

  // False is 0, and an empty port name is kept as an empty text, not as absence.
  RegistrySettingsStore store;
  store.WriteBool("FindAllComms", false);
  store.WriteString("CommPort", "");
  EXPECT_EQ(dwordOf(readRaw(kUpdaterKey, L"FindAllComms")), 0u);
  EXPECT_EQ(store.ReadBool("FindAllComms"), false);
  EXPECT_EQ(store.ReadString("CommPort"), "");
}

TEST(RegistrySettingsStore, KeepsTheFeedbackFormsContactsInItsOwnKeyAsUtf16) {
  const char* const names[] = {"Name", "Company", "Phone", "Email", "EmailTo"};
  for (const char* name : names) removeValue(kFeedbackKey, std::wstring(name, name + strlen(name)).c_str());
  RegistrySettingsStore store(kFeedbackSettingsApplication);
  for (const char* name : names) EXPECT_EQ(store.ReadString(name), std::nullopt) << name;

  const std::string name = "Zo\xC3\xAB \xC3\x96l\xC3\xA7\xC3\xBCm \xE6\x95\xB0\xE6\x8D\xAE";  // Zoë Ölçüm 数据
  store.WriteString("Name", name);
  store.WriteString("Email", "zoe@example.com");
  EXPECT_EQ(RegistrySettingsStore(kFeedbackSettingsApplication).ReadString("Name"), name);
  EXPECT_EQ(RegistrySettingsStore(kFeedbackSettingsApplication).ReadString("Email"), "zoe@example.com");
  EXPECT_EQ(store.ReadString("Company"), std::nullopt);

  const RawValue raw = readRaw(kFeedbackKey, L"Name");
  ASSERT_EQ(raw.status, ERROR_SUCCESS);
  EXPECT_EQ(raw.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(textOf(raw), L"Zo\u00EB \u00D6l\u00E7\u00FCm \u6570\u636E");
  // The updater's own key holds none of the form's values.
  EXPECT_EQ(readRaw(kUpdaterKey, L"Name").status, ERROR_FILE_NOT_FOUND);
}

TEST(RegistrySettingsStore, ValuesOfAnotherKindReadAsAbsent) {
  RegDeleteTreeW(HKEY_CURRENT_USER, kOddKindsKey);
  const RegistrySettingsStore store(kOddKindsApplication);

  const wchar_t one[] = L"1";
  writeRaw(kOddKindsKey, L"TextFlag", REG_SZ, one, sizeof one);
  const DWORD seven = 7;
  writeRaw(kOddKindsKey, L"NumberText", REG_DWORD, &seven, sizeof seven);
  const unsigned long long wide = 1;
  writeRaw(kOddKindsKey, L"WideFlag", REG_QWORD, &wide, sizeof wide);
  writeRaw(kOddKindsKey, L"OtherFlag", REG_DWORD, &seven, sizeof seven);
  // Text some program stored without its terminating NUL.
  const wchar_t unterminated[] = {L'C', L'O', L'M', L'9'};
  writeRaw(kOddKindsKey, L"Unterminated", REG_SZ, unterminated, sizeof unterminated);

  EXPECT_EQ(store.ReadBool("TextFlag"), std::nullopt);
  EXPECT_EQ(store.ReadString("NumberText"), std::nullopt);
  EXPECT_EQ(store.ReadBool("WideFlag"), std::nullopt);
  // Any number but 0 is true.
  EXPECT_EQ(store.ReadBool("OtherFlag"), true);
  EXPECT_EQ(store.ReadString("Unterminated"), "COM9");
  RegDeleteTreeW(HKEY_CURRENT_USER, kOddKindsKey);
}

}  // namespace
