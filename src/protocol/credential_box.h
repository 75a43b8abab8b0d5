// Protection of the credentials kept in the settings backup file (APN
// password, auth key): sealed for the current user (see user_sealing.h),
// marked in the file by the kind of sealing that made them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "user_sealing.h"

class OrvaLog;

// Result codes of the credential box.
enum : int32_t {
  kCredentialUnreadable = -30,  // a sealed value that does not open (other user's file, lost key, edited text,
                                // sealed on another system)
  kCredentialNoKey = -60,       // the key could not be made, stored or loaded
  kCredentialDamagedKey = -61,  // the key file is there but holds no whole key: nothing is sealed or opened
                                // with it, and it is never replaced (see SealForUser)
};

// Module tag of the credential box's log lines.
inline constexpr const char* kCredentialBoxLogTag = "CredentialBox";

// What a failure of the box means to the user, naming the key file (never a
// value): for kCredentialDamagedKey "The key file <path> is damaged: ...",
// with what to do; for kCredentialNoKey and kCredentialUnreadable the
// matching text; "" for any other code.
std::string CredentialFailureText(int32_t code, const std::string& keyPath);

// The mark before each kind of sealed value in the file; a value without one
// is plain text. Every system knows every mark, so a value sealed elsewhere
// is reported unreadable rather than taken as the credential.
struct SealMark {
  SealingKind kind;
  const char* mark;
};
inline constexpr SealMark kSealMarks[] = {
    {SealingKind::KeyFile, "orvaseal1:"},
    {SealingKind::UserProtection, "orvaprotect1:"},
};

// The mark this system's sealing puts before a value.
std::string_view OwnSealMark();

// Whether `value` starts with a seal mark (of any system).
bool IsSealedValue(std::string_view value);

// Whether `value` is the start of a seal mark: what is left of a sealed
// value cut inside its mark.
bool IsSealMarkStart(std::string_view value);

// The key file: "credentials.key" in the updater's configuration folder.
std::string DefaultCredentialKeyPath();

class CredentialBox {
 public:
  // `log` (may be null) hears the key file's failures at level 1.
  explicit CredentialBox(std::string keyPath = DefaultCredentialKeyPath(), OrvaLog* log = nullptr);

  // Seals `plain` into printable text: this system's mark, then the sealed
  // value. An empty value stays empty: there is nothing to hide. Returns 1,
  // kCredentialNoKey or kCredentialDamagedKey (logged, nothing sealed).
  int32_t Seal(const std::string& plain, std::string* sealed);

  // Opens a sealed value; a value without a mark is taken as plain text.
  // Returns 1, kCredentialUnreadable (the value is left empty, never
  // garbage), kCredentialNoKey or kCredentialDamagedKey (logged).
  int32_t Open(const std::string& stored, std::string* plain);

  // kCredentialDamagedKey or kCredentialNoKey when a Seal or Open of this
  // box found the key file unusable (the last such failure), else 0. A
  // settings file's reader skips a credential that does not open and reads
  // on, so the restore asks here to tell the user why.
  int32_t KeyFailure() const { return keyFailure_; }

  const std::string& keyPath() const { return keyPath_; }

 private:
  // The box's code for a sealing result other than Done; a key failure is
  // logged and kept for KeyFailure.
  int32_t failureOf(SealingResult result);

  std::string keyPath_;
  OrvaLog* log_;
  int32_t keyFailure_ = 0;
};
