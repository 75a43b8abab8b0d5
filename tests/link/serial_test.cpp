/*
 * Drives a real OrvaSerial over a pseudo-terminal pair, with the test playing the device on the
 * master side. The fixture opens the link on the slave side before each of its tests, which then
 * check return codes, bytes, log text, elapsed time and processor time. Waits and writes may call
 * an event pump installed for the calling thread, so tests that install one put the previous one
 * back. The last tests need no port: they cover pauses, the pump's tie to its thread and the time
 * zone offset.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <sys/resource.h>
#include <termios.h>
#include <thread>

#include "orva_serial.h"
#include "pty_pair.h"
#include "temp_dir.h"

namespace {

// Counts user and system time of the calling thread alone, so the work of a peer thread does not
// blur a check for busy looping.
double threadCpuMs() {
  struct rusage usage {};
  getrusage(RUSAGE_THREAD, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

class SerialTest : public ::testing::Test {
 protected:
  // The order of these members matters: link holds a pointer to log, and log writes into dir.
  // Members are destroyed in reverse, so the link goes before the log it uses.
  TempDir dir;
  OrvaLog log{dir.file("serial.log"), 40};
  PtyPair pty;
  OrvaSerial link{&log};

  // A failed ASSERT here keeps the test body from running, so each test may take the link as open
  // at 9600 baud.
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(link.DSOpen(pty.slaveName(), 9600), 1);
  }

  std::string logText() { return ReadWholeFile(log.fileName()); }

  // Returns just the bytes DSRead counted, which may be none; the return code is handed out only
  // when asked for.
  std::string read(uint32_t capacity, int32_t* result = nullptr) {
    std::string out(capacity, '\0');
    uint32_t count = 0;
    int32_t rc = link.DSRead(out.data(), capacity, &count);
    if (result) *result = rc;
    out.resize(count);
    return out;
  }
};

// On Linux both ends of a pseudo-terminal share the slave's line settings, so the master shows the
// rate the link has set.
speed_t masterSpeed(const PtyPair& pty) {
  struct termios tio {};
  tcgetattr(pty.master(), &tio);
  return cfgetospeed(&tio);
}

TEST_F(SerialTest, OpenConfiguresRawLineAtRequestedRate) {
  struct termios tio {};
  ASSERT_EQ(tcgetattr(pty.master(), &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), B9600);
  // CSIZE is a mask of several bits, so the character size must be compared as a whole and not
  // tested for being nonzero.
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS));
  EXPECT_TRUE(tio.c_cflag & CLOCAL);
  EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO));
  EXPECT_FALSE(tio.c_iflag & (IXON | IXOFF | ICRNL));
  EXPECT_EQ(link.baudRate(), 9600);
  EXPECT_NE(logText().find(pty.slaveName() + ": DSOpen successfully opened and configured comm port at 9600 baud"),
            std::string::npos);
}

TEST_F(SerialTest, OpenWithBaudZeroMeansNineSixHundred) {
  link.DSClose();
  ASSERT_EQ(link.DSOpen(pty.slavePath(), 0), 1);  // an absolute path works as a name too
  EXPECT_EQ(link.baudRate(), 9600);
  EXPECT_EQ(masterSpeed(pty), B9600);
}

TEST_F(SerialTest, OpenOfOpenLinkClosesFirst) {
  EXPECT_EQ(link.DSOpen(pty.slaveName(), 38400), 1);
  EXPECT_EQ(masterSpeed(pty), B38400);
  std::string text = logText();
  EXPECT_NE(text.find("OrvaSerial: DSOpen found port \""), std::string::npos);
  EXPECT_NE(text.find("DSClose closed comm port"), std::string::npos);
}

TEST_F(SerialTest, OpenOfMissingPortReturnsNegatedErrno) {
  OrvaSerial other(&log);
  EXPECT_EQ(other.DSOpen("ttyDoesNotExist99", 9600), -ENOENT);
  EXPECT_NE(logText().find("ttyDoesNotExist99: DSOpen failed to open comm port (error 2)"), std::string::npos);
}

// The probe reports a held port just as a second open does. Once the port is free the probe gives
// 1 and does not keep it, or the open that follows would fail.
TEST_F(SerialTest, SecondOpenOfHeldPortIsBusy) {
  OrvaSerial other(&log);
  EXPECT_EQ(other.DSOpen(pty.slaveName(), 9600), -EBUSY);
  EXPECT_EQ(SerialProbePort(pty.slavePath()), -EBUSY);
  link.DSClose();
  EXPECT_EQ(SerialProbePort(pty.slavePath()), 1);
  EXPECT_EQ(other.DSOpen(pty.slaveName(), 9600), 1);
}

TEST_F(SerialTest, WaitCollectsAnswerArrivingInTwoPieces) {
  std::thread peer([&] {
    pty.send("OK");
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    pty.send("\r");
  });
  EXPECT_EQ(link.DSWait(1000, '\r'), '\r');
  peer.join();
  pty.send("late");  // must not be read: the wait found its character
  // The first read hands over only what the wait collected; bytes still in the line come with the
  // next read.
  EXPECT_EQ(read(20), "OK\r");
  EXPECT_EQ(read(20), "late");
}

TEST_F(SerialTest, ReadShorterThanCollectedAnswerDropsTheRest) {
  pty.send("0123456789A\r");
  ASSERT_EQ(link.DSWait(1000, '\r'), '\r');
  // The wait collected twelve bytes and the read takes five. The other seven, "6789A\r", are gone,
  // so the next read starts with fresh input.
  EXPECT_EQ(read(5), "01234");
  pty.send("next");
  EXPECT_EQ(read(20), "next");
}

TEST_F(SerialTest, PurgeKeepsPendingFlag) {
  pty.send("AB>");
  ASSERT_EQ(link.DSWait(1000, '>'), '>');
  pty.send("queued");
  // Gives the bytes time to reach the driver's queue, so that the purge has something to flush
  // there.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(link.DSPurge(1), 0);
  // A value DSRead would not return here, so the later check proves that it came back with 0. That
  // read still answers for the purged wait, with no bytes.
  int32_t rc = 99;
  EXPECT_EQ(read(20, &rc), "");
  EXPECT_EQ(rc, 0);
  // The driver queue was flushed too.
  EXPECT_EQ(read(20), "");
}

TEST_F(SerialTest, WaitThatNeverSeesItsCharacter) {
  pty.send("partial");
  uint32_t start = DSMilliseconds();
  EXPECT_EQ(link.DSWait(300, '\r'), 0);
  uint32_t elapsed = DSMilliseconds() - start;
  EXPECT_GT(elapsed, 300u);
  EXPECT_LT(elapsed, 900u);
  pty.send("more");
  // After a wait that failed, the collected bytes are kept and the read adds what has arrived
  // since, unlike the read after a successful wait.
  EXPECT_EQ(read(20), "partialmore");
  EXPECT_NE(logText().find("DSWait read 7 bytes, but never found '\r' in"), std::string::npos);
}

TEST_F(SerialTest, WriteReachesPeerAndLogsByteCount) {
  uint32_t written = 0;
  EXPECT_EQ(link.DSWrite("get -ver\r", 9, &written), 9);
  EXPECT_EQ(written, 9u);
  EXPECT_EQ(pty.receive(1000, '\r'), "get -ver\r");
  EXPECT_NE(logText().find("DSWrite wrote 9 bytes"), std::string::npos);
}

TEST_F(SerialTest, HostBaud) {
  // The result tells whether anything changed: 0 when the line already has the rate, 1 when a new
  // one was set. A refused rate leaves the old one in force.
  EXPECT_EQ(link.DSHostBaud(9600), 0);
  EXPECT_EQ(link.DSHostBaud(38400), 1);
  EXPECT_EQ(masterSpeed(pty), B38400);
  EXPECT_EQ(link.baudRate(), 38400);
  EXPECT_EQ(link.DSHostBaud(12345), -EINVAL);
  EXPECT_EQ(link.baudRate(), 38400);
  EXPECT_NE(logText().find("DSHostBaud failed to apply new baud rate \"12345\" (error 22)"), std::string::npos);

  OrvaSerial unnamed(&log);
  EXPECT_EQ(unnamed.DSHostBaud(9600), -6);
}

TEST_F(SerialTest, OperationsOnNeverOpenedLink) {
  OrvaSerial closed(&log);
  uint32_t n = 0;
  char buffer[8];
  EXPECT_EQ(closed.DSWrite("x", 1, &n), -21);
  // A read on a link that was never opened has its own code, -60, while write and wait give -21.
  // Closing such a link is no error and gives 0.
  EXPECT_EQ(closed.DSRead(buffer, sizeof buffer, &n), -60);
  EXPECT_EQ(closed.DSWait(100, '>'), -21);
  EXPECT_EQ(closed.DSClose(), 0);
  EXPECT_NE(logText().find("OrvaSerial: DSWrite tried to write to a closed port"), std::string::npos);
  EXPECT_NE(logText().find("OrvaSerial: DSWait tried to operate on a closed port"), std::string::npos);
}

// An unplugged adapter: the line is hung up in the middle of a long wait.
TEST_F(SerialTest, HangUpEndsWaitPromptlyWithoutSpinning) {
  std::thread peer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pty.hangUp();
  });
  double cpuBefore = threadCpuMs();
  uint32_t start = DSMilliseconds();
  EXPECT_EQ(link.DSWait(5000, '>'), -21);
  uint32_t elapsed = DSMilliseconds() - start;
  double cpu = threadCpuMs() - cpuBefore;
  peer.join();
  EXPECT_LT(elapsed, 1500u);
  // A hung-up line returns from a poll or read at once, so a wait that kept retrying until its
  // 5000 ms ran out would burn processor time.
  EXPECT_LT(cpu, 100.0);
  EXPECT_NE(logText().find("DSWait ReadFile failed (error"), std::string::npos);

  int32_t rc = 0;
  read(10, &rc);
  // The link still counts as open after the hang-up: the read fails with -21, not the -60 of a
  // closed link, and DSClose has something to close.
  EXPECT_EQ(rc, -21);
  EXPECT_EQ(link.DSClose(), 1);
}

// A long wait lets the front end have its events after six empty reads. An
// answer that arrives then is taken as soon as it is there, whether a front
// end waits for its events the whole slice it is given or none is installed.
TEST_F(SerialTest, LateAnswerIsTakenAtOnce) {
  for (bool withPump : {true, false}) {
    SCOPED_TRACE(withPump ? "event pump" : "no event pump");
    std::atomic<uint32_t> sentAt{0};
    auto sendAnswer = [&] {
      // Set before the bytes go out, so an answer can never be seen while sentAt is still 0. It is
      // atomic because the peer thread writes it in the second round.
      sentAt = DSMilliseconds();
      pty.send("+\r");
    };
    EventPumpHook previous;
    std::thread peer;
    if (withPump) {
      previous = DSSetEventPump([&](uint32_t ms) {
        // The pump runs inside DSWait on this same thread. Only its first call sends; after that
        // it sleeps through each slice, as a front end without events would.
        if (sentAt == 0) sendAnswer();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      });
    } else {
      previous = DSSetEventPump({});
      peer = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(650));  // inside the first quiet step
        sendAnswer();
      });
    }
    const double cpuBefore = threadCpuMs();
    EXPECT_EQ(link.DSWait(1000, '\r'), '\r');
    const uint32_t late = DSMilliseconds() - sentAt;
    const double cpu = threadCpuMs() - cpuBefore;
    if (peer.joinable()) peer.join();
    DSSetEventPump(previous);
    EXPECT_NE(sentAt, 0u);
    EXPECT_LT(late, 100u);  // a blind step would hold the answer up to 200 ms
    if (!withPump) {
      EXPECT_LT(cpu, 50.0);
    }
    EXPECT_EQ(read(20), "+\r");
  }
}

TEST_F(SerialTest, FullBufferWithAShortWaitDoesNotSpin) {
  // No '\r' is among these bytes and they are enough to fill the read buffer. The line then stays
  // readable with no room to read into, so waiting for readability alone would return at once,
  // again and again.
  pty.send(std::string(3000, 'x'));
  const double cpuBefore = threadCpuMs();
  const uint32_t start = DSMilliseconds();
  EXPECT_EQ(link.DSWait(300, '\r'), 0);
  const uint32_t elapsed = DSMilliseconds() - start;
  const double cpu = threadCpuMs() - cpuBefore;
  EXPECT_GT(elapsed, 300u);
  EXPECT_LT(elapsed, 900u);
  EXPECT_LT(cpu, 50.0);
  EXPECT_EQ(read(OrvaSerial::kReadBufferSize), std::string(OrvaSerial::kReadBufferSize, 'x'));
}

// A peer that stops reading: once the line holds all it can, a write fails
// at its deadline (10 ms per byte + 100 ms), and the front end's events run
// in slices of at most 100 ms meanwhile.
TEST_F(SerialTest, WriteToAPeerThatStopsReadingFailsAtItsDeadline) {
  std::atomic<uint32_t> longestSlice{0};
  std::atomic<int> pumpCalls{0};
  EventPumpHook previous = DSSetEventPump([&](uint32_t ms) {
    ++pumpCalls;
    if (ms > longestSlice) longestSlice = ms;
    // Sleeps through the whole slice, so the deadline has to hold with the pump's time included.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  });
  const std::string chunk(32, 'w');  // a deadline of 420 ms
  uint32_t written = 0;
  int32_t rc = 0;
  uint32_t elapsed = 0;
  // The early writes succeed while the line still has room. The bound, 3.2 million bytes in all,
  // only keeps the test from running forever if no write ever fails.
  for (int i = 0; i < 100000; ++i) {
    const uint32_t start = DSMilliseconds();
    rc = link.DSWrite(chunk.data(), static_cast<uint32_t>(chunk.size()), &written);
    // Overwritten on each pass, so after the break it holds the time of the failed write alone.
    elapsed = DSMilliseconds() - start;
    if (rc != static_cast<int32_t>(chunk.size())) break;
  }
  DSSetEventPump(previous);
  EXPECT_EQ(rc, -21);
  EXPECT_LT(written, chunk.size());
  EXPECT_GE(elapsed, 420u);
  EXPECT_LT(elapsed, 1000u);
  EXPECT_GT(pumpCalls, 0);
  EXPECT_LE(longestSlice, 100u);
  EXPECT_NE(logText().find("DSWrite WriteFile failed (error " + std::to_string(ETIMEDOUT) + ")"), std::string::npos);
}

// A silent line: the front end's waiting events run after every empty
// read, never more than about 100 ms apart, and take no time of the wait.
TEST_F(SerialTest, AWaitLetsWaitingEventsRunAfterEveryEmptyRead) {
  std::vector<uint32_t> calls;
  EventPumpHook previous = DSSetEventPump([&](uint32_t ms) {
    // Only calls with 0 count: they ask for waiting events to be run without spending time. The
    // pump runs on this thread, so the vector needs no lock.
    if (ms == 0) calls.push_back(DSMilliseconds());
  });
  const uint32_t start = DSMilliseconds();
  EXPECT_EQ(link.DSWait(350, '>'), 0);
  DSSetEventPump(previous);
  ASSERT_GE(calls.size(), 3u);
  uint32_t last = start;
  for (uint32_t at : calls) {
    // The limit leaves 50 ms of slack over the intended spacing for a busy machine. The first gap
    // is measured from the start of the wait.
    EXPECT_LE(at - last, 150u);
    last = at;
  }
}

TEST(DSPause, PumpRunsOnlyFromOneHundredSeventyMilliseconds) {
  std::atomic<int> calls{0};
  EventPumpHook previous = DSSetEventPump([&](uint32_t remaining) {
    ++calls;
    // The pump is told the time left, which can never be more than the whole pause of 175 ms.
    EXPECT_LE(remaining, 175u);
  });
  uint32_t start = DSMilliseconds();
  DSPause(150);
  EXPECT_EQ(calls, 0);
  EXPECT_GE(DSMilliseconds() - start, 150u);
  start = DSMilliseconds();
  DSPause(175);
  EXPECT_GE(DSMilliseconds() - start, 175u);
  EXPECT_GT(calls, 0);
  DSSetEventPump(previous);
}

// Updates on several threads each pause with their own front end's pump:
// a pump installed on one thread is never run by a pause on another.
TEST(DSPause, EachThreadRunsOnlyItsOwnPump) {
  std::atomic<int> mine{0}, theirs{0};
  EventPumpHook previous = DSSetEventPump([&](uint32_t) { ++mine; });
  std::thread other([&] {
    EXPECT_FALSE(DSHasEventPump());
    DSSetEventPump([&](uint32_t) { ++theirs; });
    // Long enough for a pump to run, so a zero count for the other thread's pump means something.
    DSPause(200);
    DSSetEventPump({});
  });
  other.join();
  EXPECT_GT(theirs, 0);
  EXPECT_EQ(mine, 0);
  // This thread's pump must have survived the other thread installing and removing its own.
  DSPause(200);
  EXPECT_GT(mine, 0);
  DSSetEventPump(previous);
}

TEST(DSTimeZoneOffset, IncludesDaylightSavingHour) {
  struct Case {
    const char* tz;
    int standard;  // offset without daylight saving
  };
  // In a TZ string the sign counts westward: CET-1 is one hour east of UTC, or 3600, and PST8 is
  // eight hours west, or -28800.
  const Case cases[] = {{"UTC0", 0}, {"CET-1CEST,M3.5.0,M10.5.0/3", 3600}, {"PST8PDT,M3.2.0,M11.1.0", -28800}};
  const char* saved = getenv("TZ");
  // Copied because the setenv calls below may invalidate the text getenv points to; afterwards the
  // pointer itself is only tested for null.
  std::string savedTz = saved ? saved : "";
  for (const Case& c : cases) {
    setenv("TZ", c.tz, 1);
    tzset();
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    // The expected value follows today's date: CET gives 3600 in winter and 7200 while daylight
    // saving is on.
    int expected = c.standard + (local.tm_isdst > 0 ? 3600 : 0);
    EXPECT_EQ(DSTimeZoneOffset(), expected) << c.tz;
    EXPECT_EQ(DSTimeZoneOffset(), static_cast<int>(local.tm_gmtoff)) << c.tz;
  }
  // An unset TZ is not the same as an empty one, so the variable is removed again if it was not
  // there before.
  if (saved) setenv("TZ", savedTz.c_str(), 1); else unsetenv("TZ");
  tzset();
}

}  // namespace
