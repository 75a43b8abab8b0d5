#include "credential_box.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return ".";
}

bool readExactly(int fd, unsigned char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool writeExactly(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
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
  int fd = ::open(keyPath_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    bool ok = readExactly(fd, key, kKeySize);
    ::close(fd);
    return ok ? 1 : kCredentialNoKey;
  }
  if (errno != ENOENT || !create) return kCredentialNoKey;

  std::error_code ec;
  std::filesystem::path folder = std::filesystem::path(keyPath_).parent_path();
  if (!folder.empty()) {
    std::filesystem::create_directories(folder, ec);
    if (ec) return kCredentialNoKey;
    ::chmod(folder.c_str(), 0700);
  }
  // The key is written whole under a name of its own and then linked into
  // place, so that runs at the same time never read a key half written;
  // when another run made the key first, that one is used.
  std::string temporary = keyPath_ + ".XXXXXX";
  fd = ::mkstemp(temporary.data());
  if (fd < 0) return kCredentialNoKey;
  randombytes_buf(key, kKeySize);
  bool ok = ::fchmod(fd, 0600) == 0 && writeExactly(fd, key, kKeySize);
  ok = (::close(fd) == 0) && ok;
  const bool linked = ok && ::link(temporary.c_str(), keyPath_.c_str()) == 0;
  const int linkError = errno;
  ::unlink(temporary.c_str());
  if (linked) return 1;
  sodium_memzero(key, kKeySize);
  return ok && linkError == EEXIST ? LoadKey(false, key) : kCredentialNoKey;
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
