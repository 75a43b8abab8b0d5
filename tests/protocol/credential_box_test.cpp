#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "credential_box.h"
#include "temp_dir.h"

namespace {

class CredentialBoxTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string keyPath = dir.file("config/Orvalis/OrvaBSL/credentials.key");
  CredentialBox box{keyPath};
};

TEST_F(CredentialBoxTest, SealedValueRoundTripsAndHidesThePlainText) {
  const std::string secrets[] = {"internet-pass", "0123456789abcdef0123456789ABCDEF", "with \"quotes\" and spaces",
                                 std::string(35, 'x')};
  for (const std::string& secret : secrets) {
    std::string sealed, opened;
    ASSERT_EQ(box.Seal(secret, &sealed), 1);
    EXPECT_EQ(sealed.rfind(OwnSealMark(), 0), 0u);
    EXPECT_EQ(sealed.find(secret), std::string::npos);
    EXPECT_EQ(sealed.find_first_of("\"\r\n"), std::string::npos) << "must fit between quotes on one line";
    EXPECT_EQ(box.Open(sealed, &opened), 1);
    EXPECT_EQ(opened, secret);
  }
}

TEST_F(CredentialBoxTest, SealingTheSameValueTwiceGivesDifferentText) {
  std::string a, b;
  box.Seal("same", &a);
  box.Seal("same", &b);
  EXPECT_NE(a, b);
}

TEST_F(CredentialBoxTest, KeyFileIsPrivateAndMadeOnFirstSeal) {
  struct stat st {};
  EXPECT_NE(stat(keyPath.c_str(), &st), 0);
  std::string sealed;
  ASSERT_EQ(box.Seal("x", &sealed), 1);
  ASSERT_EQ(stat(keyPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  std::string folder = dir.file("config/Orvalis/OrvaBSL");
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Updates on several ports at once may all seal before any key exists: each
// gets the one key, never a key file still being written.
TEST_F(CredentialBoxTest, RunsSealingAtOnceShareOneWholeKey) {
  for (int round = 0; round < 20; ++round) {
    const std::string path = dir.file("round" + std::to_string(round) + "/credentials.key");
    constexpr int kRuns = 4;
    std::string sealed[kRuns];
    int32_t results[kRuns];
    std::vector<std::thread> runs;
    for (int i = 0; i < kRuns; ++i) {
      runs.emplace_back([&, i] { results[i] = CredentialBox(path).Seal("secret", &sealed[i]); });
    }
    for (std::thread& run : runs) run.join();
    for (int i = 0; i < kRuns; ++i) {
      ASSERT_EQ(results[i], 1) << "round " << round;
      std::string opened;
      EXPECT_EQ(CredentialBox(path).Open(sealed[i], &opened), 1) << "round " << round;
      EXPECT_EQ(opened, "secret");
    }
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Nothing but the key is left in its folder.
    const std::filesystem::directory_iterator folder(std::filesystem::path(path).parent_path());
    EXPECT_EQ(std::distance(folder, std::filesystem::directory_iterator()), 1);
  }
}

TEST_F(CredentialBoxTest, PlainAndEmptyValuesAreReadAsTheyStand) {
  std::string out;
  EXPECT_EQ(box.Open("plain-password", &out), 1);
  EXPECT_EQ(out, "plain-password");
  EXPECT_EQ(box.Open("", &out), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(box.Seal("", &out), 1);
  EXPECT_EQ(out, "");
  struct stat st {};
  EXPECT_NE(stat(keyPath.c_str(), &st), 0) << "no key is made for nothing";
}

TEST_F(CredentialBoxTest, ValuesThatDoNotOpenAreReportedNotReturned) {
  std::string sealed;
  ASSERT_EQ(box.Seal("secret", &sealed), 1);
  std::string tampered = sealed;
  tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';

  CredentialBox otherUser(dir.file("other/credentials.key"));
  std::string otherSealed;
  ASSERT_EQ(otherUser.Seal("theirs", &otherSealed), 1);

  const std::string ownMark(OwnSealMark());
  struct Case {
    std::string name;
    std::string stored;
  };
  std::vector<Case> cases = {
      {"edited ciphertext", tampered},
      {"sealed under another key", otherSealed},
      {"not Base64", ownMark + "!!!"},
      {"too short", ownMark + "AAAA"},
      {"mark only", ownMark},
  };
  // A value sealed by another system's sealing never opens here, whatever follows its mark.
  for (const SealMark& mark : kSealMarks) {
    if (mark.mark == ownMark) continue;
    cases.push_back({std::string("sealed elsewhere: ") + mark.mark, mark.mark + sealed.substr(ownMark.size())});
    cases.push_back({std::string("mark only: ") + mark.mark, mark.mark});
  }
  for (const Case& c : cases) {
    std::string out = "unchanged";
    EXPECT_EQ(box.Open(c.stored, &out), kCredentialUnreadable) << c.name;
    EXPECT_EQ(out, "") << c.name;
  }

  CredentialBox lostKey(dir.file("lost/credentials.key"));
  std::string out;
  EXPECT_EQ(lostKey.Open(sealed, &out), kCredentialUnreadable);
  struct stat st {};
  EXPECT_NE(stat(dir.file("lost/credentials.key").c_str(), &st), 0) << "opening never makes a new key";
}

TEST(CredentialKeyPath, FollowsXdgConfigHome) {
  const char* saved = getenv("XDG_CONFIG_HOME");
  std::string savedValue = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(DefaultCredentialKeyPath(), "/cfg/Orvalis/OrvaBSL/credentials.key");
  setenv("XDG_CONFIG_HOME", "relative", 1);
  EXPECT_NE(DefaultCredentialKeyPath().rfind("relative", 0), 0u);
  if (saved) setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
