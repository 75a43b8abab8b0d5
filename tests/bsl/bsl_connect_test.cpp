// Entering and attaching to the loader, probing for it, and single commands,
// against scripted instruments on a port in memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "bsl_frame.h"
#include "loader_answers.h"
#include "log_fixture.h"
#include "orva_bsl_host.h"
#include "test_clock.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The host is built with pointers to the log and the clock, so both are declared before it: they
// exist when it is constructed and outlive it on destruction. The clock is also handed to the
// scripted peers, so host and instrument run on the same time.
class BSLConnectTest : public ::testing::Test {
 protected:
  BSLConnectTest() : host_(&logs_.log, EmbeddedFirmwareImage(), &clock_) {}
  std::string logText() const { return logs_.logText(); }

  LogFixture logs_;
  RecordingVirtualClock clock_;
  OrvaBSLHost host_;
  const TempDir& dir_ = logs_.dir;
};

// Pins the full order of a normal connect: "boot" with the guard word, a lone carriage return
// (seen here as an empty unit), "P" to attach, then the version frame. The loader's version, being
// above 0, is also the result of the connect.
TEST_F(BSLConnectTest, WorkingLoaderGivesItsVersion) {
  ScriptedPeer peer = LoaderPeer(clock_);
  EXPECT_EQ(host_.BSLConnect(peer.port(), 9600, false, 3), 123);
  EXPECT_EQ(host_.loaderVersion(), 123);
  EXPECT_TRUE(host_.connected());
  EXPECT_EQ(host_.baudRate(), 9600);
  EXPECT_THAT(peer.commands(), ElementsAre("boot OBSL", "", "P", "g.0095"));
  EXPECT_THAT(logText(), HasSubstr("BSLInvocation successful (1 tries)"));
  EXPECT_THAT(logText(), HasSubstr("BSLConnect connected to device running OrvaBSL version 123"));

  // Closing twice is allowed: the first call closes the link and gives 1, the second finds nothing
  // to close and gives 0.
  EXPECT_EQ(host_.BSLClose(), 1);
  EXPECT_FALSE(host_.connected());
  EXPECT_EQ(host_.BSLClose(), 0);
}

TEST_F(BSLConnectTest, BootGuardWordIsASettingNeverLogged) {
  ScriptedPeer peer = LoaderPeer(clock_);
  // "OB\rL" and "OB L" have the right length of four and fail on their characters alone; "OBS" and
  // "OBSLX" fail on length, and "obsl" on its lower case.
  for (const char* bad : {"obsl", "OBS", "OBSLX", "OB\rL", "OB L", ""}) {
    EXPECT_EQ(host_.SetBootGuardWord(bad), kBSLOutOfRange) << bad;
  }
  ASSERT_EQ(host_.SetBootGuardWord("QZXW"), kBSLOk);
  EXPECT_EQ(host_.BSLConnect(peer.port(), 9600, false, 3), 123);
  // The word has to show up on the wire here, otherwise its absence from the log would prove
  // nothing.
  EXPECT_EQ(peer.commands().at(0), "boot QZXW");
  EXPECT_THAT(logText(), Not(HasSubstr("QZXW")));
}

TEST_F(BSLConnectTest, AttachesAtTheLoaderSpeed) {
  ScriptedPeer peer = LoaderPeer(clock_);
  EXPECT_EQ(host_.BSLConnect(peer.port(), 38400, false, 3), 123);
  const auto units = peer.units();
  // An ASSERT, since the lines below index all four units: "boot", the carriage return, "P" and
  // the version frame.
  ASSERT_EQ(units.size(), 4u);
  EXPECT_EQ(units[0].baud, 9600);   // "boot" at the command prompt's speed
  EXPECT_EQ(units[1].baud, 38400);  // attach and frames at the loader's
  EXPECT_EQ(units[2].baud, 38400);
  EXPECT_EQ(units[3].baud, 38400);
}

// "MISSING" is a definite answer, so the remaining two of the three attempts are dropped. The
// probe still runs, and only its silence settles the result. Compare the silent instrument below,
// which uses up its attempts.
TEST_F(BSLConnectTest, MissingLoaderFailsAfterOneAttempt) {
  // rfind with position 0 can match only at the start of the unit, so this is a prefix test that
  // holds for any guard word.
  ScriptedPeer peer = LoaderPeer(clock_, [](const std::string& unit) {
    return unit.rfind("boot", 0) == 0 ? std::string("OrvaBSL MISSING\r\n") : std::string();
  });
  EXPECT_EQ(host_.BSLConnect(peer.port(), 9600, false, 3), kBSLNoLoader);
  // One "boot", then the probe's carriage return; the port is released.
  EXPECT_THAT(peer.commands(), ElementsAre("boot OBSL", ""));
  EXPECT_FALSE(host_.connected());
  EXPECT_FALSE(host_.isOpen());
  EXPECT_THAT(logText(), HasSubstr("BSLInvocation failed with error -112"));
  EXPECT_THAT(logText(), HasSubstr("BSLCheck didn't get a response from the OrvaBSL"));
  EXPECT_THAT(logText(), HasSubstr("BSLConnect failed to connect to device (error -112)"));
}

// Silence may be a lost answer, so "boot" is repeated as often as the retries allow, here 2, and a
// single probe follows the last attempt.
TEST_F(BSLConnectTest, SilentInstrumentIsTriedRetriesTimes) {
  ScriptedPeer peer = LoaderPeer(clock_, [](const std::string&) { return std::string(); });
  EXPECT_EQ(host_.BSLConnect(peer.port(), 9600, false, 2), kBSLNoLoader);
  EXPECT_THAT(peer.commands(), ElementsAre("boot OBSL", "boot OBSL", ""));
  EXPECT_FALSE(host_.isOpen());
}

// A "?" in answer to "boot" means that the loader is already running and attached. The carriage
// return and the "P" are left out, and the connect goes straight to asking for the version.
TEST_F(BSLConnectTest, AlreadyActiveLoaderIsNotAttachedAgain) {
  ScriptedPeer peer = LoaderPeer(clock_, [](const std::string& unit) {
    if (unit.rfind("boot", 0) == 0) return std::string("?");
    return WorkingLoaderAnswer(unit);
  });
  EXPECT_EQ(host_.BSLConnect(peer.port(), 9600, false, 3), 123);
  EXPECT_THAT(peer.commands(), ElementsAre("boot OBSL", "g.0095"));
  EXPECT_THAT(logText(), HasSubstr("BSLInvocation found the OrvaBSL already active"));
}

TEST_F(BSLConnectTest, ErrorAnswerToBootIsRetried) {
  int boots = 0;
  ScriptedPeer peer = LoaderPeer(clock_, [&boots](const std::string& unit) {
    // The count goes up only for "boot" units, because && stops at the first false operand. The
    // first "boot" gets the error and the second a working answer, whatever else is sent between
    // them.
    if (unit.rfind("boot", 0) == 0 && ++boots == 1) return std::string("ERROR\r\n");
    return WorkingLoaderAnswer(unit);
  });
  EXPECT_EQ(host_.BSLConnect(peer.port(), 9600, false, 3), 123);
  EXPECT_THAT(peer.commands(), ElementsAre("boot OBSL", "boot OBSL", "", "P", "g.0095"));
}

// "boot" is answered properly here, but the attach needs the loader's own prompt. The firmware's
// ">" fails the attach and then the probe as well, which is why two empty units go out although
// only one attempt was allowed.
TEST_F(BSLConnectTest, NoLoaderPromptGivesNoLoader) {
  ScriptedPeer peer = LoaderPeer(clock_, [](const std::string& unit) {
    if (unit.empty()) return std::string(">");  // the firmware's prompt, not the loader's
    return WorkingLoaderAnswer(unit);
  });
  EXPECT_EQ(host_.BSLConnect(peer.port(), 9600, false, 1), kBSLNoLoader);
  // Attach attempt, then the probe.
  EXPECT_THAT(peer.commands(), ElementsAre("boot OBSL", "", ""));
  EXPECT_FALSE(host_.isOpen());
}

// An empty port name and a retry count of 0 are refused before the port is touched, so the peer
// sees no unit. The missing port passes those checks and fails in the open itself, with the
// negative errno as the logged error.
TEST_F(BSLConnectTest, ArgumentsCheckedBeforeOpening) {
  EXPECT_EQ(host_.BSLConnect("", 9600, false, 3), kBSLMissingArgument);
  ScriptedPeer peer = LoaderPeer(clock_);
  EXPECT_EQ(host_.BSLConnect(peer.port(), 9600, false, 0), kBSLNoAttempt);
  EXPECT_FALSE(host_.isOpen());
  EXPECT_TRUE(peer.commands().empty());
  EXPECT_LT(host_.BSLConnect(dir_.file("no-such-port"), 9600, false, 3), 0);
  EXPECT_THAT(logText(), HasSubstr("BSLConnect received error while opening serial port (-2)"));
}

// One answer to the probe, with the result and log line it must lead to. The name becomes part of
// the test's name, so it has to be unique and made of letters and digits.
struct ProbeCase {
  const char* name;
  std::string answer;
  int32_t result;
  const char* logged;
};

// Lets GoogleTest print the case by name instead of as raw bytes. It is found through the
// argument's type, so it must stay in the same namespace as ProbeCase.
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

class BSLCheckProbe : public BSLConnectTest, public ::testing::WithParamInterface<ProbeCase> {};

// BSLCheck sends nothing but a carriage return and judges what comes back. Whatever it finds, even
// silence, it leaves the port open, so each caller has to close it.
TEST_P(BSLCheckProbe, JudgesTheAnswerToACarriageReturn) {
  const ProbeCase& c = GetParam();
  ScriptedPeer peer = LoaderPeer(clock_, [&c](const std::string&) { return c.answer; });
  EXPECT_EQ(host_.BSLCheck(peer.port(), 9600), c.result);
  EXPECT_THAT(peer.commands(), ElementsAre(""));
  EXPECT_TRUE(host_.connected());  // the caller closes
  EXPECT_THAT(logText(), HasSubstr(c.logged));
  EXPECT_EQ(host_.BSLClose(), 1);
}

// The firmware's prompt gives the same result as silence: an instrument that answers, but not from
// the loader, does not count as connected.
INSTANTIATE_TEST_SUITE_P(
    Answers, BSLCheckProbe,
    ::testing::Values(ProbeCase{"Active", "?", kBSLLoaderActive, "BSLCheck found the OrvaBSL already active"},
                      ProbeCase{"Waiting", "$", kBSLLoaderWaiting,
                                "BSLCheck found the OrvaBSL waiting for a connection"},
                      ProbeCase{"Silent", "", kBSLNotConnected, "BSLCheck didn't get a response from the OrvaBSL"},
                      ProbeCase{"Firmware", "\r\n>", kBSLNotConnected,
                                "BSLCheck didn't get a response from the OrvaBSL"}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

// If the open itself fails, the negative errno is the result and there is no link to close, unlike
// a probe that ran and got no answer.
TEST_F(BSLConnectTest, BSLCheckOpenFailureIsReturned) {
  EXPECT_EQ(host_.BSLCheck(dir_.file("absent"), 9600), -ENOENT);
  EXPECT_FALSE(host_.connected());
  EXPECT_THAT(logText(), HasSubstr("BSLCheck received error while opening serial port (-2)"));
}

// The first part sends nothing: each bad argument must be caught before the port is used. The
// second part changes the peer's reply between commands to show how the end character and the
// first sign of an answer are judged.
TEST_F(BSLConnectTest, CommandLimitsAndJudging) {
  char answer[kMinAnswerBuffer];
  uint32_t ms = 0;
  // One number more than a frame can carry. At four digits each, 128 numbers fill the limit of 512
  // digits exactly; at five digits each, the same 128 need 640 and are refused.
  uint32_t numbers[129] = {};
  // The cast picks the overload that takes text, as a bare nullptr would fit the one taking
  // numbers too.
  EXPECT_EQ(host_.BSLCommand('g', static_cast<const char*>(nullptr), 0, '\r', answer, &ms), kBSLNotConnected);

  // Attaches, then answers every frame with `reply`.
  auto answering = [](std::string reply) {
    return [reply](const std::string& unit) {
      // The units of the connect keep their normal answers; only frames sent after the attach get
      // the reply under test.
      bool entry = unit.rfind("boot", 0) == 0 || unit.empty() || unit == "P";
      return entry ? WorkingLoaderAnswer(unit) : reply;
    };
  };
  ScriptedPeer peer = LoaderPeer(clock_, answering("+\r"));
  ASSERT_EQ(host_.BSLConnect(peer.port(), 9600, false, 1), kBSLOk);  // no version in "+\r"
  const size_t sent = peer.commands().size();

  EXPECT_EQ(host_.BSLCommand('X', numbers, 129, '\r', answer, &ms, false), kBSLOutOfRange);
  EXPECT_EQ(host_.BSLCommand('X', numbers, 128, '\r', answer, &ms, true), kBSLOutOfRange);  // 640 digits
  EXPECT_EQ(host_.BSLCommand('W', std::string(513, '0').c_str(), 513, '\r', answer, &ms), kBSLOutOfRange);
  // 'W' has to carry data, so a null text is an error. 'g' carries none, so in the next call it is
  // the null answer buffer that is refused.
  EXPECT_EQ(host_.BSLCommand('W', static_cast<const char*>(nullptr), 0, '\r', answer, &ms), kBSLMissingArgument);
  EXPECT_EQ(host_.BSLCommand('g', static_cast<const char*>(nullptr), 0, '\r', nullptr, &ms), kBSLMissingArgument);
  EXPECT_EQ(peer.commands().size(), sent);  // none of those sent anything

  // The result of an accepted command is the length of the answer, 2 for "+\r".
  EXPECT_EQ(host_.BSLCommand('X', numbers, 128, '\r', answer, &ms, false), 2);
  // Command letter, 512 digits, the dot and four checksum digits; the peer drops the closing
  // carriage return.
  EXPECT_EQ(peer.commands().back().size(), 1u + 512 + 1 + 4);
  peer.setResponder(answering("-\r"));
  // A refusal still leaves the answer in the buffer, so the caller can look at it.
  EXPECT_EQ(host_.BSLCommand('@', "1100", 4, '\r', answer, &ms), kBSLRefused);
  EXPECT_STREQ(answer, "-\r");
  peer.setResponder(answering("1+"));
  // Here the answer ends at '+' instead of a carriage return, so "1+" is complete with 2
  // characters.
  EXPECT_EQ(host_.BSLCommand('@', "1100", 4, '+', answer, &ms), 2);
  peer.setResponder(answering(""));
  EXPECT_EQ(host_.BSLCommand('@', "1100", 4, '\r', answer, &ms), kBSLNotConnected);
  EXPECT_GE(ms, 1000u);  // waited out the answer time-out
}

// The 750 and 175 come once per "boot" attempt, so a change of the retry count changes the length
// of this list.
TEST_F(BSLConnectTest, SilentInstrumentPausesAsTheProtocolSays) {
  ScriptedPeer peer = LoaderPeer(clock_, [](const std::string&) { return std::string(); });
  EXPECT_EQ(host_.BSLConnect(peer.port(), 9600, false, 2), kBSLNoLoader);
  // After opening; two "boot" attempts; the probe; the close.
  EXPECT_THAT(clock_.pauses(), ElementsAre(1000u, 750u, 175u, 750u, 175u, 1000u, 200u, 100u));
}

// After an update cut off in the loader, "boot" finds no firmware to answer,
// but the probe finds the loader running and the connect goes on.
TEST_F(BSLConnectTest, LoaderLeftRunningByACutOffUpdateIsFound) {
  ScriptedPeer peer = LoaderPeer(clock_, [](const std::string& unit) {
    if (unit.rfind("boot", 0) == 0) return std::string();
    if (unit.empty()) return std::string("?");
    return WorkingLoaderAnswer(unit);
  });
  EXPECT_EQ(host_.BSLConnect(peer.port(), 9600, false, 2), 123);
  // The probe's "?" stands for a loader already attached, so no "P" is sent and only the version
  // is asked for. The failed "boot" attempts stay in the log but no longer decide the result.
  EXPECT_THAT(peer.commands(), ElementsAre("boot OBSL", "boot OBSL", "", "g.0095"));
  EXPECT_TRUE(host_.connected());
  EXPECT_THAT(logText(), HasSubstr("BSLInvocation failed with error -112"));
  EXPECT_THAT(logText(), HasSubstr("BSLCheck found the OrvaBSL already active"));
  EXPECT_THAT(logText(), HasSubstr("BSLConnect connected to device running OrvaBSL version 123"));
}

// With the link already up, BSLCheck keeps the open port and only sets the new rate before it
// sends its carriage return.
TEST_F(BSLConnectTest, CheckOnAnOpenLinkChangesOnlyTheRate) {
  ScriptedPeer peer = LoaderPeer(clock_);
  ASSERT_EQ(host_.BSLConnect(peer.port(), 9600, false, 3), 123);
  peer.setResponder([](const std::string&) { return std::string("$"); });
  EXPECT_EQ(host_.BSLCheck(peer.port(), 38400), kBSLLoaderWaiting);
  EXPECT_TRUE(host_.isOpen());
  EXPECT_EQ(host_.baudRate(), 38400);
  EXPECT_EQ(peer.units().back().baud, 38400);
  // One open only: the link was not opened again.
  const std::string log = logText();
  // The first and the last match lie at the same place, so the log holds no second open.
  EXPECT_EQ(log.find("DSOpen successfully"), log.rfind("DSOpen successfully"));
}

// Scripted answers to the attach and to the version request, with the connect's result and the
// version the host must then report.
struct AnswerCase {
  const char* name;
  std::string attach;   // answer to "P"
  std::string version;  // answer to 'g'
  int32_t result;
  int32_t loaderVersion;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class BSLConnectAnswers : public BSLConnectTest, public ::testing::WithParamInterface<AnswerCase> {};

// "boot" and the carriage return are answered normally, so each case turns on its two answers
// alone.
TEST_P(BSLConnectAnswers, JudgeAttachAndVersion) {
  const AnswerCase& c = GetParam();
  ScriptedPeer peer = LoaderPeer(clock_, [&c](const std::string& unit) {
    if (unit == "P") return c.attach;
    if (unit.rfind("g.", 0) == 0) return c.version;
    return WorkingLoaderAnswer(unit);
  });
  EXPECT_EQ(host_.BSLConnect(peer.port(), 9600, false, 2), c.result);
  EXPECT_EQ(host_.loaderVersion(), c.loaderVersion);
  // A connect without a version still counts as connected; a negative result must leave no link
  // behind.
  EXPECT_EQ(host_.connected(), c.result > 0);
}

// In "+7+" the leading plus accepts the frame and the 7 is the version. "+ERROR" passes that first
// judgement too, but then holds no number, so it is an unexpected answer rather than a refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, BSLConnectAnswers,
    ::testing::Values(AnswerCase{"Version", "#", "+7+\r", 7, 7},
                      // A version must be above 0: the attempts pass without one.
                      AnswerCase{"VersionZero", "#", "+0+\r", kBSLOk, 0},
                      AnswerCase{"VersionNegative", "#", "+-3+\r", kBSLOk, 0},
                      // A plain "ERROR" is judged as a frame answer first: a refusal.
                      AnswerCase{"VersionError", "#", "ERROR\r", kBSLRefused, 0},
                      AnswerCase{"VersionAcceptedWithError", "#", "+ERROR\r", kBSLUnexpectedAnswer, 0},
                      AnswerCase{"AttachWithoutHash", "$", "+7+\r", kBSLUnexpectedAnswer, 0}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST_F(BSLConnectTest, StopRequestEndsTheConnectAtItsNextStep) {
  // Atomic, so that the responder may set it and the host's callback read it from different
  // threads.
  std::atomic<bool> stop{false};
  ScriptedPeer peer = LoaderPeer(clock_, [&stop](const std::string&) {
    stop = true;  // asked to stop once "boot" has gone out
    return std::string();
  });
  // The host asks this callback between its steps. Two of the three attempts are still left when
  // it turns true, yet neither they nor the probe are used.
  host_.SetConnectStop([&stop] { return stop.load(); });
  EXPECT_EQ(host_.BSLConnect(peer.port(), 9600, false, 3), kBSLCancelled);
  EXPECT_THAT(peer.commands(), ElementsAre("boot OBSL"));  // no second attempt, no probe
  EXPECT_FALSE(host_.isOpen());
  EXPECT_THAT(logText(), HasSubstr("BSLConnect failed to connect to device (error -40)"));
}

}  // namespace
