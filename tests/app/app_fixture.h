// The updater's logic on a recording window (updater_test_base.h gives its
// folder, settings and clock). A run keeps real time with its pauses
// recorded and shortened, as a run against an
// instrument on a pseudo-terminal must (app_run_fixture.h runs against one
// in memory).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "orva_sim.h"
#include "recording_window.h"
#include "updater_test_base.h"

class AppTest : public UpdaterTestBase {
 protected:
  RecordingWindow window;
  std::unique_ptr<UpdaterApp> app;

  void Start(std::vector<std::string> arguments = {}) { Start(Environment(std::move(arguments))); }
  void Start(AppEnvironment environment) {
    app = std::make_unique<UpdaterApp>(window, settings, std::move(environment));
    app->FormShow();
  }

  static SimOptions Kind(int type, const std::string& version = "") {
    SimOptions options;
    options.type = type;
    options.version = version;
    return options;
  }

  // Start pressed, and the run its timer starts.
  int32_t Run() {
    app->btnStartClick();
    EXPECT_TRUE(window.timers.count(WindowTimer::timerStart));
    app->OnTimer(WindowTimer::timerStart);
    return app->lastResult();
  }

  std::string LogText() const { return ReadWholeFile(app->errorFileName()); }

  void TearDown() override { app.reset(); }
};
