// The updater's logic running against a virtual instrument on a port in
// memory. The run keeps the port's virtual clock, so answer time-outs, pauses
// and the instrument's restarts cost no waiting; every pause the run asks
// for is recorded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "memory_sim.h"
#include "test_clock.h"

class AppRunTest : public AppTest {
 protected:
  RecordingVirtualClock runClock;
  std::unique_ptr<SimHost> sim;

  void Start(std::vector<std::string> arguments = {}) {
    AppEnvironment environment = Environment(std::move(arguments));
    environment.clock = &runClock;
    AppTest::Start(std::move(environment));
  }

  // A virtual instrument, selected in the port list.
  void Plug(const SimOptions& options) {
    sim = std::make_unique<MemorySim>(options, "instrument", runClock);
    ASSERT_EQ(sim->Start(), 1);
    app->AddExtraPort(sim->PortName(), PortText());
  }
  // The port as the list shows it.
  std::string PortText() const { return sim->PortName() + " Virtual"; }

  void TearDown() override {
    AppTest::TearDown();
    sim.reset();
  }
};
