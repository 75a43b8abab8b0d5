// A protocol session talking to orva-sim, started in-process on its own
// pseudo-terminal, with the session's log in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "credential_box.h"
#include "orva_protocol.h"
#include "orva_sim.h"
#include "temp_dir.h"

class SimSessionTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string logPath = dir.file("errors.txt");
  OrvaLog log{logPath, kLogTraffic};
  std::unique_ptr<OrvaSim> sim;
  std::unique_ptr<Orva_protocol> session;

  // A virtual instrument of `type` with firmware `version`, changed by `set`.
  static SimOptions Kind(int type, const std::string& version, void (*set)(SimOptions&) = nullptr) {
    SimOptions options;
    options.type = type;
    options.version = version;
    if (set) set(options);
    return options;
  }

  // Starts the simulator and connects a fresh session to it as an update
  // does; returns DPConnect's result.
  int32_t Connect(const SimOptions& options, InstrumentIdentity* identity) {
    session.reset();
    sim = std::make_unique<OrvaSim>(options);
    EXPECT_EQ(sim->Start(), 1);
    session = std::make_unique<Orva_protocol>(&log);
    return session->DPConnect(sim->SlaveName().c_str(), 2, 3, identity);
  }
  void ConnectTo(const SimOptions& options) {
    InstrumentIdentity identity{};
    ASSERT_GT(Connect(options, &identity), 0) << logText();
  }

  // Starts the simulator with `options` and connects, or (when it runs)
  // connects a new session to it; the session's credentials are sealed with
  // a key of the test's own, and it logs in when the instrument needs it.
  void OpenSession(const SimOptions& options) {
    InstrumentIdentity identity{};
    session.reset();
    if (!sim) {
      ASSERT_GT(Connect(options, &identity), 0) << logText();
    } else {
      session = std::make_unique<Orva_protocol>(&log);
      ASSERT_GT(session->DPConnect(sim->SlaveName().c_str(), 2, 3, &identity), 0) << logText();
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

  std::string logText() const { return ReadWholeFile(logPath); }
  bool logged(const std::string& text) const { return logText().find(text) != std::string::npos; }
};
