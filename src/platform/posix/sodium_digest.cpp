/*
 * Hashes bytes with SHA-256 through libsodium into lowercase hex.
 */
#include "content_digest.h"

#include <cerrno>
#include <sodium.h>

int32_t Sha256Digest(std::string_view bytes, std::string* hex) {
  // Repeated calls are fine: 1 means already initialised, and only a negative result fails.
  if (sodium_init() < 0) return -ENOSYS;
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char text[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(text, sizeof text, digest, sizeof digest);
  hex->assign(text);
  return 0;
}
