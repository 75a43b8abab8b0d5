// Each fault flag of the virtual instrument does exactly what it says.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "sim_fixture.h"
#include "temp_dir.h"

namespace {

// Each test starts a simulator with chosen fault flags, talks to it through the scripted host, and
// checks both the bytes that come back and the counters in the simulator's snapshot, since an
// answer alone does not show whether an erase was carried out. Some faults hold from the start or
// count frames, while the triggered ones wait for the nth line or frame that matches a text. Tests
// that need the loader go through the prompts first, so that frame1 is the first frame counted.
// Loops close the host and then the simulator before the next case starts.
class SimFaultsTest : public SimFixture {
 protected:
  // A plain function pointer takes only lambdas without captures, so tests whose fault depends on
  // a loop variable fill in SimOptions themselves and call StartSim.
  void StartWith(void (*set)(SimFaults&)) {
    SimOptions options = FastOptions();
    set(options.faults);
    StartSim(options);
  }
  // Frames 1..3 after attaching: the version request and the two information segments.
  const std::string frame1 = BuildFrame('g', "");
  // frame2 and frame3 carry different addresses, 0x1000 and 0x1080, so a test can tell a re-send
  // of one frame from a new frame.
  const std::string frame2 = AddressFrame('X', 0x1000);
  const std::string frame3 = AddressFrame('X', 0x1080);
};

TEST_F(SimFaultsTest, FirmwareAnswerFaults) {
  struct Case {
    const char* name;
    void (*set)(SimFaults&);
    const char* command;
    std::string answer;
  };
  // The extras come before the normal answer: echo returns the typed line with its carriage
  // return, and garbageBytes = 3 puts three 0xFF bytes ahead of the leading "\r".
  const Case cases[] = {
      {"no fault", [](SimFaults&) {}, "get -hver", "\rA\r>"},
      {"hardware revision", [](SimFaults& f) { f.hardwareRevision = 'C'; }, "get -hver", "\rC\r>"},
      {"battery", [](SimFaults& f) { f.batteryPercent = 12; }, "get -batt", "\r12\r>"},
      {"no loader", [](SimFaults& f) { f.noLoader = true; }, "boot OBSL", "\rOrvaBSL MISSING\r>"},
      {"echo", [](SimFaults& f) { f.echo = true; }, "get -ver", "get -ver\r\rHR 1.37\r>"},
      {"garbage", [](SimFaults& f) { f.garbageBytes = 3; }, "get -ver", "\xFF\xFF\xFF\rHR 1.37\r>"},
      {"silent", [](SimFaults& f) { f.silent = true; }, "get -ver", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWith(c.set);
    EXPECT_EQ(host_->Command(c.command, 300), c.answer);
    // StartSim builds the new simulator before it assigns over the old one, so without these
    // resets two would exist at once, with the old host still on the first port.
    host_.reset();
    sim_.reset();
  }
}

TEST_F(SimFaultsTest, SilentInstrumentIgnoresTheLoaderToo) {
  StartWith([](SimFaults& f) { f.silent = true; });
  // The whole way into the loader goes out in one piece, because StartLoader asserts on each
  // prompt and no prompt comes here.
  host_->Send("boot OBSL\r\rP");
  EXPECT_EQ(host_->Receive(300), "");
  EXPECT_EQ(sim_->Snapshot().mode, "firmware");
}

TEST_F(SimFaultsTest, StartsInTheAttachedLoader) {
  StartWith([](SimFaults& f) { f.startInLoader = true; });
  EXPECT_EQ(sim_->Snapshot().mode, "loader-attached");
  // No boot command is needed: a bare return already gets "?" instead of the "$" prompt, and the
  // next frame is answered as usual.
  host_->Send("\r");
  EXPECT_EQ(host_->Receive(300, '\r'), "?\r");
  EXPECT_EQ(host_->Frame(frame1), "+21+\r");
}

TEST_F(SimFaultsTest, DroppedAnswerStillCarriesOutTheFrame) {
  // The number counts frames as they arrive, not their content, so the same bytes sent again are
  // frame 3 and erase a second time.
  StartWith([](SimFaults& f) { f.dropAnswerFrame = 2; });
  StartLoader();
  EXPECT_EQ(host_->Frame(frame1), "+21+\r");
  EXPECT_EQ(host_->Frame(frame2, 300), "");
  EXPECT_EQ(sim_->Snapshot().infoErases, 1u);
  EXPECT_EQ(host_->Frame(frame2), "+\r") << "a re-send is frame 3 and is answered";
  EXPECT_EQ(sim_->Snapshot().infoErases, 2u);
}

TEST_F(SimFaultsTest, RefusedFrameIsRefusedNTimesAcrossOtherFrames) {
  // Here the refusal sticks to the content of frame 2. The arrivals are frame1 accepted, frame2
  // refused, frame3 accepted, frame2 refused twice, then accepted: six received, three refused,
  // two erases.
  StartWith([](SimFaults& f) {
    f.refuseFrame = 2;
    f.refuseCount = 3;
  });
  StartLoader();
  EXPECT_EQ(host_->Frame(frame1), "+21+\r");
  EXPECT_EQ(host_->Frame(frame2), "-\r");
  EXPECT_EQ(host_->Frame(frame3), "+\r") << "other frames go through meanwhile";
  EXPECT_EQ(host_->Frame(frame2), "-\r");
  EXPECT_EQ(host_->Frame(frame2), "-\r");
  EXPECT_EQ(host_->Frame(frame2), "+\r") << "three refusals in all";
  const SimSnapshot state = sim_->Snapshot();
  EXPECT_EQ(state.infoErases, 2u) << "the refused re-sends erased nothing";
  EXPECT_EQ(state.framesReceived, 6u);
}

TEST_F(SimFaultsTest, CutCableSilencesEverythingUntilAPowerCycle) {
  StartWith([](SimFaults& f) { f.cutAfterFrames = 2; });
  StartLoader();
  EXPECT_EQ(host_->Frame(frame1), "+21+\r");
  EXPECT_EQ(host_->Frame(frame2), "+\r") << "frame 2 is answered, then the cable goes";
  EXPECT_EQ(host_->Frame(frame3, 300), "");
  // A bare return stays unanswered as well, so the silence is not limited to frames.
  host_->Send("\r");
  EXPECT_EQ(host_->Receive(200), "");
  SimSnapshot state = sim_->Snapshot();
  EXPECT_TRUE(state.cableCut);
  EXPECT_EQ(state.infoErases, 1u) << "frame 3 never reached the instrument";
  EXPECT_EQ(state.framesReceived, 2u);

  // Only an information segment was erased, so the firmware can start again; the power cycle also
  // clears cableCut.
  sim_->PowerCycle();
  ASSERT_TRUE(WaitForMode("firmware")) << "the image was left complete";
  EXPECT_EQ(host_->Command("get -ver"), "\rHR 1.37\r>");
  EXPECT_FALSE(sim_->Snapshot().cableCut);
}

TEST_F(SimFaultsTest, HangUpClosesTheLineAfterFrameK) {
  StartWith([](SimFaults& f) { f.hangUpAfterFrames = 2; });
  // The path is kept from before the hang-up, to check afterwards that this very port has
  // disappeared.
  const std::string path = sim_->SlavePath();
  StartLoader();
  EXPECT_EQ(host_->Frame(frame1), "+21+\r");
  EXPECT_EQ(host_->Frame(frame2), "+\r") << "the answer to frame K still arrives";
  host_->Send(frame3);
  EXPECT_TRUE(host_->HungUp(1000));
  ASSERT_TRUE(WaitForMode("unplugged"));
  EXPECT_EQ(sim_->Snapshot().infoErases, 1u) << "frame 3 was never heard";
  host_.reset();
  struct stat st {};
  EXPECT_NE(stat(path.c_str(), &st), 0) << "the port is gone";
}

// ---- A fault that starts at a given command

struct TriggerCase {
  const char* name;
  SimTriggeredFault fault;
  // The second "get -batt" arms the fault: what it, the third and then
  // another command get.
  std::string armingAnswer;
  std::string sameAnswer;
  // Only the cut cable changes this answer; the other faults stay bound to the line that matches.
  std::string otherAnswer;
};

TEST_F(SimFaultsTest, ATriggeredFaultStartsAtTheNthMatchingLineAndEndsWithAPowerCycle) {
  // A hex escape takes in every hex digit after it, so each one here is followed by a character
  // that is not a hex digit. The leading "\r" and closing "\r>" of a normal answer are kept.
  const std::string garbled = "\r\xFE%~\x13&\xFFq\x7F\r>";
  const TriggerCase cases[] = {
      {"silence", SimTriggeredFault::Silence, "", "", "\rA\r>"},
      {"garbage", SimTriggeredFault::Garbage, garbled, garbled, "\rA\r>"},
      {"refusal", SimTriggeredFault::Refusal, "\rERROR\r>", "\rERROR\r>", "\rA\r>"},
      {"cut cable", SimTriggeredFault::CutCable, "", "", ""},
  };
  for (const TriggerCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimOptions options = FastOptions();
    // With a count of 2 the first "get -batt" gets its normal answer and the second is already
    // hit.
    options.faults.trigger = {c.fault, "get -batt", 2};
    StartSim(options);
    EXPECT_EQ(host_->Command("get -batt"), "\r85\r>") << "the first one passes";
    EXPECT_FALSE(sim_->Snapshot().faultTriggered);
    EXPECT_EQ(host_->Command("get -batt", 200), c.armingAnswer);
    EXPECT_EQ(host_->Command("get -batt", 200), c.sameAnswer);
    EXPECT_EQ(host_->Command("get -hver", 200), c.otherAnswer);
    EXPECT_TRUE(sim_->Snapshot().faultTriggered);
    EXPECT_EQ(sim_->Snapshot().cableCut, c.fault == SimTriggeredFault::CutCable);

    sim_->PowerCycle();
    // The mode is "firmware" before the power cycle too, so waiting for the mode alone could
    // return at once; the restart count shows that the restart has happened.
    ASSERT_TRUE(sim_->WaitFor([](const SimSnapshot& s) { return s.restarts > 0 && s.mode == "firmware"; }, 2000));
    EXPECT_EQ(host_->Command("get -batt"), "\r85\r>") << "the fault is over and never comes back";
    host_.reset();
    sim_.reset();
  }
}

TEST_F(SimFaultsTest, ATriggeredFaultOnLoaderFrames) {
  // Silence: the erase is carried out, unanswered; refusal: not carried out.
  const struct {
    SimTriggeredFault fault;
    std::string answer;
    // Garbage counts as carried out, like silence: only the answer is spoiled. A cut cable keeps
    // the matching frame itself from taking effect, so it erases nothing.
    uint32_t erases;
  } cases[] = {
      {SimTriggeredFault::Silence, "", 1},
      {SimTriggeredFault::Garbage, "\xFE%~\x13&\xFFq\x7F\r", 1},
      {SimTriggeredFault::Refusal, "-\r", 0},
      {SimTriggeredFault::CutCable, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    SimOptions options = FastOptions();
    // "X" matches the letter that frame2 is built with, so frame1, built with 'g', passes and the
    // first erase frame sets off the fault.
    options.faults.trigger = {c.fault, "X", 1};
    StartSim(options);
    StartLoader();
    EXPECT_EQ(host_->Frame(frame1), "+21+\r");
    EXPECT_EQ(host_->Frame(frame2, 300), c.answer);
    EXPECT_EQ(sim_->Snapshot().infoErases, c.erases);
    host_.reset();
    sim_.reset();
  }
}

TEST_F(SimFaultsTest, ATriggeredHangUpClosesTheLineUntilTheInstrumentIsPluggedInAgain) {
  TempDir dir;
  SimOptions options = FastOptions();
  options.linkPath = dir.file("port");
  options.faults.trigger = {SimTriggeredFault::HangUp, "post", 1};
  StartSim(options);
  host_->Send("post\r");
  EXPECT_TRUE(host_->HungUp(1000));
  ASSERT_TRUE(WaitForMode("unplugged"));
  host_.reset();
  struct stat st {};
  // lstat looks at the link itself, so a link left behind that points nowhere would still be found
  // and fail the check.
  EXPECT_NE(lstat(options.linkPath.c_str(), &st), 0) << "the port is gone";

  ASSERT_EQ(sim_->Replug(), 1);
  EXPECT_EQ(sim_->Replug(), 0) << "it is plugged in already";
  ASSERT_TRUE(WaitForMode("firmware"));
  // The host opens the link instead of calling OpenHost, which uses SlavePath, so this also shows
  // that replugging made the link again.
  host_ = std::make_unique<ScriptedHost>(options.linkPath);
  ASSERT_TRUE(host_->ok());
  // The same line that caused the hang-up is now answered, so replugging does not arm the fault
  // again.
  EXPECT_EQ(host_->Command("post"), "\rCode Good!\r>");
  EXPECT_TRUE(sim_->Snapshot().hostHolding);
}

TEST_F(SimFaultsTest, FaultsCombine) {
  StartWith([](SimFaults& f) {
    f.echo = true;
    f.garbageBytes = 1;
    f.hardwareRevision = 'C';
    f.dropAnswerFrame = 1;
  });
  // The order is fixed: the echo, then the garbage byte, then the answer.
  EXPECT_EQ(host_->Command("get -hver", 300), "get -hver\r\xFF\rC\r>");
  host_->Send("boot OBSL\r");
  // StartLoader would fail on the garbage bytes, so the steps are done by hand. The boot answer
  // ends in "$$" and this read stops at the first '$'; the second read takes the rest, or it would
  // be mistaken for the next prompt.
  host_->Receive(300, '$');
  host_->Receive(50);
  host_->Send("\r");
  EXPECT_EQ(host_->Receive(300, '$'), "\xFF$");
  host_->Send("P");
  EXPECT_EQ(host_->Receive(300, '#'), "\xFF#");
  EXPECT_EQ(host_->Frame(frame1, 300), "") << "the loader does not echo; frame 1 is dropped";
  // The re-send is frame 2, past the dropped one, and its answer again has the garbage byte in
  // front.
  EXPECT_EQ(host_->Frame(frame1), "\xFF+21+\r");
}

}  // namespace
