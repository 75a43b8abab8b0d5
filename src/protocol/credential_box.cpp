/*
 * Turns a credential into marked, sealed text and back with the key file at the box's path. Seal
 * puts this system's mark before what SealForUser returns; Open uses the mark to tell plain text,
 * a value sealed on another system and one for OpenForUser apart. Both turn sealing results into
 * codes through failureOf, which also keeps key failures for KeyFailure.
 */
#include "credential_box.h"

#include "folders.h"
#include "orva_log.h"

namespace {

// A value shorter than a mark compares unequal, since substr stops at its end. No mark is the
// start of another, so the table's order does not matter.
const SealMark* markOf(std::string_view value) {
  for (const SealMark& mark : kSealMarks) {
    if (value.substr(0, std::string_view(mark.mark).size()) == mark.mark) return &mark;
  }
  return nullptr;
}

}  // namespace

// A kind without a row in kSealMarks gives an empty mark, and Open would then take Seal's output
// as plain text, so each kind OwnSealing can return needs a row.
std::string_view OwnSealMark() {
  for (const SealMark& mark : kSealMarks) {
    if (mark.kind == OwnSealing()) return mark.mark;
  }
  return std::string_view();
}

bool IsSealedValue(std::string_view value) { return markOf(value) != nullptr; }

// The reverse test of markOf: "orvas" passes, and so does an empty value, but a mark with sealed
// text after it does not.
bool IsSealMarkStart(std::string_view value) {
  for (const SealMark& mark : kSealMarks) {
    if (std::string_view(mark.mark).substr(0, value.size()) == value) return true;
  }
  return false;
}

std::string DefaultCredentialKeyPath() {
  const std::string folder = UserFolder(UserFolderKind::Configuration);
  return (folder.empty() ? ProgramFolder() : folder + "/") + "credentials.key";
}

std::string CredentialFailureText(int32_t code, const std::string& keyPath) {
  switch (code) {
    case kCredentialDamagedKey:
      return "The key file " + keyPath +
             " is damaged: it holds no whole key (a power cut may have cut it short). The APN password and auth "
             "key in settings files saved with it cannot be opened, and none can be saved. Put back a copy of the "
             "key file if you have one, else remove it: a new key is made at the next save.";
    case kCredentialNoKey:
      return "The key file " + keyPath + " cannot be made or read, so the APN password and auth key cannot be sealed.";
    case kCredentialUnreadable:
      return "A sealed APN password or auth key does not open with the key file " + keyPath +
             " (saved by another user, on another computer, or with a key since lost); it is not restored.";
    default: return std::string();
  }
}

CredentialBox::CredentialBox(std::string keyPath, OrvaLog* log) : keyPath_(std::move(keyPath)), log_(log) {}

// Done gives 1, so Open can pass its result straight through. DoesNotOpen returns before the log
// and leaves keyFailure_ alone; a later success does not reset keyFailure_ either.
int32_t CredentialBox::failureOf(SealingResult result) {
  switch (result) {
    case SealingResult::Done: return 1;
    case SealingResult::DoesNotOpen: return kCredentialUnreadable;
    case SealingResult::NoKey: keyFailure_ = kCredentialNoKey; break;
    case SealingResult::DamagedKey: keyFailure_ = kCredentialDamagedKey; break;
  }
  if (log_) log_->LogPrint(kLogFailure, kCredentialBoxLogTag, "%s", CredentialFailureText(keyFailure_, keyPath_).c_str());
  return keyFailure_;
}

int32_t CredentialBox::Seal(const std::string& plain, std::string* sealed) {
  sealed->clear();
  if (plain.empty()) return 1;
  std::string text;
  const SealingResult result = SealForUser(keyPath_, plain, &text);
  if (result != SealingResult::Done) return failureOf(result);
  *sealed = std::string(OwnSealMark()) + text;
  return 1;
}

// `plain` must not be the same string as `stored`, which the clear would empty before its mark is
// read.
int32_t CredentialBox::Open(const std::string& stored, std::string* plain) {
  plain->clear();
  const SealMark* mark = markOf(stored);
  if (!mark) {
    *plain = stored;
    return 1;
  }
  // Another system's value is refused before the key file is touched, so it is neither logged nor
  // counted as a key failure.
  if (mark->kind != OwnSealing()) return kCredentialUnreadable;
  const std::string_view text = std::string_view(stored).substr(std::string_view(mark->mark).size());
  return failureOf(OpenForUser(keyPath_, text, plain));
}
