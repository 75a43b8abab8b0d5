// A protocol session talking to a virtual instrument started in-process,
// with the session's log in a temporary folder. The instrument answers on a
// port in memory and the host keeps the port's virtual clock, so answer
// time-outs and restarts cost no waiting. A suite that watches the
// instrument from another thread during a run (to send a signal at a given
// step) puts it on a pseudo-terminal, served by a thread of its own in real
// time.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "credential_box.h"
#include "memory_sim.h"
#include "orva_protocol.h"
#include "orva_sim.h"
#include "log_fixture.h"
#include "test_clock.h"
#include "virtual_clock.h"

class SimSessionTest : public ::testing::Test, protected LogFixture {
 protected:
  // Set by a suite before its first instrument starts.
  bool pseudoTerminal = false;
  VirtualClock clock;
  RecordingClock realTime{20};  // on a pseudo-terminal: the pauses shortened
  std::unique_ptr<SimHost> sim;
  std::unique_ptr<Orva_protocol> session;

  // The clock every link of the host keeps.
  LineClock& linkClock() { return pseudoTerminal ? static_cast<LineClock&>(realTime) : clock; }

  // A virtual instrument of `type` with firmware `version`, changed by `set`.
  static SimOptions Kind(int type, const std::string& version, void (*set)(SimOptions&) = nullptr) {
    SimOptions options;
    options.type = type;
    options.version = version;
    if (set) set(options);
    return options;
  }

  // Starts a virtual instrument with `options` in place of the one before.
  void StartSim(const SimOptions& options) {
    sim.reset();
    if (pseudoTerminal) {
      sim = std::make_unique<OrvaSim>(options);
    } else {
      sim = std::make_unique<MemorySim>(options, "instrument", clock);
    }
    ASSERT_EQ(sim->Start(), 1);
  }

  // Starts the instrument and connects a fresh session to it as an update
  // does; returns DPConnect's result.
  int32_t Connect(const SimOptions& options, InstrumentIdentity* identity) {
    session.reset();
    StartSim(options);
    session = std::make_unique<Orva_protocol>(&log, kDefaultAccessCode, &linkClock());
    return session->DPConnect(sim->PortName().c_str(), 2, 3, identity);
  }
  void ConnectTo(const SimOptions& options) {
    InstrumentIdentity identity{};
    ASSERT_GT(Connect(options, &identity), 0) << logText();
  }

  // Starts the instrument with `options` and connects, or (when it runs)
  // connects a new session to it; the session's credentials are sealed with
  // a key of the test's own, and it logs in when the instrument needs it.
  void OpenSession(const SimOptions& options) {
    InstrumentIdentity identity{};
    session.reset();
    if (!sim) {
      ASSERT_GT(Connect(options, &identity), 0) << logText();
    } else {
      session = std::make_unique<Orva_protocol>(&log, kDefaultAccessCode, &linkClock());
      ASSERT_GT(session->DPConnect(sim->PortName().c_str(), 2, 3, &identity), 0) << logText();
    }
    session->credentials = CredentialBox(dir.file("credentials.key"));
    if (identity.needsLogin) {
      ASSERT_EQ(session->DPLogin(), 1) << logText();
    }
  }

  // Erases the instrument's information flash (its settings return to
  // their factory values) and waits until the simulator has done it.
  void EraseInformationFlash() {
    const uint32_t before = sim->Snapshot().infoErases;
    sim->EraseInformationFlash();
    ASSERT_TRUE(sim->WaitFor([before](const SimSnapshot& s) { return s.infoErases > before; }, 2000));
  }

  void TearDown() override {
    session.reset();
    sim.reset();
  }

};
