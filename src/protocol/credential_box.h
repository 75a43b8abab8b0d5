// Protection of the credentials kept in the settings backup file (APN
// password, auth key): sealed with a secret key that belongs to the current
// user and never leaves the user's config folder.
#pragma once

#include <cstdint>
#include <string>

// Result codes of the credential box.
enum : int32_t {
  kCredentialUnreadable = -30,  // a sealed value that does not open (other user's file, lost key, edited text)
  kCredentialNoKey = -60,       // the key could not be made, stored or loaded
};

// Marks a sealed value in the file; a value without it is plain text.
inline constexpr const char* kSealedPrefix = "orvaseal1:";

// The key file: $XDG_CONFIG_HOME (or ~/.config) + "/Orvalis/OrvaBSL/credentials.key".
std::string DefaultCredentialKeyPath();

class CredentialBox {
 public:
  explicit CredentialBox(std::string keyPath = DefaultCredentialKeyPath());

  // Seals `plain` into printable text: the prefix, then Base64 of a random
  // nonce and the authenticated ciphertext. The key file (mode 0600, folder
  // 0700) is created on first use. An empty value stays empty: there is
  // nothing to hide. Returns 1 or kCredentialNoKey.
  int32_t Seal(const std::string& plain, std::string* sealed);

  // Opens a sealed value; a value without the prefix is taken as plain text.
  // Returns 1, kCredentialUnreadable (the value is left empty, never garbage)
  // or kCredentialNoKey.
  int32_t Open(const std::string& stored, std::string* plain);

  const std::string& keyPath() const { return keyPath_; }

 private:
  int32_t LoadKey(bool create, unsigned char* key);
  std::string keyPath_;
};
