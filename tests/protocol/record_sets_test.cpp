// Record sets: names and their order, reading from the settings file's text,
// and reading from and writing to a scripted instrument.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "protocol_codes.h"
#include "record_names.h"
#include "record_sets.h"
#include "session_fixture.h"

namespace {

// Standard Base64 with padding, as an instrument stores a user record.
std::string Base64(const std::string& line) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t at = 0; at < line.size(); at += 3) {
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) {
      group = (group << 8) | (at + k < line.size() ? static_cast<unsigned char>(line[at + k]) : 0);
    }
    const size_t bytes = std::min<size_t>(3, line.size() - at);
    for (size_t k = 0; k < 4; ++k) out += k <= bytes ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return out;
}

RecordSet SetOf(const std::vector<std::string>& texts) {
  RecordSet set;
  set.count = static_cast<int32_t>(texts.size());
  set.records.reset(new InstrumentRecord[texts.size()]());
  for (size_t i = 0; i < texts.size(); ++i) {
    std::strncpy(set.records[i].text, texts[i].c_str(), sizeof set.records[i].text - 1);
  }
  return set;
}

std::vector<std::string> Texts(const RecordSet& set) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < set.count; ++i) texts.emplace_back(set.records[i].text);
  return texts;
}

std::vector<std::string> Names(const RecordSet& set) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < set.count; ++i) names.emplace_back(set.records[i].name);
  return names;
}

// A session that never talks to an instrument, for the operations that
// work on texts alone.
class RecordTextTest : public ::testing::Test, protected LogFixture {
 protected:
  Orva_protocol session{&log};
};

TEST(RecordNameOrder, ComparesCaseInsensitivelyOverThirtyTwoCharacters) {
  const std::string first32(32, 'M');
  struct Case {
    const char* what;
    std::string first;
    std::string second;
    bool before;
  } cases[] = {
      {"empty before a name", "", "A", true},
      {"a name not before empty", "A", "", false},
      {"equal names sort before each other", "same", "same", true},
      {"equal apart from case", "abc", "ABC", true},
      {"case does not decide: a before Z", "a", "Z", true},
      {"case does not decide: Z after a", "Z", "a", false},
      {"smaller character at the first difference", "abc", "ABD", true},
      {"larger character at the first difference", "ABD", "abc", false},
      {"the shorter of a prefix pair first", "AB", "abc", true},
      {"the longer of a prefix pair after", "ABC", "ab", false},
      {"letters before an underscore once upper-cased", "a", "_", true},
      {"equal over 32 characters, first", first32 + "A", first32 + "B", false},
      {"equal over 32 characters, second", first32 + "B", first32 + "A", false},
      {"differing at the 32nd character", std::string(31, 'M') + "A", first32, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RecordNameSortsBefore(c.first.c_str(), c.second.c_str()), c.before) << c.what;
  }
}

TEST(RecordNames, DecodesBase64WithPaddingAndOddCharacters) {
  struct Case {
    const char* what;
    std::string text;
    size_t size;
    std::string line;
  } cases[] = {
      {"whole groups", "QUJD", 16, "ABC"},
      {"padding decodes as zero bits", "QUI=", 16, "AB"},
      {"a short last group as if padded", "QUI", 16, "AB"},
      {"two characters", "QQ", 16, "A"},
      {"a character outside the alphabet counts as zero", "Q!==", 16, "@"},
      {"only odd characters", "!!!!", 16, ""},
      {"empty text", "", 16, ""},
      {"cut to the line's room", "QUJDREVG", 4, "ABC"},
  };
  for (const Case& c : cases) {
    std::vector<char> line(c.size, 'x');
    DecodeBase64Text(c.text, line.data(), line.size());
    EXPECT_EQ(std::string(line.data()), c.line) << c.what;
  }
}

TEST_F(RecordTextTest, UserNamesComeFromTheFourthField) {
  struct Case {
    const char* what;
    std::string text;
    std::string name;
  } cases[] = {
      {"name between tabs", Base64("7\tB\t3\tAnna\tmore"), "Anna"},
      {"name at the end of the line", Base64("7\tB\t3\tLast"), "Last"},
      {"cut to nine characters", Base64("1\t2\t3\tVeryLongName12\t4"), "VeryLongN"},
      {"two tabs give no name", Base64("1\t2\tno third tab"), ""},
      {"an empty fourth field", Base64("1\t2\t3\t\tx"), ""},
      {"padding of one", Base64("1\t2\t3\tBo"), "Bo"},
      {"padding of two", Base64("1\t2\t3\tBob"), "Bob"},
      {"a zero byte ends the line", Base64(std::string("1\0\t2\t3\tHidden", 13)), ""},
      {"not Base64 at all", "??? !!! ###", ""},
      {"a full text of high bytes", std::string(100, '/'), ""},
  };
  std::vector<std::string> texts;
  for (const Case& c : cases) texts.push_back(c.text);
  RecordSet set = SetOf(texts);
  ASSERT_EQ(ExtractNames(session, &set, kUserRecords), 1);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(std::string(set.records[i].name), cases[i].name) << cases[i].what;
}

TEST_F(RecordTextTest, EquationNamesAreTheFirstWord) {
  struct Case {
    const char* what;
    std::string text;
    std::string name;
  } cases[] = {
      {"underscore and backquote", "T_max`F 1.8*x+32 C_x`y", "T max,F"},
      {"the whole text when it has no blank", "plain", "plain"},
      {"cut to twenty characters", "abcdefghijklmnopqrstuvwxyz 1", "abcdefghijklmnopqrst"},
      {"a leading blank gives no name", " x", ""},
      {"empty text", "", ""},
  };
  std::vector<std::string> texts;
  for (const Case& c : cases) texts.push_back(c.text);
  RecordSet set = SetOf(texts);
  ASSERT_EQ(ExtractNames(session, &set, kEquationRecords), 1);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(std::string(set.records[i].name), cases[i].name) << cases[i].what;
}

TEST_F(RecordTextTest, SortingPutsEmptyNamesFirstAndEqualNamesInReverse) {
  RecordSet equations = SetOf({"same 1", "other x", "Same 2", "", "same 3", "Alpha y"});
  ASSERT_EQ(AlphabetizeRecords(session, &equations, kEquationRecords), 1);
  EXPECT_EQ(Texts(equations), (std::vector<std::string>{"", "Alpha y", "other x", "same 3", "Same 2", "same 1"}));

  RecordSet users = SetOf({Base64("1\t\t\tzed"), Base64("1\t2"), Base64("1\t\t\tAmy"), Base64("1\t\t\tbob")});
  ASSERT_EQ(AlphabetizeRecords(session, &users, kUserRecords), 1);
  EXPECT_EQ(Names(users), (std::vector<std::string>{"", "Amy", "bob", "zed"}));
  EXPECT_EQ(std::string(users.records[0].text), Base64("1\t2"));
}

TEST_F(RecordTextTest, RefusesUnknownTypesAndSetsWithoutRecords) {
  RecordSet set = SetOf({"a 1"});
  struct Case {
    const char* what;
    std::function<int32_t(int32_t)> call;
    const char* message;
  } cases[] = {
      {"read from the instrument", [&](int32_t type) { return GetRecords_Serial(session, &set, type); },
       "GetRecords_Serial found an unexpected record type \"%d\""},
      {"write to the instrument", [&](int32_t type) { return SetRecords_Serial(session, &set, type); },
       "SetRecords_Serial found an unexpected record type \"%d\""},
      {"read from the file", [&](int32_t type) { return GetRecords_File(session, &set, type, "user00=\"a\""); },
       "GetRecords_File found an unexpected record type \"%d\""},
      {"sort", [&](int32_t type) { return AlphabetizeRecords(session, &set, type); },
       "AlphabetizeRecords found an unexpected record type \"%d\""},
      {"names", [&](int32_t type) { return ExtractNames(session, &set, type); },
       "ExtractNames found an unexpected record type \"%d\""},
  };
  for (const Case& c : cases) {
    for (int32_t type : {0, 3, -1}) {
      EXPECT_EQ(c.call(type), kProtocolInvalidValue) << c.what << " " << type;
      char message[128];
      std::snprintf(message, sizeof message, c.message, static_cast<int>(type));
      EXPECT_TRUE(logged(message)) << message;
    }
  }
  EXPECT_EQ(Texts(set), std::vector<std::string>{"a 1"}) << "a refused type leaves the set";

  RecordSet withoutArray;
  withoutArray.count = 2;
  EXPECT_EQ(ExtractNames(session, nullptr, kUserRecords), kProtocolMissingArgument);
  EXPECT_EQ(ExtractNames(session, &withoutArray, kUserRecords), kProtocolMissingArgument);
  EXPECT_EQ(AlphabetizeRecords(session, &withoutArray, kEquationRecords), kProtocolMissingArgument);
  RecordSet empty;
  EXPECT_EQ(AlphabetizeRecords(session, &empty, kEquationRecords), 1) << "an empty set is sorted already";
  EXPECT_EQ(SetRecords_Serial(session, &withoutArray, kEquationRecords), kProtocolMissingArgument);
  EXPECT_TRUE(logged("ExtractNames found an null record pointer"));
  EXPECT_EQ(GetRecords_File(session, nullptr, kUserRecords, ""), kProtocolMissingArgument);
  EXPECT_EQ(GetRecords_File(session, &set, kUserRecords, nullptr), kProtocolMissingArgument);
  EXPECT_EQ(GetRecords_Serial(session, nullptr, kUserRecords), kProtocolMissingArgument);
}

TEST_F(RecordTextTest, FileRecordsRunFromZeroToTheFirstGap) {
  const std::string longText(130, 'L');
  struct Case {
    const char* what;
    int32_t type;
    std::string file;
    int32_t result;
    std::vector<std::string> texts;
    const char* message;
  } cases[] = {
      {"a gap after the second", kUserRecords,
       "***** Auto-Generated Settings File -- DO NOT EDIT *****\r\n\r\ntype=\"HG9\"\r\nuser00=\"QUJD\"\r\n"
       "user01=\"REVG\"\r\nuser03=\"R0hJ\"\r\n",
       1, {"QUJD", "REVG"}, "GetRecords_File retrieved 2 of 2 \"user\" records"},
      {"equations beside user records", kEquationRecords,
       "user00=\"QUJD\"\r\neqn00=\"T_1 x+1\"\r\neqn01=\"T_2 x*2\"\r\n", 1, {"T_1 x+1", "T_2 x*2"},
       "GetRecords_File found \"eqn\" 1 as \"T_2 x*2\""},
      {"an empty value ends the read", kUserRecords, "user00=\"QUJD\"\r\nuser01=\"\"\r\nuser02=\"R0hJ\"\r\n", 1,
       {"QUJD"}, "GetRecords_File retrieved 1 of 3 \"user\" records"},
      {"a value cut to the text's width", kEquationRecords, "eqn00=\"" + longText + "\"\r\n", 1,
       {longText.substr(0, 100)}, "GetRecords_File retrieved 1 of 1 \"eqn\" records"},
      {"a value without its closing quote ends at the file's end", kEquationRecords, "eqn00=\"E x", 1, {"E x"},
       "GetRecords_File retrieved 1 of 1"},
      {"a key inside another line does not count", kEquationRecords, "site=\"x\r\"eqn00=\"bad\"\r\n x eqn00=\"bad\"\r\n",
       0, {}, "GetRecords_File found no \"eqn\" records in instrument"},
      {"no records", kUserRecords, "type=\"HG9\"\r\nuser=\"apn user\"\r\n", 0, {},
       "GetRecords_File found no \"user\" records in instrument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordSet set = SetOf({"stale 1", "stale 2"});
    EXPECT_EQ(GetRecords_File(session, &set, c.type, c.file.c_str()), c.result);
    EXPECT_EQ(Texts(set), c.texts);
    EXPECT_EQ(set.records != nullptr, !c.texts.empty()) << "an empty set holds no array";
    EXPECT_TRUE(logged(c.message)) << ReadWholeFile(logPath);
  }
  EXPECT_TRUE(logged("GetRecords_File found a non-null \"user\" set"));
}

TEST_F(RecordTextTest, FileRecordsStopAtOneHundred) {
  std::string file;
  for (int i = 0; i < 120; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "user%02d=\"R%03d\"\r\n", i, i);
    file += line;
  }
  RecordSet set;
  EXPECT_EQ(GetRecords_File(session, &set, kUserRecords, file.c_str()), 1);
  ASSERT_EQ(set.count, 100);
  EXPECT_EQ(std::string(set.records[99].text), "R099");
}

// An instrument that keeps `records` and answers their count with
// `countAnswer` (none: refused), each record "get -<word> <n>" while n is
// below the records' size, and confirms each "set -<word> ..." it gets
// unless the record holds REFUSE.
ScriptedPeer::Responder RecordInstrument(const std::string& word, const char* countAnswer,
                                         std::vector<std::string> records) {
  return [=](const std::string& command) -> PeerReply {
    if (command == "get -ver\r") return Prompted("HG9 2.10");
    if (command == "get -" + word + "\r") return countAnswer ? PeerReply(countAnswer) : Prompted("ERROR");
    for (size_t i = 0; i < records.size(); ++i) {
      if (command == "get -" + word + " " + std::to_string(i) + "\r") return Prompted(records[i]);
    }
    if (command.rfind("set -" + word + " ", 0) == 0) {
      return command.find("REFUSE") == std::string::npos ? Prompted("OK") : Prompted("Not stored");
    }
    return Prompted("ERROR");
  };
}

std::vector<std::string> SetCommands(const ScriptedPeer& peer) {
  std::vector<std::string> sets;
  for (const std::string& command : peer.commands()) {
    if (command.rfind("set -", 0) == 0) sets.push_back(command);
  }
  return sets;
}

TEST_F(SessionTest, ReadsRecordsFromTheInstrument) {
  std::vector<std::string> many;
  for (int i = 0; i < 120; ++i) many.push_back("R" + std::to_string(i));
  struct Case {
    const char* what;
    std::string word;
    const char* countAnswer;
    std::vector<std::string> held;
    int32_t result;
    size_t read;
    std::string lastAsked;
    const char* message;
  } cases[] = {
      {"the count answered", "eqn", "\r3\r>", {"A_1 x", "B_2 y", "C_3 z", "D_4 w"}, 1, 3, "get -eqn 2\r",
       "GetRecords_Serial retrieved 3 of 3 \"eqn\" records"},
      {"no count: 25 asked for, read to the first failure", "user", nullptr, {"QUJD", "REVG", "R0hJ", "SktM"}, 1, 4,
       "get -user 4\r", "GetRecords_Serial instrument reports 25 \"user\" records"},
      {"fewer than the count", "user", "\r5\r>", {"QUJD", "REVG"}, 1, 2, "get -user 2\r",
       "GetRecords_Serial retrieved 2 of 5 \"user\" records"},
      {"a count of 0", "user", "\r0\r>", {"QUJD"}, 0, 0, "get -user\r",
       "GetRecords_Serial found no \"user\" records in instrument"},
      {"a negative count", "eqn", "\r-4\r>", {"A_1 x"}, 0, 0, "get -eqn\r",
       "GetRecords_Serial found no \"eqn\" records in instrument"},
      {"a count that is no number", "eqn", "\rnone\r>", {"A_1 x"}, 0, 0, "get -eqn\r",
       "GetRecords_Serial found no \"eqn\" records in instrument"},
      {"an absurd count reads at most 100", "user", "\r99999999999\r>", many, 1, 100, "get -user 99\r",
       "GetRecords_Serial instrument reports 2147483647 \"user\" records"},
      {"the first record failing", "eqn", "\r2\r>", {}, 1, 0, "get -eqn 0\r",
       "GetRecords_Serial retrieved 0 of 2 \"eqn\" records"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(logPath.c_str());
    connectTo(RecordInstrument(c.word, c.countAnswer, c.held));
    RecordSet& set = c.word == "user" ? session->userRecords : session->equationRecords;
    const int32_t type = c.word == "user" ? kUserRecords : kEquationRecords;
    set = SetOf({"stale"});
    EXPECT_EQ(GetRecords_Serial(*session, &set, type), c.result);
    ASSERT_EQ(set.count, static_cast<int32_t>(c.read));
    EXPECT_EQ(set.records != nullptr, c.read > 0) << "an empty set holds no array";
    for (size_t i = 0; i < c.read; ++i) EXPECT_EQ(std::string(set.records[i].text), c.held[i]);
    const std::vector<std::string> asked = peer.commands();
    EXPECT_EQ(asked.back(), c.lastAsked) << "the read stops at the first failure or the count";
    EXPECT_TRUE(logged(c.message)) << logText();
    EXPECT_TRUE(logged("GetRecords_Serial found a non-null \"" + c.word + "\" set"));
    session->DPDisconnect(false);
  }
}

TEST_F(SessionTest, WritesRecordsSortedAndNumberedWithoutGaps) {
  connectTo(RecordInstrument("eqn", nullptr, {}));
  RecordSet set = SetOf({"zeta_1 x+1", "Alpha y*2", ""});
  EXPECT_EQ(SetRecords_Serial(*session, &set, kEquationRecords), 1);
  EXPECT_EQ(SetCommands(peer), (std::vector<std::string>{"set -eqn 0 Alpha y*2\r", "set -eqn 1 zeta_1 x+1\r"}));
  EXPECT_TRUE(logged("SetRecords_Serial set \"eqn\" 0 to \"Alpha y*2\" (")) << logText();
  EXPECT_TRUE(logged("GetRecords_Serial retrieved 2 of 3 \"eqn\" records")) << logText();
}

TEST_F(SessionTest, WritingGoesOnPastRefusedRecords) {
  connectTo(RecordInstrument("user", nullptr, {}));
  const std::string amy = Base64("1\t\t\tAmy"), bob = Base64("1\t\t\tBob"), cy = Base64("1\t\t\tCy");
  RecordSet set = SetOf({cy, bob + "\rset -sn X", amy, "REFUSE"});
  EXPECT_EQ(SetRecords_Serial(*session, &set, kUserRecords), kProtocolBadAnswer);
  // Sorted: "REFUSE" (no name), Amy, Bob (a line break: never sent), Cy.
  EXPECT_EQ(SetCommands(peer), (std::vector<std::string>{"set -user 0 REFUSE\r", "set -user 1 " + amy + "\r",
                                                          "set -user 3 " + cy + "\r"}));
  EXPECT_TRUE(logged("GetRecords_Serial retrieved 2 of 4 \"user\" records")) << logText();
}

TEST_F(SessionTest, WritingAnEmptySetSendsNothing) {
  connectTo(RecordInstrument("user", nullptr, {}));
  RecordSet set;
  EXPECT_EQ(SetRecords_Serial(*session, &set, kUserRecords), 0);
  EXPECT_TRUE(SetCommands(peer).empty());
  EXPECT_TRUE(logged("SetRecords_Serial found an empty \"user\" set"));
}

}  // namespace
