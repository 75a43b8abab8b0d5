// The updater's logic on a recording window, with its data folder, its
// settings and an empty machine (no serial ports) of its own; a virtual
// instrument when a test asks for one.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "orva_sim.h"
#include "recording_window.h"
#include "temp_dir.h"
#include "test_clock.h"
#include "updater_app.h"

class AppTest : public ::testing::Test {
 protected:
  TempDir dir;
  RecordingWindow window;
  MemorySettingsStore settings;
  std::unique_ptr<UpdaterApp> app;
  std::unique_ptr<OrvaSim> sim;
  // Every pause the run asked for, kept short.
  RecordingClock clock{20};

  AppEnvironment Environment(std::vector<std::string> arguments = {}) {
    AppEnvironment environment;
    environment.arguments = std::move(arguments);
    environment.dataFolder = dir.file("data");
    environment.portOptions.sysfsRoot = dir.file("sys");
    environment.portOptions.devRoot = dir.file("dev");
    environment.clock = &clock;
    return environment;
  }

  void Start(std::vector<std::string> arguments = {}) { Start(Environment(std::move(arguments))); }
  void Start(AppEnvironment environment) {
    app = std::make_unique<UpdaterApp>(window, settings, std::move(environment));
    app->FormShow();
  }

  // A virtual instrument, selected in the port list.
  void Plug(SimOptions options) {
    options.timeScale = 0.05;
    sim = std::make_unique<OrvaSim>(options);
    ASSERT_EQ(sim->Start(), 1);
    app->AddExtraPort(sim->SlavePath(), sim->SlaveName() + " Virtual");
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

  std::string LogText() const { return ReadWholeFile(app->state().errorFileName); }

  void TearDown() override {
    app.reset();
    sim.reset();
  }
};
