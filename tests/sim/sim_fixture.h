// A virtual instrument started in-process with a scripted host on its port.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "orva_sim.h"
#include "scripted_host.h"
#include "test_image.h"

class SimFixture : public ::testing::Test {
 protected:
  // Restarts take 1% of the real delay (20 ms for HR).
  static SimOptions FastOptions() {
    SimOptions options;
    options.timeScale = 0.01;
    return options;
  }

  void StartSim(SimOptions options = FastOptions()) {
    sim_ = std::make_unique<OrvaSim>(options);
    ASSERT_EQ(sim_->Start(), 1);
    OpenHost();
  }
  void OpenHost(uint32_t baud = 9600) {
    host_ = std::make_unique<ScriptedHost>(sim_->SlavePath(), baud);
    ASSERT_TRUE(host_->ok());
  }
  // "boot", a carriage return for the '$' prompt, "P" for '#'.
  void StartLoader() {
    host_->Send("boot OBSL\r");
    std::string answer = host_->Receive(1000, '$');
    answer += host_->Receive(50);
    ASSERT_EQ(answer, "\rOK\r$$");
    host_->Send("\r");
    ASSERT_EQ(host_->Receive(500, '$'), "$");
    host_->Send("P");
    ASSERT_EQ(host_->Receive(500, '#'), "#");
  }
  bool WaitForMode(const std::string& mode, uint32_t timeoutMs = 2000) {
    return sim_->WaitFor([&](const SimSnapshot& s) { return s.mode == mode; }, timeoutMs);
  }

  std::unique_ptr<OrvaSim> sim_;
  std::unique_ptr<ScriptedHost> host_;
};
