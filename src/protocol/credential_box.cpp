#include "credential_box.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sodium.h>
#include <string_view>
#include <vector>

#include "files.h"
#include "folders.h"

namespace {

constexpr size_t kKeySize = crypto_secretbox_KEYBYTES;
constexpr size_t kNonceSize = crypto_secretbox_NONCEBYTES;
constexpr size_t kMacSize = crypto_secretbox_MACBYTES;
constexpr int kBase64Variant = sodium_base64_VARIANT_ORIGINAL;

bool sodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string homeFolder() {
  if (const char* home = getenv("HOME"); home && *home) return home;
  const std::string account = AccountHomeFolder();
  return account.empty() ? "." : account;
}

}  // namespace

std::string DefaultCredentialKeyPath() {
  const char* config = getenv("XDG_CONFIG_HOME");
  std::string base = (config && config[0] == '/') ? config : homeFolder() + "/.config";
  return base + "/Orvalis/OrvaBSL/credentials.key";
}

CredentialBox::CredentialBox(std::string keyPath) : keyPath_(std::move(keyPath)) {}

int32_t CredentialBox::LoadKey(bool create, unsigned char* key) {
  if (!sodiumReady()) return kCredentialNoKey;
  std::string stored;
  const int32_t read = ReadRegularFileHead(keyPath_, kKeySize, &stored);
  if (read == 0) {
    const bool whole = stored.size() == kKeySize;
    if (whole) std::copy(stored.begin(), stored.end(), key);
    sodium_memzero(stored.data(), stored.size());
    return whole ? 1 : kCredentialNoKey;
  }
  if (read != -ENOENT || !create) return kCredentialNoKey;

  const std::string folder = std::filesystem::path(keyPath_).parent_path().string();
  if (!folder.empty() && MakePrivateFolders(folder, true) != 0) return kCredentialNoKey;
  // The key is written whole and placed only where no key is, so that runs
  // at the same time never read a key half written; when another run made
  // the key first, that one is used.
  randombytes_buf(key, kKeySize);
  const int32_t placed = PlaceNewFile(keyPath_, std::string_view(reinterpret_cast<const char*>(key), kKeySize));
  if (placed == 0) return 1;
  sodium_memzero(key, kKeySize);
  return placed == -EEXIST ? LoadKey(false, key) : kCredentialNoKey;
}

int32_t CredentialBox::Seal(const std::string& plain, std::string* sealed) {
  sealed->clear();
  if (plain.empty()) return 1;
  unsigned char key[kKeySize];
  int32_t rc = LoadKey(true, key);
  if (rc != 1) return rc;

  std::vector<unsigned char> box(kNonceSize + kMacSize + plain.size());
  randombytes_buf(box.data(), kNonceSize);
  crypto_secretbox_easy(box.data() + kNonceSize, reinterpret_cast<const unsigned char*>(plain.data()),
                        plain.size(), box.data(), key);
  sodium_memzero(key, sizeof key);

  std::string text(sodium_base64_encoded_len(box.size(), kBase64Variant), '\0');
  sodium_bin2base64(text.data(), text.size(), box.data(), box.size(), kBase64Variant);
  text.resize(text.find('\0'));
  *sealed = kSealedPrefix + text;
  return 1;
}

int32_t CredentialBox::Open(const std::string& stored, std::string* plain) {
  plain->clear();
  const std::string prefix = kSealedPrefix;
  if (stored.compare(0, prefix.size(), prefix) != 0) {
    *plain = stored;
    return 1;
  }
  if (!sodiumReady()) return kCredentialNoKey;
  const std::string text = stored.substr(prefix.size());
  if (text.empty()) return kCredentialUnreadable;
  std::vector<unsigned char> box(text.size());
  size_t boxSize = 0;
  if (sodium_base642bin(box.data(), box.size(), text.data(), text.size(), nullptr, &boxSize, nullptr,
                        kBase64Variant) != 0 ||
      boxSize < kNonceSize + kMacSize) {
    return kCredentialUnreadable;
  }
  unsigned char key[kKeySize];
  int32_t rc = LoadKey(false, key);
  if (rc != 1) return kCredentialUnreadable;

  std::string opened(boxSize - kNonceSize - kMacSize, '\0');
  int failed = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(opened.data()), box.data() + kNonceSize,
                                          boxSize - kNonceSize, box.data(), key);
  sodium_memzero(key, sizeof key);
  if (failed != 0) return kCredentialUnreadable;
  *plain = std::move(opened);
  return 1;
}
