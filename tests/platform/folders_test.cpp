#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "folders.h"

namespace {

// Sets the variables the user's folders come from for one case, and puts
// back what was there before.
class FolderVariables {
 public:
  FolderVariables(const char* xdgDataHome, const char* xdgConfigHome, const char* home) {
    set("XDG_DATA_HOME", xdgDataHome);
    set("XDG_CONFIG_HOME", xdgConfigHome);
    set("HOME", home);
  }
  ~FolderVariables() {
    for (const auto& [name, value] : saved_) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }

 private:
  void set(const char* name, const char* value) {
    const char* before = getenv(name);
    saved_[count_++] = {name, before ? std::optional<std::string>(before) : std::nullopt};
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  std::pair<const char*, std::optional<std::string>> saved_[3];
  int count_ = 0;
};

TEST(UserFolder, ComesFromItsXdgVariableThenTheHome) {
  struct Case {
    const char* xdgDataHome;
    const char* xdgConfigHome;
    const char* home;
    const char* data;
    const char* configuration;
  } cases[] = {
      {"/data", "/cfg", "/home/ann", "/data/Orvalis/OrvaBSL", "/cfg/Orvalis/OrvaBSL"},
      {nullptr, nullptr, "/home/ann", "/home/ann/.local/share/Orvalis/OrvaBSL", "/home/ann/.config/Orvalis/OrvaBSL"},
      {"", "", "/home/ann", "/home/ann/.local/share/Orvalis/OrvaBSL", "/home/ann/.config/Orvalis/OrvaBSL"},
      {"relative/data", "relative/cfg", "/home/ann", "/home/ann/.local/share/Orvalis/OrvaBSL",
       "/home/ann/.config/Orvalis/OrvaBSL"},
      {"/data", nullptr, "/home/ann", "/data/Orvalis/OrvaBSL", "/home/ann/.config/Orvalis/OrvaBSL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.xdgDataHome ? c.xdgDataHome : "(unset)") + ", " +
                 (c.xdgConfigHome ? c.xdgConfigHome : "(unset)") + ", " + c.home);
    FolderVariables variables(c.xdgDataHome, c.xdgConfigHome, c.home);
    EXPECT_EQ(UserFolder(UserFolderKind::Data), c.data);
    EXPECT_EQ(UserFolder(UserFolderKind::Configuration), c.configuration);
  }
}

// Without a usable $HOME the account's own home folder stands in: a
// relative or missing home never makes a folder relative to where the
// program was started.
TEST(UserFolder, WithoutAUsableHomeIsBelowTheAccountsHome) {
  for (const char* home : {static_cast<const char*>(nullptr), "", "relative"}) {
    SCOPED_TRACE(home ? home : "(unset)");
    FolderVariables variables(nullptr, nullptr, home);
    for (const UserFolderKind kind : {UserFolderKind::Data, UserFolderKind::Configuration}) {
      const std::string folder = UserFolder(kind);
      if (folder.empty()) continue;  // an account without a home folder names none
      EXPECT_EQ(folder.front(), '/') << folder;
      EXPECT_NE(folder.find("/Orvalis/OrvaBSL"), std::string::npos) << folder;
    }
  }
}

}  // namespace
