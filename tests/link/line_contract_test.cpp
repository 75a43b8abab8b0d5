// What every serial line under the link promises, checked on each kind: a
// local port (the termios line on a pseudo-terminal), a port in memory, and
// a pseudo-terminal served by ser2net on loopback as an rfc2217:// and a
// socket:// port. The far end of the line is played by the test: it hears
// what the host writes, answers, hangs up, or makes the device vanish.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "line_clock.h"
#include "line_forms.h"
#include "line_speed.h"
#include "memory_line.h"
#include "pty_pair.h"
#include "ser2net_server.h"
#include "serial_line.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace {

// The far end of a line, and the clock the host keeps on it.
class FarEnd {
 public:
  virtual ~FarEnd() = default;
  virtual std::string portName() const = 0;
  // Bytes towards the host, on their way at once.
  virtual void send(const std::string& bytes) = 0;
  // What the host wrote that arrived here, up to `until` or for `ms`.
  virtual std::string heard(uint32_t ms, char until) = 0;
  // The rate the host set; 0 when it cannot be told.
  virtual int hostRate() const = 0;
  // Whether the host can change the rate (a socket:// port keeps its server's).
  virtual bool setsRate() const { return true; }
  // What opening a port that is not there gives.
  virtual int32_t missingError() const { return -ENOENT; }
  // Why the far end could not be set up ("" when it is ready).
  virtual std::string failure() const { return std::string(); }
  // The line closes from this end; the port's name stays.
  virtual void hangUp() = 0;
  // The device and its name go away.
  virtual void vanish() = 0;
  virtual LineClock& clock() = 0;
};

// A pseudo-terminal: the test holds the master.
class PtyEnd : public FarEnd {
 public:
  std::string portName() const override { return pty_.slavePath(); }
  void send(const std::string& bytes) override { pty_.send(bytes); }
  std::string heard(uint32_t ms, char until) override { return pty_.receive(ms, until); }
  int hostRate() const override { return LineRate(pty_.master()); }
  void hangUp() override { pty_.hangUp(); }
  // Closing the master removes the slave's device node.
  void vanish() override { pty_.hangUp(); }
  LineClock& clock() override { return SystemClock(); }

 private:
  PtyPair pty_;
};

// A port in memory whose peer records what it hears.
class MemoryEnd : public FarEnd, public MemoryPeer {
 public:
  MemoryEnd() : port_(std::make_unique<MemoryPort>("contract", *this, clock_)) {}
  std::string portName() const override { return "memory:contract"; }
  void send(const std::string& bytes) override { port_->Send(bytes, port_->Now()); }
  std::string heard(uint32_t, char) override { return std::exchange(heard_, std::string()); }
  int hostRate() const override { return static_cast<int>(port_->hostBaud()); }
  void hangUp() override { port_->Unplug(); }
  void vanish() override { port_.reset(); }
  LineClock& clock() override { return clock_; }

  void Receive(MemoryPort&, const std::string& bytes, uint64_t) override { heard_ += bytes; }

 private:
  VirtualClock clock_;
  std::unique_ptr<MemoryPort> port_;
  std::string heard_;
};

// A pseudo-terminal served by ser2net on a loopback port: the test holds
// the master. Stopping the server cuts the line; it stays stopped when the
// device vanishes, so nothing answers on the port.
class NetworkEnd : public FarEnd {
 public:
  explicit NetworkEnd(Ser2netServer::Protocol protocol)
      : protocol_(protocol), server_(pty_.slavePath(), dir_.file("ser2net"), protocol) {
    failure_ = server_.Start();
  }
  std::string portName() const override { return server_.PortName(); }
  void send(const std::string& bytes) override { pty_.send(bytes); }
  std::string heard(uint32_t ms, char until) override { return pty_.receive(ms, until); }
  int hostRate() const override { return LineRate(pty_.master()); }
  bool setsRate() const override { return protocol_ == Ser2netServer::Protocol::Rfc2217; }
  int32_t missingError() const override { return -ECONNREFUSED; }
  std::string failure() const override { return failure_; }
  void hangUp() override { server_.Stop(); }
  void vanish() override { server_.Stop(); }
  LineClock& clock() override { return SystemClock(); }

 private:
  Ser2netServer::Protocol protocol_;
  TempDir dir_;
  PtyPair pty_;
  Ser2netServer server_;
  std::string failure_;
};

struct LineKind {
  const char* name;
  std::function<std::unique_ptr<FarEnd>()> make;
};

class LineContractTest : public ::testing::TestWithParam<LineKind> {
 protected:
  void SetUp() override {
    end = GetParam().make();
    ASSERT_EQ(end->failure(), "");
  }

  // A line on the port, opened at `baud`.
  std::unique_ptr<SerialLine> Opened(int32_t baud = 9600) {
    std::unique_ptr<SerialLine> line = MakeSerialLine(end->portName(), end->clock());
    LineOpenError error;
    EXPECT_EQ(line->Open(baud, &error), 1);
    EXPECT_EQ(error.kind, LineOpenFailure::None);
    return line;
  }
  // Everything that arrives within `ms` of the clock.
  std::string ReadFor(SerialLine& line, uint32_t ms) {
    std::string got;
    const uint32_t start = end->clock().Milliseconds();
    while (end->clock().Milliseconds() - start < ms) {
      if (line.WaitReady(LineDirection::Input, 10) < 0) break;
      char buffer[64];
      const int32_t n = line.Read(buffer, sizeof buffer);
      if (n < 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  // Whether the line says within `ms` that everything written has left.
  bool SentWithin(SerialLine& line, uint32_t ms) {
    const uint32_t start = end->clock().Milliseconds();
    for (;;) {
      if (line.Unsent() == 0) return true;
      if (end->clock().Milliseconds() - start >= ms) return false;
      end->clock().Sleep(1);
    }
  }

  std::unique_ptr<FarEnd> end;
};

TEST_P(LineContractTest, OpensExclusivelyAtItsRateAndChangesRateInPlace) {
  const int32_t firstRate = end->setsRate() ? 19200 : 9600;
  std::unique_ptr<SerialLine> line = Opened(firstRate);
  EXPECT_EQ(end->hostRate(), firstRate);

  // A second open of a held port: in use, until the first lets go.
  std::unique_ptr<SerialLine> second = MakeSerialLine(end->portName(), end->clock());
  LineOpenError error;
  EXPECT_LT(second->Open(9600, &error), 0);
  EXPECT_EQ(error.kind, LineOpenFailure::InUse);
  LineOpenFailure probed = LineOpenFailure::None;
  EXPECT_LT(ProbeSerialPort(end->portName(), &probed), 0);
  EXPECT_EQ(probed, LineOpenFailure::InUse);

  if (end->setsRate()) {
    EXPECT_EQ(line->SetRate(57600), 0);
    EXPECT_EQ(end->hostRate(), 57600);
  } else {
    // A line whose rate is fixed refuses another and stays usable.
    EXPECT_EQ(line->SetRate(57600), -EINVAL);
    EXPECT_EQ(line->SetRate(9600), 0);
    EXPECT_EQ(end->hostRate(), 9600);
  }
  EXPECT_EQ(line->Close(), 1);
  EXPECT_EQ(ProbeSerialPort(end->portName(), &probed), 1);
  EXPECT_EQ(second->Open(9600, &error), 1);
}

TEST_P(LineContractTest, APortThatIsNotThereIsNotAvailable) {
  const std::string name = end->portName();
  end->vanish();
  std::unique_ptr<SerialLine> line = MakeSerialLine(name, end->clock());
  LineOpenError error;
  EXPECT_EQ(line->Open(9600, &error), end->missingError());
  EXPECT_EQ(error.kind, LineOpenFailure::NotAvailable);
  LineOpenFailure probed = LineOpenFailure::None;
  EXPECT_EQ(ProbeSerialPort(name, &probed), end->missingError());
  EXPECT_EQ(probed, LineOpenFailure::NotAvailable);
}

TEST_P(LineContractTest, WrittenBytesLeaveAndArrivingBytesAreRead) {
  std::unique_ptr<SerialLine> line = Opened();
  const std::string command = "get -ver\r";
  ASSERT_EQ(line->Write(command.data(), static_cast<uint32_t>(command.size())), static_cast<int32_t>(command.size()));
  EXPECT_EQ(line->WaitReady(LineDirection::Output, 100), 1);
  EXPECT_EQ(end->heard(500, '\r'), command);
  // Gone within the bytes' wire time at 9600 baud (10 bits a byte).
  EXPECT_TRUE(SentWithin(*line, 10 + static_cast<uint32_t>(command.size())));

  // Nothing there: a read returns at once, a wait ends when its time is up.
  char buffer[64];
  EXPECT_EQ(line->Read(buffer, sizeof buffer), 0);
  const uint32_t start = end->clock().Milliseconds();
  EXPECT_EQ(line->WaitReady(LineDirection::Input, 50), 0);
  EXPECT_GE(end->clock().Milliseconds() - start, 50u);

  end->send("\rHR 1.37\r>");
  EXPECT_EQ(ReadFor(*line, 300), "\rHR 1.37\r>");
}

TEST_P(LineContractTest, PurgeForgetsWhatArrivedBeforeIt) {
  std::unique_ptr<SerialLine> line = Opened();
  end->send("stale");
  ASSERT_EQ(line->WaitReady(LineDirection::Input, 500), 1);
  line->PurgeInput();
  // The next command goes out after the purge, and its answer is kept.
  ASSERT_EQ(line->Write("?\r", 2), 2);
  EXPECT_EQ(end->heard(500, '\r'), "?\r");
  end->send("fresh");
  EXPECT_EQ(ReadFor(*line, 300), "fresh");
}

TEST_P(LineContractTest, AHangUpEndsAWaitAndFailsTheNextRead) {
  std::unique_ptr<SerialLine> line = Opened();
  end->hangUp();
  EXPECT_EQ(line->WaitReady(LineDirection::Input, 5000), 1);
  char buffer[16];
  EXPECT_LT(line->Read(buffer, sizeof buffer), 0);
  EXPECT_EQ(line->Close(), 1);
}

TEST_P(LineContractTest, AVanishedDeviceFailsWritesAndReads) {
  std::unique_ptr<SerialLine> line = Opened();
  end->vanish();
  const char byte = 'x';
  int32_t written = 0;
  // A local port may take a few bytes into its queue before it says so.
  for (int i = 0; i < 100 && written >= 0; ++i) written = line->Write(&byte, 1);
  EXPECT_LT(written, 0);
  char buffer[16];
  EXPECT_LT(line->Read(buffer, sizeof buffer), 0);
  EXPECT_EQ(line->Close(), 1);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineContractTest,
                         ::testing::Values(LineKind{"Termios", [] { return std::unique_ptr<FarEnd>(new PtyEnd); }},
                                           LineKind{"Memory", [] { return std::unique_ptr<FarEnd>(new MemoryEnd); }},
                                           LineKind{"Rfc2217",
                                                    [] {
                                                      return std::unique_ptr<FarEnd>(
                                                          new NetworkEnd(Ser2netServer::Protocol::Rfc2217));
                                                    }},
                                           LineKind{"Socket",
                                                    [] {
                                                      return std::unique_ptr<FarEnd>(
                                                          new NetworkEnd(Ser2netServer::Protocol::Raw));
                                                    }}),
                         [](const ::testing::TestParamInfo<LineKind>& info) { return std::string(info.param.name); });

}  // namespace
