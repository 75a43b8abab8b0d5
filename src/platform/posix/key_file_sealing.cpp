#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sodium.h>
#include <vector>

#include "files.h"
#include "folders.h"
#include "user_sealing.h"

namespace {

constexpr size_t kKeySize = crypto_secretbox_KEYBYTES;
constexpr size_t kNonceSize = crypto_secretbox_NONCEBYTES;
constexpr size_t kMacSize = crypto_secretbox_MACBYTES;
constexpr int kBase64Variant = sodium_base64_VARIANT_ORIGINAL;

bool sodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Loads the key, making it first with `create` when no key file is there.
// A key file of any other length than a key's is damaged and left alone.
SealingResult loadKey(const std::string& keyFile, bool create, unsigned char* key) {
  std::string stored;
  // One byte more than a key, to tell a longer file from a key.
  const int32_t read = ReadRegularFileHead(keyFile, kKeySize + 1, &stored);
  if (read == 0) {
    const bool whole = stored.size() == kKeySize;
    if (whole) std::copy(stored.begin(), stored.end(), key);
    sodium_memzero(stored.data(), stored.size());
    return whole ? SealingResult::Done : SealingResult::DamagedKey;
  }
  if (read != -ENOENT || !create) return SealingResult::NoKey;

  const std::string folder = std::filesystem::path(keyFile).parent_path().string();
  if (!folder.empty() && MakePrivateFolders(folder, true) != 0) return SealingResult::NoKey;
  // The key is written whole and placed only where no key is, so that runs
  // at the same time never read a key half written; when another run made
  // the key first, that one is used. A key whose name may not survive a
  // power cut (its folder not synced) seals nothing.
  randombytes_buf(key, kKeySize);
  const int32_t placed = PlaceNewFile(keyFile, std::string_view(reinterpret_cast<const char*>(key), kKeySize));
  if (placed == 0) return SealingResult::Done;
  sodium_memzero(key, kKeySize);
  return placed == -EEXIST ? loadKey(keyFile, false, key) : SealingResult::NoKey;
}

}  // namespace

SealingKind OwnSealing() { return SealingKind::KeyFile; }

SealingResult SealForUser(const std::string& keyFile, std::string_view plain, std::string* text) {
  text->clear();
  if (!sodiumReady()) return SealingResult::NoKey;
  unsigned char key[kKeySize];
  const SealingResult loaded = loadKey(keyFile, true, key);
  if (loaded != SealingResult::Done) return loaded;

  // A random nonce, then the authenticated ciphertext.
  std::vector<unsigned char> box(kNonceSize + kMacSize + plain.size());
  randombytes_buf(box.data(), kNonceSize);
  crypto_secretbox_easy(box.data() + kNonceSize, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                        box.data(), key);
  sodium_memzero(key, sizeof key);

  std::string encoded(sodium_base64_encoded_len(box.size(), kBase64Variant), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), box.data(), box.size(), kBase64Variant);
  encoded.resize(encoded.find('\0'));
  *text = std::move(encoded);
  return SealingResult::Done;
}

SealingResult OpenForUser(const std::string& keyFile, std::string_view text, std::string* plain) {
  plain->clear();
  if (!sodiumReady()) return SealingResult::NoKey;
  if (text.empty()) return SealingResult::DoesNotOpen;
  std::vector<unsigned char> box(text.size());
  size_t boxSize = 0;
  if (sodium_base642bin(box.data(), box.size(), text.data(), text.size(), nullptr, &boxSize, nullptr,
                        kBase64Variant) != 0 ||
      boxSize < kNonceSize + kMacSize) {
    return SealingResult::DoesNotOpen;
  }
  unsigned char key[kKeySize];
  const SealingResult loaded = loadKey(keyFile, false, key);
  if (loaded == SealingResult::DamagedKey) return loaded;
  if (loaded != SealingResult::Done) return SealingResult::DoesNotOpen;

  std::string opened(boxSize - kNonceSize - kMacSize, '\0');
  const int failed = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(opened.data()),
                                                box.data() + kNonceSize, boxSize - kNonceSize, box.data(), key);
  sodium_memzero(key, sizeof key);
  if (failed != 0) return SealingResult::DoesNotOpen;
  *plain = std::move(opened);
  return SealingResult::Done;
}
