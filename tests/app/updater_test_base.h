// What every test of the updater's logic gives it, behind the recording
// window or the real one: a data folder, settings and an empty machine (no
// serial ports) of its own, and a clock that records the run's pauses and
// keeps them short.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings_store.h"
#include "temp_dir.h"
#include "test_clock.h"
#include "updater_app.h"

class UpdaterTestBase : public ::testing::Test {
 protected:
  TempDir dir;
  MemorySettingsStore settings;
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
};
