// The SHA-256 digest of bytes, by the system's own means (libsodium on
// POSIX systems, the system's cryptography on Windows): what a production
// record names a firmware image by.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The digest of `bytes` as 64 lowercase hexadecimal digits in `hex`: 0, or a
// negated system error number when the system cannot compute it.
int32_t Sha256Digest(std::string_view bytes, std::string* hex);
