// Every instrument kind's settings as a host captures and restores them: the
// commands it sends and what they answer, the information flash erase, the
// user and equation record lists, and the settings that came with a later
// firmware version.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "orva_sim.h"
#include "shell_on_flash.h"

namespace {

const std::string kOk = "\rOK\r>";
const std::string kError = "\rERROR\r>";
const std::string kUnsupported = "\rUnsupported\r>";

std::string Answer(const std::string& value) { return "\r" + value + "\r>"; }

// The value inside a firmware answer "\r<value>\r>", or "" for anything else.
std::string ValueOf(const std::string& answer) {
  // The length test keeps the leading return and the closing pair from overlapping: "\r>" has two
  // characters and holds no value, while "\r\r>" has three and holds an empty one. Both give an
  // empty string. An error answer passes too and yields its word, so a caller that cares compares
  // with kError first.
  if (answer.size() < 3 || answer.front() != '\r' || answer.compare(answer.size() - 2, 2, "\r>") != 0) return "";
  return answer.substr(1, answer.size() - 3);
}

// How a host reads and writes one setting.
enum class Form {
  Text,     // "get -x" / "set -x <text>"
  Number,   // the same with a decimal number
  List,     // "get -x <n>" from 0 until an error / "set -x <n> <text>"
  Records,  // "get -x" answers the count, then "get -x <n>" / "set -x <n> <text>"
};

struct HostSetting {
  const char* option;
  Form form;
  size_t width;  // characters the host keeps of a value (entry)
};

// A value a host can take back intact: not empty, within its width, and
// without what ends or refuses an answer ('>', '?', "Error") or a value in
// the settings file ('"').
::testing::AssertionResult ReadableByHost(const std::string& value, const HostSetting& setting) {
  // The checks stop at the first one that fails. Emptiness comes first, since the number check
  // further down would take an empty text for a complete number.
  if (value.empty()) return ::testing::AssertionFailure() << "empty";
  if (value.size() > setting.width) return ::testing::AssertionFailure() << "longer than " << setting.width;
  if (value.find_first_of(">?\"\r\n") != std::string::npos || value.find("Error") != std::string::npos ||
      value.find("ERROR") != std::string::npos) {
    return ::testing::AssertionFailure() << "holds a character or word a host cannot read";
  }
  if (setting.form == Form::Number) {
    char* end = nullptr;
    // strtol stops at the first character that does not belong to the number; a value such as
    // "25x" leaves end on the x and fails.
    std::strtol(value.c_str(), &end, 10);
    if (*end != '\0') return ::testing::AssertionFailure() << "not a number";
  }
  return ::testing::AssertionSuccess();
}

// What a host captured of one setting: one value, or a list's entries.
using Captured = std::vector<std::string>;

struct Kind {
  int type;
  const char* version;
  std::vector<HostSetting> settings;
};

// Every setting each kind holds, as a host reads it.
const std::vector<Kind>& Kinds() {
  // Built once, on the first call, and constant, so references to its rows stay valid while tests
  // run. The 2.00 row of the type that is listed twice has to come before its 1.99 row, because
  // FindKind takes the first match.
  static const std::vector<Kind> kinds = {
      {kTypeHR, "1.37",
       {{"-sn", Form::Text, 15}, {"-contr", Form::Number, 11}, {"-units", Form::Text, 128}, {"-i", Form::Text, 8},
        {"-adc15", Form::Text, 128}, {"-adc30", Form::Text, 128}, {"-cal", Form::List, 128}}},
      {kTypeHVS, "1.12",
       {{"-config", Form::Text, 64}, {"-sn", Form::Text, 15}, {"-tadj", Form::Text, 128}, {"-p", Form::Text, 128},
        {"-pv", Form::Text, 128}, {"-user", Form::Records, 100}}},
      {kTypeHG9, "2.05",
       {{"-config", Form::Text, 64}, {"-tadj", Form::Text, 128}, {"-hadj", Form::Text, 128},
        {"-tau", Form::Number, 11}, {"-pvuser", Form::Text, 128}, {"-sn", Form::Text, 15}, {"-i", Form::Text, 8},
        {"-user", Form::Records, 100}, {"-eqn", Form::Records, 100}}},
      {kTypePW70, "2.00",
       {{"-adccal", Form::Text, 63}, {"-loc", Form::Text, 128}, {"-x", Form::Text, 16}, {"-ext", Form::Text, 16},
        {"-config", Form::Text, 64}, {"-sn", Form::Text, 15}, {"-contr", Form::Number, 11}}},
      {kTypePW70, "1.99",
       {{"-adccal", Form::Text, 63}, {"-loc", Form::Text, 128}, {"-x", Form::Text, 16}, {"-ext", Form::Text, 16}}},
      {kTypeTQ, "1.20",
       {{"-sn", Form::Text, 15}, {"-contr", Form::Number, 11}, {"-units", Form::Number, 11},
        {"-adc", Form::Text, 16}, {"-sample", Form::Text, 128}}},
      {kTypePW, "1.10",
       {{"-sn", Form::Text, 15}, {"-contr", Form::Number, 11}, {"-fvals", Form::Text, 128},
        {"-units", Form::Number, 11}}},
      {kTypeHSRB, "1.05",
       {{"-sn", Form::Text, 15}, {"-adccal", Form::Text, 63}, {"-wtoffset", Form::Text, 63},
        {"-wtfactory", Form::Text, 63}, {"-p1offset", Form::Text, 63}, {"-sys", Form::Text, 128},
        {"-auto", Form::Text, 63}}},
      {kTypeH8C, "3.52", {{"-adccal", Form::Text, 63}, {"-config", Form::Text, 64}}},
      {kTypeDPX7, "1.03", {{"-config", Form::Text, 64}, {"-sn", Form::Text, 15}}},
      {kTypePTR, "1.01", {{"-config", Form::Text, 64}, {"-sn", Form::Text, 15}}},
      {kTypePLOTNODE, "1.04",
       {{"-sn", Form::Text, 15}, {"-cal1", Form::Text, 128}, {"-cal2", Form::Text, 128}, {"-cal3", Form::Text, 128},
        {"-cal4", Form::Text, 128}, {"-cal5", Form::Text, 128}, {"-cal6", Form::Text, 128},
        {"-cal7", Form::Text, 128}, {"-calA", Form::Text, 128}}},
      {kTypeHMINI, "1.20",
       {{"-sn", Form::Text, 15}, {"-lang", Form::Number, 11}, {"-contr", Form::Number, 11},
        {"-fvals", Form::Text, 128}, {"-uvals", Form::Text, 128}, {"-hadj", Form::Text, 128},
        {"-tau", Form::Number, 11}}},
      {kTypeHCD, "1.10", {{"-i", Form::Text, 8}, {"-sn", Form::Text, 15}}},
  };
  return kinds;
}

// The first row of a type in Kinds().
const Kind& FindKind(int type) {
  for (const Kind& kind : Kinds()) {
    if (kind.type == type) return kind;
  }
  // A type without a row is a mistake in the test itself, so the run ends here instead of going on
  // with a made-up kind.
  std::abort();
}

std::string Label(const Kind& kind) { return std::string(InstrumentTypeCode(kind.type)) + " " + kind.version; }

// The shell of a kind, logged in when the kind asks for it.
struct KindShell : ShellOnFlash {
  explicit KindShell(const Kind& kind) : ShellOnFlash(kind.type, kind.version) {
    // FindProfile's result is used without a null check, so the kind must have a profile. The
    // login runs in the constructor, so the tests' own lines find the shell already logged in.
    if (FindProfile(kind.type)->needsLogin) Run("login *7392");
  }

  // Reads a setting by commands, as its form demands. Text and Number give exactly one value,
  // which is empty when the answer has no value in it. The other forms give one value per entry,
  // and none at all when the list is empty.
  Captured Read(const HostSetting& s) {
    Captured values;
    const std::string option = s.option;
    if (s.form == Form::Text || s.form == Form::Number) {
      values.push_back(ValueOf(Run("get " + option)));
      return values;
    }
    // Without a count a List is read until its first error; 100 is the bound should none come. For
    // Records an empty or unreadable count turns into 0 through strtoul, and no entries are read.
    size_t count = 100;
    if (s.form == Form::Records) count = std::strtoul(ValueOf(Run("get " + option)).c_str(), nullptr, 10);
    for (size_t i = 0; i < count; ++i) {
      const std::string answer = Run("get " + option + " " + std::to_string(i));
      if (answer == kError) break;
      values.push_back(ValueOf(answer));
    }
    return values;
  }

  // Writes a captured setting back; returns the answers that were not "OK".
  std::vector<std::string> Write(const HostSetting& s, const Captured& values) {
    std::vector<std::string> refused;
    const std::string option = s.option;
    for (size_t i = 0; i < values.size(); ++i) {
      const bool numbered = s.form == Form::List || s.form == Form::Records;
      // The entry number is put in front even when the value starts with one: the captured "0
      // 0.9812 0.0021" goes out as "set -cal 0 0 0.9812 0.0021".
      const std::string line = "set " + option + " " + (numbered ? std::to_string(i) + " " : "") + values[i];
      const std::string answer = Run(line);
      if (answer != kOk) refused.push_back(line + " -> " + answer);
    }
    return refused;
  }

  // Takes the values straight from the shell instead of asking by command. Comparing two of these
  // maps therefore also covers settings that a kind's row does not list.
  std::map<std::string, std::vector<std::string>> State() const {
    std::map<std::string, std::vector<std::string>> state;
    for (const FirmwareShell::Setting& setting : shell->settings()) state[setting.definition->key] = setting.values;
    return state;
  }
};

TEST(SettingsKindsTest, CaptureEraseAndRestoreGiveBackEveryValue) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(Label(kind));
    KindShell instrument(kind);
    const auto before = instrument.State();

    std::vector<Captured> captured;
    for (const HostSetting& s : kind.settings) {
      captured.push_back(instrument.Read(s));
      EXPECT_FALSE(captured.back().empty()) << s.option;
      for (const std::string& value : captured.back()) EXPECT_TRUE(ReadableByHost(value, s)) << s.option << ": " << value;
    }

    instrument.shell->ResetSettings();
    for (size_t i = 0; i < kind.settings.size(); ++i) {
      // Each captured setting has to look different now. Otherwise the restore below would prove
      // nothing, since a setting the erase had missed would already hold the right value.
      EXPECT_NE(instrument.Read(kind.settings[i]), captured[i]) << kind.settings[i].option << ": the erase shows";
    }

    for (size_t i = 0; i < kind.settings.size(); ++i) {
      EXPECT_EQ(instrument.Write(kind.settings[i], captured[i]), std::vector<std::string>());
    }
    EXPECT_EQ(instrument.State(), before) << "every setting is back as it was";
  }
}

TEST(SettingsKindsTest, InitialValuesAsAHostReadsThem) {
  struct Case {
    int type;
    const char* version;
    const char* line;
    std::string answer;
  };
  // Option names are matched whole: -cal0 and -cal8 are unknown even where -cal or -cal7 exists,
  // and -cal 0 is unknown where the entries are separate options. The same option can also differ
  // by kind, as -units is a text on one and a number on others.
  const Case cases[] = {
      {kTypeHR, "1.37", "get -units", Answer("kPa")},  // a text
      {kTypeHR, "1.37", "get -contr", Answer("7")},
      {kTypeHR, "1.37", "get -cal 0", Answer("0 0.9812 0.0021")},
      {kTypeHR, "1.37", "get -cal 2", Answer("2 0.9977 0.0005")},
      {kTypeHR, "1.37", "get -cal 3", kError},  // the list ends here
      {kTypeHR, "1.37", "get -cal0", kUnsupported},
      {kTypeTQ, "1.20", "get -units", Answer("2")},  // a number
      {kTypePW, "1.10", "get -units", Answer("1")},
      {kTypeHMINI, "1.20", "get -tau", Answer("20")},
      {kTypeHMINI, "1.20", "get -lang", Answer("2")},
      {kTypeHG9, "2.05", "get -tau", Answer("45")},
      {kTypeHG9, "2.05", "set -sensor 0", kOk},
      {kTypeHG9, "2.05", "get -user", Answer("3")},
      {kTypeHG9, "2.05", "get -eqn", Answer("7")},
      {kTypeHG9, "2.05", "get -eqn 0", Answer("Abs_hum`gm3 216.7*E/(T+273.15)")},
      {kTypeHVS, "1.12", "get -p", Answer("10 20 30 40 50 60 70 80 90")},
      {kTypeHVS, "1.12", "get -user", Answer("3")},
      {kTypeHVS, "1.12", "get -eqn", kUnsupported},
      {kTypePW70, "2.00", "get -x", Answer("0.52 1.04")},
      {kTypePW70, "2.00", "get -loc", Answer("Greenhouse 4, bench 2")},
      {kTypePLOTNODE, "1.04", "get -cal7", Answer("1.0108 -0.044")},
      {kTypePLOTNODE, "1.04", "get -cal8", kUnsupported},  // the calibration list ends at channel 7
      {kTypePLOTNODE, "1.04", "get -cal 0", kUnsupported},
      {kTypeHCD, "1.10", "get -i", Answer("BUS12")},
  };
  for (const Case& c : cases) {
    KindShell instrument(Kind{c.type, c.version, {}});
    EXPECT_EQ(instrument.Run(c.line), c.answer) << InstrumentTypeCode(c.type) << ": " << c.line;
  }
}

TEST(SettingsKindsTest, WritesAreCheckedAndReadBack) {
  struct Case {
    int type;
    std::string line;
    std::string answer;
    const char* get;  // then read with this
    std::string value;
  };
  const std::string longText(129, 'x');
  // Each row sends a line and then reads the setting. After kOk the new value must come back, with
  // +25 as 25; after kError the initial value must still be there, so a refused write changes
  // nothing.
  const Case cases[] = {
      {kTypeHMINI, "set -tau +25", kOk, "get -tau", Answer("25")},
      {kTypeHMINI, "set -tau soon", kError, "get -tau", Answer("20")},
      {kTypeTQ, "set -units kPa", kError, "get -units", Answer("2")},  // a number here, a text on the HandRead
      {kTypeHR, "set -units deg C", kOk, "get -units", Answer("deg C")},
      {kTypePW70, "set -x 0.123456789 1.500", kError, "get -x", Answer("0.52 1.04")},  // 17 characters
      {kTypePW70, "set -loc Orchard row 7", kOk, "get -loc", Answer("Orchard row 7")},
      {kTypeHG9, "set -sn HG9 20311", kError, "get -sn", Answer("HG9-20311")},  // one word
      {kTypeHG9, "set -i NINECHARS", kError, "get -i", Answer("GREEN3")},
      {kTypeHG9, "set -hadj " + longText, kError, "get -hadj", Answer("1.2 -0.4")},
      {kTypeHSRB, "set -auto", kError, "get -auto", Answer("3600 1")},
      {kTypePLOTNODE, "set -cal7 1.02 -0.05", kOk, "get -cal7", Answer("1.02 -0.05")},
      {kTypePLOTNODE, "set -calA 1.1 0 1", kOk, "get -calA", Answer("1.1 0 1")},
      {kTypeDPX7, "set -config DP 30 2", kOk, "get -config", Answer("DP 30 2")},
  };
  for (const Case& c : cases) {
    KindShell instrument(FindKind(c.type));
    EXPECT_EQ(instrument.Run(c.line), c.answer) << InstrumentTypeCode(c.type) << ": " << c.line;
    EXPECT_EQ(instrument.Run(c.get), c.value) << InstrumentTypeCode(c.type) << ": " << c.line;
  }
}

// A user record: Base64 of a tab-separated line.
const std::string kNewUserRecord = "NAkyMDI2LTA2LTAxCUtNCUVsbQkyNS4wIDAuODAgMTIwMA==";  // "4\t2026-06-01\tKM\tElm\t25.0 0.80 1200"

TEST(SettingsKindsTest, RecordListsAreReadAndWrittenByNumber) {
  struct Step {
    std::string line;
    std::string answer;
  };
  // Just over and exactly at the 100 characters a record may have.
  const std::string record101(101, 'E');
  const std::string record100(100, 'E');
  // The steps build on each other. The user list starts with records 0 to 2, so 3 is the next free
  // number and 4 would leave a gap. Appending raises the count to 4, and replacing record 0 leaves
  // it there. The equations start at 7, and their appended record makes 8. User texts must be
  // proper Base64: a blank, a '*', a '=' inside the group or a length of 6 is refused, while
  // equations are taken as plain text.
  const Step steps[] = {
      {"get -user 2", Answer("MwkyMDI2LTAyLTE5CU1LCU1pbnQJMjAuMCA2MA==")},  // "3\t2026-02-19\tMK\tMint\t20.0 60"
      {"get -user 3", kError},  // past the last record
      {"get -user -1", kError},
      {"get -user one", kError},
      {"set -user 4 " + kNewUserRecord, kError},  // record 3 would be missing
      {"set -user 1 not Base64", kError},
      {"set -user 1 QUJ*", kError},
      {"set -user 1 QU=D", kError},
      {"set -user 1 QUJDRA", kError},  // not whole groups of four
      {"set -user 1", kError},
      {"get -user", Answer("3")},
      {"set -user 3 " + kNewUserRecord, kOk},  // appended
      {"get -user", Answer("4")},
      {"get -user 3", Answer(kNewUserRecord)},
      {"set -user 0 " + kNewUserRecord, kOk},  // replaced
      {"get -user", Answer("4")},
      {"get -user 0", Answer(kNewUserRecord)},
      {"set -eqn 7 " + record101, kError},
      {"set -eqn 7 " + record100, kOk},
      {"set -eqn 1 Frost_pt 1.1*DP", kOk},
      {"get -eqn 1", Answer("Frost_pt 1.1*DP")},
      {"get -eqn", Answer("8")},
  };
  KindShell instrument(FindKind(kTypeHG9));
  for (const Step& step : steps) EXPECT_EQ(instrument.Run(step.line), step.answer) << step.line;

  // The lists hold at most 25 user and 100 equation records.
  for (int i = 4; i < 25; ++i) ASSERT_EQ(instrument.Run("set -user " + std::to_string(i) + " QUJD"), kOk) << i;
  // Records 0 to 3 were there and 4 to 24 were added, which makes the 25.
  EXPECT_EQ(instrument.Run("set -user 25 QUJD"), kError);
  for (int i = 8; i < 100; ++i) ASSERT_EQ(instrument.Run("set -eqn " + std::to_string(i) + " X"), kOk) << i;
  EXPECT_EQ(instrument.Run("set -eqn 100 X"), kError);

  instrument.shell->ResetSettings();
  EXPECT_EQ(instrument.Run("get -user"), Answer("0"));
  EXPECT_EQ(instrument.Run("get -eqn 0"), kError);
  // With the list empty, 0 is the next free number and 1 is refused.
  EXPECT_EQ(instrument.Run("set -eqn 1 X"), kError);
  EXPECT_EQ(instrument.Run("set -eqn 0 X"), kOk);
}

// Standard Base64 to bytes (whole groups of four; '=' ends the data).
std::string DecodeBase64(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned bits = 0;
  int held = 0;
  for (char c : text) {
    if (c == '=') break;
    // Each character adds six bits. In "QUJD", Q and U are 16 and 20, giving 1044; the upper eight
    // of these 12 bits are 65, the letter A, and four bits wait for the next character. Characters
    // before the '=' must be in the alphabet, as the result of find is not checked.
    bits = (bits << 6) | static_cast<unsigned>(alphabet.find(c));
    held += 6;
    if (held >= 8) {
      held -= 8;
      // Older bits stay in the number above the wanted eight; the mask drops them.
      bytes.push_back(static_cast<char>((bits >> held) & 0xFF));
    }
  }
  return bytes;
}

// The name a host sorts a record by: a user record's fourth field; an
// equation's first word with '_' read as a blank and '`' as a comma; upper
// case. Without `hostRule`: the name as it stands.
std::string RecordName(const std::string& option, const std::string& text, bool hostRule = true) {
  std::string name;
  if (option == "-user") {
    const std::string line = DecodeBase64(text);
    size_t start = 0;
    // Steps past three tabs to reach the fourth field. A line with fewer tabs leaves start at npos
    // and gives an empty name.
    for (int tab = 0; tab < 3 && start != std::string::npos; ++tab) {
      start = line.find('\t', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return "";
    // For kNewUserRecord this cuts out Elm, which becomes ELM below. If no further tab follows,
    // the length is huge and substr stops at the end of the line.
    name = line.substr(start, line.find('\t', start) - start);
  } else {
    // "Abs_hum`gm3 216.7*E/(T+273.15)" gives Abs_hum`gm3 as it stands and ABS HUM,GM3 by the
    // host's rule. Without a blank the complete text is the name.
    name = text.substr(0, text.find(' '));
    if (!hostRule) return name;
    std::replace(name.begin(), name.end(), '_', ' ');
    std::replace(name.begin(), name.end(), '`', ',');
  }
  if (!hostRule) return name;
  // The cast keeps a negative char value from reaching toupper, whose behaviour is undefined for
  // most of them.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

TEST(SettingsKindsTest, RecordListsAreKeptInTheOrderAHostWritesThemBack) {
  struct Case {
    const Kind& kind;
    const char* option;
  };
  const Case cases[] = {{FindKind(kTypeHVS), "-user"}, {FindKind(kTypeHG9), "-user"}, {FindKind(kTypeHG9), "-eqn"}};
  bool blankAndComma = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(Label(c.kind) + " " + c.option);
    KindShell instrument(c.kind);
    const Captured records = instrument.Read({c.option, Form::Records, 100});
    ASSERT_GE(records.size(), 3u);
    std::vector<std::string> names;
    std::vector<std::string> plainNames;
    for (const std::string& record : records) {
      names.push_back(RecordName(c.option, record));
      plainNames.push_back(RecordName(c.option, record, false));
    }
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_FALSE(names[i].empty()) << records[i];
      if (i > 0) {
        // Strictly smaller, so two equal names fail as well: a host's sort could put those in
        // either order.
        EXPECT_LT(names[i - 1], names[i]) << "sorted, no two alike";
      }
      blankAndComma |= names[i].find(' ') != std::string::npos && names[i].find(',') != std::string::npos;
    }
    // Compared as they stand the names come in another order, so a host
    // that sorts them otherwise restores a different list.
    EXPECT_FALSE(std::is_sorted(plainNames.begin(), plainNames.end()));
  }
  EXPECT_TRUE(blankAndComma) << "an equation's name holds both a '_' and a '`'";
}

TEST(SettingsKindsTest, SettingsThatCameWithALaterFirmware) {
  struct Case {
    int type;
    const char* version;
    const char* line;
    bool present;
  };
  // The versions lie on both sides of the change: 1.99 and 2.00 for one type, 2.04 and 2.05 for
  // the other. The rows for -adccal and -tau show that settings from before the change are present
  // in the older version too.
  const Case cases[] = {
      {kTypePW70, "1.99", "get -config", false}, {kTypePW70, "1.99", "get -sn", false},
      {kTypePW70, "1.99", "get -contr", false},  {kTypePW70, "1.99", "set -contr 3", false},
      {kTypePW70, "1.99", "get -adccal", true},  {kTypePW70, "2.00", "get -config", true},
      {kTypePW70, "2.00", "get -sn", true},      {kTypePW70, "2.00", "get -contr", true},
      {kTypeHG9, "2.04", "get -pvuser", false},  {kTypeHG9, "2.04", "set -pvuser 1 2 3", false},
      {kTypeHG9, "2.04", "get -tau", true},      {kTypeHG9, "2.05", "get -pvuser", true},
  };
  for (const Case& c : cases) {
    KindShell instrument(Kind{c.type, c.version, {}});
    const std::string answer = instrument.Run(c.line);
    // Presence is judged by the answer not being Unsupported; a value or an error would both count
    // as present.
    EXPECT_EQ(answer != kUnsupported, c.present) << InstrumentTypeCode(c.type) << " " << c.version << ": " << c.line;
  }
}

TEST(SettingsKindsTest, EveryKindStartsWithAVersionTheUpdaterSupports) {
  for (int type = 1; type < kInstrumentTypeCount; ++type) {
    const InstrumentProfile* profile = FindProfile(type);
    if (!profile || type == kTypeTL3) continue;  // no Tl3 firmware is supported
    SCOPED_TRACE(InstrumentTypeCode(type));
    unsigned major = 0;
    unsigned a = 0;
    unsigned b = 0;
    // The widths split the two digits after the dot: "2.05" gives 2, 0 and 5. A version with one
    // digit there would yield two fields and fail.
    ASSERT_EQ(std::sscanf(profile->defaultVersion, "%u.%1u%1u", &major, &a, &b), 3);
    InstrumentIdentity identity{};
    FillIdentity(type, VersionNumber(major, a, b), &identity);
    EXPECT_EQ(identity.versionSupported, 1);
    // The bounds are compared just for types that have a range check; for the others
    // versionSupported has to do.
    if (identity.rangeCheck) {
      EXPECT_GE(identity.version, identity.lowestVersion);
      EXPECT_LE(identity.version, identity.highestVersion);
    }
  }
  // Both sides of the PW-70's firmware 2.00 can be started.
  SimOptions options;
  options.type = kTypePW70;
  for (const char* version : {"1.99", "2.00"}) {
    options.version = version;
    EXPECT_EQ(CheckSimOptions(options), "") << version;
  }
}

}  // namespace
