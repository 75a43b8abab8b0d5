// One kind's firmware shell on its own flash, running a given version, for
// the suites that drive the command interface line by line.
#pragma once

#include <memory>
#include <string>

#include "firmware_image.h"
#include "firmware_shell.h"
#include "flash_model.h"
#include "instrument_profile.h"
#include "instrument_types.h"

struct ShellOnFlash {
  ShellOnFlash(int type, const std::string& version, SimOptions opts = {})
      : options(std::move(opts)), flash(InstrumentTypeRow(type)) {
    const InstrumentTypeInfo& row = InstrumentTypeRow(type);
    flash.Program(MakeSyntheticImage(row.mainFlashStart, std::string(row.code) + " " + version));
    shell = std::make_unique<FirmwareShell>(*FindProfile(type), options, flash);
  }
  std::string Run(const std::string& line, uint64_t nowMs = 0) { return shell->Execute(line, nowMs).answer; }

  SimOptions options;
  FlashModel flash;
  std::unique_ptr<FirmwareShell> shell;
};
