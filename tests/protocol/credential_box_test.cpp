/*
 * Exercises the sealing of secrets under a key kept in a file of its own. Seal turns plain text
 * into marked text on one line and makes the key file if there is none; Open reverses it, passes
 * unmarked text through and makes no key. The tests use real files in a temporary folder, so
 * modes, sizes and leftovers are checked on disk. A box finds its key by path, so a value sealed
 * by one box opens in another with the same path.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "credential_box.h"
#include "log_fixture.h"
#include "temp_dir.h"

namespace {

// The order of the members matters: keyPath is built from dir and box from keyPath, and members
// are initialised in the order they are declared. Each test gets a new fixture and so starts
// without a key file.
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
    // A search from the end that starts at position 0 can match only there, so this asks whether
    // the text begins with the mark.
    EXPECT_EQ(sealed.rfind(OwnSealMark(), 0), 0u);
    EXPECT_EQ(sealed.find(secret), std::string::npos);
    EXPECT_EQ(sealed.find_first_of("\"\r\n"), std::string::npos) << "must fit between quotes on one line";
    EXPECT_EQ(box.Open(sealed, &opened), 1);
    EXPECT_EQ(opened, secret);
  }
}

// Equal results would let anyone who sees the stored text tell that two values are the same.
TEST_F(CredentialBoxTest, SealingTheSameValueTwiceGivesDifferentText) {
  std::string a, b;
  box.Seal("same", &a);
  box.Seal("same", &b);
  EXPECT_NE(a, b);
}

TEST_F(CredentialBoxTest, KeyFileIsPrivateAndMadeOnFirstSeal) {
  struct stat st {};
  // Building the box makes no file; the key appears with the first seal that needs it.
  EXPECT_NE(stat(keyPath.c_str(), &st), 0);
  std::string sealed;
  ASSERT_EQ(box.Seal("x", &sealed), 1);
  ASSERT_EQ(stat(keyPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The file is the bare key of 32 bytes, without a header or line end. The damaged-key test below
  // builds its wrong lengths from this.
  EXPECT_EQ(st.st_size, 32);
  std::string folder = dir.file("config/Orvalis/OrvaBSL");
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Updates on several ports at once may all seal before any key exists: each
// gets the one key, never a key file still being written.
TEST_F(CredentialBoxTest, RunsSealingAtOnceShareOneWholeKey) {
  // A race shows only now and then, so it is run 20 times, each in a folder of its own that has no
  // key yet.
  for (int round = 0; round < 20; ++round) {
    const std::string path = dir.file("round" + std::to_string(round) + "/credentials.key");
    constexpr int kRuns = 4;
    std::string sealed[kRuns];
    int32_t results[kRuns];
    std::vector<std::thread> runs;
    for (int i = 0; i < kRuns; ++i) {
      // Each thread has its own box and writes only its own slots, so the runs share nothing but
      // the path. The index is captured by value because the loop goes on changing it.
      runs.emplace_back([&, i] { results[i] = CredentialBox(path).Seal("secret", &sealed[i]); });
    }
    for (std::thread& run : runs) run.join();
    for (int i = 0; i < kRuns; ++i) {
      ASSERT_EQ(results[i], 1) << "round " << round;
      std::string opened;
      // A new box takes the key from the disk, so a run that sealed under a key other than the one
      // that stayed fails here.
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

// Text without a mark counts as plain, so a value stored unsealed can still be read. An empty
// value seals to itself and needs no key.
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
  // Swaps one character for a different one: 'A' becomes 'B' and anything else becomes 'A'. The
  // third from the end is clear of Base64 padding, which takes up at most the last two places.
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
    // Under the box's own mark, the first case added below would be the valid sealed value again,
    // and it would open.
    if (mark.mark == ownMark) continue;
    cases.push_back({std::string("sealed elsewhere: ") + mark.mark, mark.mark + sealed.substr(ownMark.size())});
    cases.push_back({std::string("mark only: ") + mark.mark, mark.mark});
  }
  for (const Case& c : cases) {
    // Filled beforehand to show that a failed Open empties the output, so a caller cannot take an
    // old value for the secret.
    std::string out = "unchanged";
    EXPECT_EQ(box.Open(c.stored, &out), kCredentialUnreadable) << c.name;
    EXPECT_EQ(out, "") << c.name;
  }

  // The value is sound but there is no key file at its path: this counts as unreadable too, not as
  // a damaged key.
  CredentialBox lostKey(dir.file("lost/credentials.key"));
  std::string out;
  EXPECT_EQ(lostKey.Open(sealed, &out), kCredentialUnreadable);
  struct stat st {};
  EXPECT_NE(stat(dir.file("lost/credentials.key").c_str(), &st), 0) << "opening never makes a new key";
}

// A key file left empty or cut short by a power cut (or grown by an edit) is
// damaged: every seal and open says so, naming the file, and the file is
// never replaced, so a good copy put back opens every earlier value again.
TEST_F(CredentialBoxTest, ADamagedKeyFileIsReportedAndNeverReplaced) {
  std::string sealed;
  ASSERT_EQ(box.Seal("internet-pass", &sealed), 1);
  const std::string goodKey = ReadWholeFile(keyPath);
  ASSERT_EQ(goodKey.size(), 32u);

  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"empty", ""},
      {"cut short", goodKey.substr(0, 16)},
      {"one byte short", goodKey.substr(0, 31)},
      {"one byte long", goodKey + "x"},
  };
  for (const auto& c : cases) {
    std::ofstream(keyPath, std::ios::binary | std::ios::trunc) << c.content;
    LogFixture logs(kLogFailure);
    CredentialBox damaged(keyPath, &logs.log);
    // A new box has not looked at the key yet, so the damage shows in KeyFailure only after the
    // calls below have needed the key.
    EXPECT_EQ(damaged.KeyFailure(), 0) << c.name;

    std::string out = "unchanged";
    EXPECT_EQ(damaged.Open(sealed, &out), kCredentialDamagedKey) << c.name;
    EXPECT_EQ(out, "") << c.name;
    EXPECT_EQ(damaged.Seal("new-pass", &out), kCredentialDamagedKey) << c.name;
    EXPECT_EQ(out, "") << c.name;
    EXPECT_EQ(damaged.KeyFailure(), kCredentialDamagedKey) << c.name;
    EXPECT_EQ(ReadWholeFile(keyPath), c.content) << c.name << ": the damaged key file is left as it is";

    EXPECT_TRUE(logs.logged("CredentialBox: The key file " + keyPath + " is damaged: ")) << c.name;
    // Neither the value sealed earlier nor the one refused now may reach the log.
    EXPECT_FALSE(logs.logged("internet-pass") || logs.logged("new-pass")) << c.name;
    // Plain values and empty ones need no key.
    EXPECT_EQ(damaged.Open("plain", &out), 1) << c.name;
    EXPECT_EQ(damaged.Seal("", &out), 1) << c.name;
  }

  // The good copy put back: the value sealed before opens again.
  std::ofstream(keyPath, std::ios::binary | std::ios::trunc) << goodKey;
  std::string opened;
  EXPECT_EQ(box.Open(sealed, &opened), 1);
  EXPECT_EQ(opened, "internet-pass");

  // The damaged file removed: a new key is made at the next seal.
  std::filesystem::remove(keyPath);
  std::string resealed;
  EXPECT_EQ(box.Seal("internet-pass", &resealed), 1);
  EXPECT_EQ(ReadWholeFile(keyPath).size(), 32u);
  // The same box opened this value a moment ago under the old key, so it must follow the file and
  // not a key it remembers.
  EXPECT_EQ(box.Open(sealed, &opened), kCredentialUnreadable) << "sealed under the lost key";
}

TEST(CredentialFailureText, NamesTheKeyFileAndWhatToDo) {
  const std::string path = "/home/ann/.config/Orvalis/OrvaBSL/credentials.key";
  const std::string damaged = CredentialFailureText(kCredentialDamagedKey, path);
  EXPECT_EQ(damaged.rfind("The key file " + path + " is damaged: ", 0), 0u) << damaged;
  EXPECT_NE(damaged.find("remove it"), std::string::npos) << damaged;
  for (int32_t code : {kCredentialNoKey, kCredentialUnreadable}) {
    EXPECT_NE(CredentialFailureText(code, path).find(path), std::string::npos) << code;
  }
  // Codes that are not key failures, success among them, give an empty text.
  for (int32_t code : {1, 0, -1, -102}) EXPECT_EQ(CredentialFailureText(code, path), "") << code;
}

TEST(CredentialKeyPath, FollowsXdgConfigHome) {
  const char* saved = getenv("XDG_CONFIG_HOME");
  // Copied at once, because a later setenv may change what getenv pointed to. After this, saved
  // only tells whether the variable was set, so that an unset one is unset again at the end.
  std::string savedValue = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(DefaultCredentialKeyPath(), "/cfg/Orvalis/OrvaBSL/credentials.key");
  setenv("XDG_CONFIG_HOME", "relative", 1);
  // A relative value must be passed over, or the key's place would depend on the folder the
  // program was started in.
  EXPECT_NE(DefaultCredentialKeyPath().rfind("relative", 0), 0u);
  if (saved) setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
