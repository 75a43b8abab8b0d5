#include "credential_box.h"

#include "folders.h"

namespace {

const SealMark* markOf(std::string_view value) {
  for (const SealMark& mark : kSealMarks) {
    if (value.substr(0, std::string_view(mark.mark).size()) == mark.mark) return &mark;
  }
  return nullptr;
}

}  // namespace

std::string_view OwnSealMark() {
  for (const SealMark& mark : kSealMarks) {
    if (mark.kind == OwnSealing()) return mark.mark;
  }
  return std::string_view();
}

bool IsSealedValue(std::string_view value) { return markOf(value) != nullptr; }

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

CredentialBox::CredentialBox(std::string keyPath) : keyPath_(std::move(keyPath)) {}

int32_t CredentialBox::Seal(const std::string& plain, std::string* sealed) {
  sealed->clear();
  if (plain.empty()) return 1;
  std::string text;
  if (SealForUser(keyPath_, plain, &text) != SealingResult::Done) return kCredentialNoKey;
  *sealed = std::string(OwnSealMark()) + text;
  return 1;
}

int32_t CredentialBox::Open(const std::string& stored, std::string* plain) {
  plain->clear();
  const SealMark* mark = markOf(stored);
  if (!mark) {
    *plain = stored;
    return 1;
  }
  if (mark->kind != OwnSealing()) return kCredentialUnreadable;
  const std::string_view text = std::string_view(stored).substr(std::string_view(mark->mark).size());
  switch (OpenForUser(keyPath_, text, plain)) {
    case SealingResult::Done: return 1;
    case SealingResult::NoKey: return kCredentialNoKey;
    case SealingResult::DoesNotOpen: break;
  }
  return kCredentialUnreadable;
}
