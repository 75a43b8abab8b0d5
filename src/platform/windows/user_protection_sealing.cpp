/*
 * Seals text under the Windows user's own credentials through the data protection API and keeps
 * the result as one line of base64. SealForUser protects and then encodes; OpenForUser decodes and
 * then unprotects, so it takes what the other made. Both clear their output first, leaving it
 * empty on failure, and ignore the path argument.
 */
#include <vector>
#include <windows.h>
#include <dpapi.h>
#include <wincrypt.h>

#include "user_sealing.h"

namespace {

// Frees what CryptProtectData and CryptUnprotectData hand back, wiping it first.
class SystemBlob {
 public:
  SystemBlob() = default;
  ~SystemBlob() {
    if (blob.pbData) {
      SecureZeroMemory(blob.pbData, blob.cbData);
      LocalFree(blob.pbData);
    }
  }
  SystemBlob(const SystemBlob&) = delete;
  SystemBlob& operator=(const SystemBlob&) = delete;
  DATA_BLOB blob{};
};

// Only a view: the bytes must outlive the blob. The cast is there because DATA_BLOB has no const
// form; the input is only read.
DATA_BLOB blobOf(std::string_view bytes) {
  return DATA_BLOB{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

std::string base64Of(const DATA_BLOB& blob) {
  constexpr DWORD kForm = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  DWORD length = 0;
  if (!CryptBinaryToStringA(blob.pbData, blob.cbData, kForm, nullptr, &length)) return std::string();
  // The first length counts the ending NUL; the second call sets it to the characters written
  // without it, hence the resize below.
  std::string text(length, '\0');
  if (!CryptBinaryToStringA(blob.pbData, blob.cbData, kForm, text.data(), &length)) return std::string();
  text.resize(length);
  return text;
}

bool bytesOfBase64(std::string_view text, std::vector<BYTE>* bytes) {
  DWORD length = 0;
  const DWORD textLength = static_cast<DWORD>(text.size());
  if (!CryptStringToBinaryA(text.data(), textLength, CRYPT_STRING_BASE64, nullptr, &length, nullptr, nullptr)) {
    return false;
  }
  bytes->resize(length);
  if (!CryptStringToBinaryA(text.data(), textLength, CRYPT_STRING_BASE64, bytes->data(), &length, nullptr, nullptr)) {
    return false;
  }
  bytes->resize(length);
  return true;
}

}  // namespace

// Windows protects the user's data itself: no key file is made or read.
SealingKind OwnSealing() { return SealingKind::UserProtection; }

SealingResult SealForUser(const std::string&, std::string_view plain, std::string* text) {
  text->clear();
  DATA_BLOB input = blobOf(plain);
  SystemBlob sealed;
  // With UI forbidden, a case that would need a prompt fails instead of showing one.
  if (!CryptProtectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed.blob)) {
    return SealingResult::NoKey;
  }
  *text = base64Of(sealed.blob);
  return text->empty() ? SealingResult::NoKey : SealingResult::Done;
}

SealingResult OpenForUser(const std::string&, std::string_view text, std::string* plain) {
  plain->clear();
  std::vector<BYTE> bytes;
  // Empty text is turned away before decoding, because a length of 0 makes CryptStringToBinaryA
  // look for a NUL, which a string_view need not have.
  if (text.empty() || !bytesOfBase64(text, &bytes) || bytes.empty()) return SealingResult::DoesNotOpen;
  DATA_BLOB input{static_cast<DWORD>(bytes.size()), bytes.data()};
  SystemBlob opened;
  if (!CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &opened.blob)) {
    return SealingResult::DoesNotOpen;
  }
  plain->assign(reinterpret_cast<const char*>(opened.blob.pbData), opened.blob.cbData);
  return SealingResult::Done;
}
