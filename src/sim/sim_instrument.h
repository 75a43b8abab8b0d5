// One virtual instrument: its firmware, its loader and its flash, the mode it
// is in, its line speed and the faults it shows. It is fed the bytes the host
// sends and hands back what it sends in return; the line itself (port,
// garbling, pacing) is the simulator's business.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bsl_loader.h"
#include "firmware_shell.h"
#include "flash_model.h"
#include "instrument_profile.h"
#include "sdi12_sensor.h"
#include "sim_options.h"
#include "sim_radio_module.h"
#include "sim_state.h"

enum class SimMode { Firmware, LoaderWaiting, LoaderAttached, Restarting, Unplugged };
const char* SimModeName(SimMode mode);

// Bytes the instrument sends, with the rate it sends them at.
struct Emission {
  std::string bytes;
  uint32_t baud = 0;
};

class SimInstrument {
 public:
  static constexpr uint32_t kFirmwareBaud = 9600;
  static constexpr size_t kMaxTranscript = 5000;

  // `profile` must outlive the instrument; the options are copied.
  SimInstrument(const SimOptions& options, const InstrumentProfile& profile);
  SimInstrument(const SimInstrument&) = delete;
  SimInstrument& operator=(const SimInstrument&) = delete;

  void Receive(const std::string& bytes, uint64_t nowMs);
  // Lets time pass: a restart finishes when its delay is over.
  void Tick(uint64_t nowMs);
  // When the next timed event is due (0: none).
  uint64_t NextDeadlineMs() const { return mode_ == SimMode::Restarting ? restartAtMs_ : 0; }

  void HostOpened(uint64_t nowMs);
  void HostClosed(uint64_t nowMs);
  void NoteHostBaud(uint32_t baud, uint64_t nowMs);
  // Switched off and on: restarts from whatever flash holds; a cut cable is mended.
  void PowerCycle(uint64_t nowMs);
  // The information flash is erased behind the firmware's back (a service
  // tool, a failed update): every setting returns to its factory value.
  void EraseInformationFlash();
  // The simulator closed its side of the line: the instrument is gone.
  void Unplug() { mode_ = SimMode::Unplugged; }
  // Plugged in again after a hang-up: it starts afresh from whatever flash holds.
  void PlugIn(uint64_t nowMs);

  std::vector<Emission> TakeOutput();
  // True once, after the frame that the hang-up fault names.
  bool TakeHangUp();

  SimMode mode() const { return mode_; }
  uint32_t baud() const { return baud_; }
  SimSnapshot Snapshot(uint64_t nowMs) const;

 private:
  void FirmwareByte(char c, uint64_t nowMs);
  bool RadioModuleByte(char c, uint64_t nowMs);
  void WaitingByte(char c, uint64_t nowMs);
  void AttachedByte(char c, uint64_t nowMs);
  void FirmwareLine(uint64_t nowMs);
  // On a comm device's line: the wake byte '|', and an SDI-12 command ended
  // by '!', which goes to the sensor on the bus.
  void BusWake(uint64_t nowMs);
  void BusCommand(uint64_t nowMs);
  void LoaderFrame(uint64_t nowMs);
  // Counts `line` against the triggered fault and returns the fault that acts
  // on it (None when none does).
  SimTriggeredFault TriggeredFaultOn(const std::string& line);
  // Whether the triggered fault keeps every byte off the line.
  bool LineDead() const;
  void Emit(const std::string& bytes, bool answer);
  void Record(uint64_t nowMs, const std::string& line, size_t length, const std::string& answer);
  void Record(uint64_t nowMs, const char* mode, const std::string& line, size_t length, const std::string& answer);
  void SetBaud(uint32_t baud, uint64_t nowMs);
  void BeginRestart(uint64_t nowMs);
  void FinishRestart(uint64_t nowMs);

  SimOptions options_;
  const InstrumentProfile& profile_;
  uint32_t loaderBaud_;
  uint32_t restartDelayMs_;
  FlashModel flash_;
  BslLoader loader_;
  FirmwareShell shell_;
  std::unique_ptr<SimRadioModule> radio_;  // when the port holds a radio module
  SimSdi12Sensor sensor_;

  SimMode mode_ = SimMode::Firmware;
  uint32_t baud_ = kFirmwareBaud;
  uint32_t hostBaud_ = kFirmwareBaud;  // the port starts at 9600
  std::string line_;
  bool lineOverflow_ = false;
  bool restartPending_ = false;  // the vectors came: restart when the host lets go
  uint64_t restartAtMs_ = 0;
  bool cableCut_ = false;
  bool hangUp_ = false;
  bool hostHolding_ = false;
  uint32_t hostOpens_ = 0;
  uint32_t hostCloses_ = 0;
  uint32_t framesReceived_ = 0;
  std::string refusedFrame_;
  uint32_t refusalsLeft_ = 0;
  uint32_t restarts_ = 0;
  uint32_t ignoredBytes_ = 0;
  std::vector<Emission> output_;
  std::vector<BaudChange> baudHistory_;
  std::vector<ReservedViolation> violations_;
  std::deque<TranscriptEntry> transcript_;
  uint32_t transcriptDropped_ = 0;
  // Lines that matched the triggered fault's command; whether it is on, and
  // whether it ever was.
  uint32_t triggerMatches_ = 0;
  bool triggerOn_ = false;
  bool triggerFired_ = false;
};
