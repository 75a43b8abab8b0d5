/*
 * Computes SHA-256 through Windows CNG and writes it as 64 lower-case hexadecimal digits; hex is
 * touched only after the whole digest succeeded, so a failure leaves it as it was.
 */
#include "content_digest.h"

#include <algorithm>
#include <cerrno>
#include <windows.h>
#include <bcrypt.h>

namespace {

constexpr size_t kDigestBytes = 32;

// Closes the algorithm and the hash object when they go out of scope.
struct HashHandles {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  // The hash goes before the provider it was made from; the null tests cover an open that failed
  // halfway.
  ~HashHandles() {
    if (hash) BCryptDestroyHash(hash);
    if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

}  // namespace

int32_t Sha256Digest(std::string_view bytes, std::string* hex) {
  HashHandles handles;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&handles.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
      !BCRYPT_SUCCESS(BCryptCreateHash(handles.algorithm, &handles.hash, nullptr, 0, nullptr, 0, 0))) {
    return -ENOSYS;
  }
  // Fed in pieces a ULONG can count.
  while (!bytes.empty()) {
    // 2.5 GiB goes in as pieces of 1, 1 and 0.5 GiB; empty input skips the loop and still gets a
    // digest.
    const ULONG piece = static_cast<ULONG>(std::min<size_t>(bytes.size(), 1u << 30));
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
    if (!BCRYPT_SUCCESS(BCryptHashData(handles.hash, data, piece, 0))) return -EIO;
    bytes.remove_prefix(piece);
  }
  unsigned char digest[kDigestBytes];
  if (!BCRYPT_SUCCESS(BCryptFinishHash(handles.hash, digest, sizeof digest, 0))) return -EIO;
  static const char kDigits[] = "0123456789abcdef";
  hex->clear();
  for (const unsigned char byte : digest) {
    // High half first: 0xa7 becomes "a7".
    hex->push_back(kDigits[byte >> 4]);
    hex->push_back(kDigits[byte & 15]);
  }
  return 0;
}
