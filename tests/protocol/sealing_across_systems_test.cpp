// Credentials in a settings file that travelled between systems: each build
// seals with its own system's sealing and reads only that; a value another
// system sealed is reported unreadable, never taken as the credential.
#include <gtest/gtest.h>

#include <string>

#include "credential_box.h"
#include "temp_dir.h"

namespace {

// "apn-secret" as each system's sealing wrote it into a settings file: the
// key-file sealing of the Linux build, the user's data protection of the
// Windows build.
struct SealedElsewhere {
  SealingKind kind;
  const char* value;
};
const SealedElsewhere kSealedValues[] = {
    {SealingKind::KeyFile, "orvaseal1:hoQq+uY4PA42K7ojKrti2Hl/pveA9orDXUwzLXGCxU/VvwHEhhCSBEMhsf1wigf1JKk="},
    {SealingKind::UserProtection,
     "orvaprotect1:AQAAAFdpbmUgQ3J5cHQzMiBvawABAAAAV2luZSBDcnlwdDMyIG9rAAAAAAACAAAAAAADZgAAqAAAABAAAABXaW5lIENyeXB0MzI"
     "gb2sAAAAAAASAAACgAAAAEAAAAO/AR9NQuUWNth9sztPAt18QAAAAXAUxtqEMXoPWASDcsmd/zhQAAAB0r8A0V6idhZccnF4LIriQlfZb9g=="},
};

class SealingAcrossSystemsTest : public ::testing::Test {
 protected:
  TempDir dir;
  CredentialBox box{dir.file("config/credentials.key")};
};

TEST_F(SealingAcrossSystemsTest, OwnSealingRoundTripsUnderItsOwnMark) {
  std::string sealed, opened;
  ASSERT_EQ(box.Seal("apn-secret", &sealed), 1);
  for (const SealMark& mark : kSealMarks) {
    EXPECT_EQ(sealed.rfind(mark.mark, 0) == 0, mark.kind == OwnSealing()) << mark.mark;
  }
  EXPECT_EQ(sealed.find("apn-secret"), std::string::npos);
  ASSERT_EQ(box.Open(sealed, &opened), 1);
  EXPECT_EQ(opened, "apn-secret");

  // One character changed near the end of the sealed part (the sealed text
  // and its check, not a header a sealing may ignore): it no longer opens.
  std::string edited = sealed;
  char& changed = edited[edited.size() - 8];
  changed = changed == 'A' ? 'B' : 'A';
  opened = "left over";
  EXPECT_EQ(box.Open(edited, &opened), kCredentialUnreadable);
  EXPECT_TRUE(opened.empty());
}

TEST_F(SealingAcrossSystemsTest, ValueSealedByTheOtherSystemIsUnreadable) {
  for (const SealedElsewhere& value : kSealedValues) {
    if (value.kind == OwnSealing()) continue;
    SCOPED_TRACE(value.value);
    std::string opened = "left over";
    EXPECT_EQ(box.Open(value.value, &opened), kCredentialUnreadable);
    EXPECT_TRUE(opened.empty());
  }
}

}  // namespace
