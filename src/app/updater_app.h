// The updater's logic behind its main window: start-up and close, the update
// run, the firmware file commands, the port list and the menu handlers. It
// drives the window only through WindowOperations, so the Qt window and the
// tests' recording window run the same code. The command line runs an update
// through the same run (update_run.h), without this logic.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "builtin_image.h"
#include "port_enum.h"
#include "settings_store.h"
#include "update_run.h"
#include "updater_state.h"
#include "window_operations.h"

// What the front end tells the logic about the world it runs in.
struct AppEnvironment {
  // The command line after the program name.
  std::vector<std::string> arguments;
  // The data folder; empty: the user's own (created when missing).
  std::string dataFolder;
  // The error file; empty: the one in the data folder.
  std::string errorFile;
  PortEnumOptions portOptions;
  // The image the loader host installs; nullptr: the build's own.
  const BuiltInImage* image = nullptr;
  // The instrument access code and the loader's boot guard word.
  std::string accessCode = kDefaultAccessCode;
  std::string bootGuardWord = kDefaultBootGuardWord;
  // The maker's web site (scheme and host) for the addresses the notices give.
  std::string makerWebSite = MakerWebSite();
  // The clock the run's links keep and its pauses (the restart delay,
  // between reconnections) take; the system clock when null. Tests give a
  // virtual clock, or one that shortens the pauses.
  LineClock* clock = nullptr;
  // The version check the tWebCheck timer runs (silently); none when empty.
  std::function<void()> versionCheck;
  // One of several updates at once: every log line is marked with the port.
  bool severalPorts = false;
};

class UpdaterApp : private UpdateObserver {
 public:
  UpdaterApp(WindowOperations& window, SettingsStore& settings, AppEnvironment environment);
  ~UpdaterApp() override;
  UpdaterApp(const UpdaterApp&) = delete;
  UpdaterApp& operator=(const UpdaterApp&) = delete;

  // What the front ends read of the logic once the window was shown:
  // whether a run goes on, the log and its file, and the loaded image's
  // description, version and where its newer versions are asked for.
  bool updating() const { return state_.updating; }
  OrvaLog& log() const { return *state_.log; }
  const std::string& errorFileName() const { return state_.errorFileName; }
  const std::string& imageDescription() const { return state_.loader->description(); }
  uint32_t imageVersion() const { return state_.imageVersion; }
  const std::string& versionFinderPath() const { return state_.versionFinderPath; }
  // The whole state, to be read only (the tests look into it).
  const UpdaterState& state() const { return state_; }

  // ---- Start-up and close
  void FormShow();
  void FormClose();
  // A timer fired: runs its handler.
  void OnTimer(WindowTimer timer);

  // ---- The update run
  void btnStartClick();
  void UpdateFirmware1Click();
  void timerStartTimer();
  // Runs the update of the selected port with the window as its observer:
  // the run's result.
  int32_t UpdateInstrument();
  // The result and seconds of the last run, the instrument it found before
  // changing anything, and the backup file it kept for the user: an earlier
  // run's, or its own when the restore failed (empty when none).
  int32_t lastResult() const { return last_.result; }
  uint32_t lastSeconds() const { return last_.seconds; }
  const InstrumentIdentity& foundIdentity() const { return last_.found; }
  const std::string& keptBackupFile() const { return last_.keptBackupFile; }
  // Whether the last run continued an update the port's journal left
  // unfinished.
  bool lastRunResumed() const { return last_.resumed; }

  // ---- Firmware file commands
  void OpenFirmwareFile1Click();
  // Opens `path` as Open Firmware File does once its dialog returned it:
  // 1, or the loader host's code after the box (-40 during a run).
  int32_t OpenFirmwareFile(const std::string& path);
  void DumpFirmwareImage1Click();
  // Writes a settings backup the user picks back to the instrument on the
  // selected port (not during a run).
  void RestoreSettingsfromBackup1Click();

  // ---- Port list
  void cbCommPortDropDown();
  void cbCommPortChange();
  void ForceFindAllCommPorts1Click();
  void ReportConstructorError();
  // Selects the port `portName`; one the system does not list (a virtual
  // instrument, a port named on the command line) is added after the listed
  // ones, now and at every refill.
  void AddExtraPort(const std::string& portName, const std::string& displayName);
  // A port name typed into the port box: a network port (rfc2217://HOST:PORT,
  // socket://HOST:PORT) joins the list and is selected (true); anything else
  // leaves the selection as it was (false).
  bool cbCommPortTyped(const std::string& text);

  // ---- Menus and boxes
  void ConfirmClose();
  void btnCloseClick();
  void DontEraseData1Click();
  void PromptforSerialNumber1Click();
  void Help2Click();
  void About1Click();
  void timerEraseWarnTimer();
  void tWebCheckTimer();
  // The message box of every failure and notice; the text also goes to the log.
  void ErrorOK(const std::string& text, const std::string& title, MessageKind kind);
  AskAnswer Ask(const std::string& text, const std::string& title) override;

  // The texts of the Help and About boxes.
  std::string HelpText() const;
  std::string AboutText() const;
  std::string Caption() const { return window_.Caption(); }

 private:
  // The window as the run's observer: the status line (set, repainted,
  // window events processed), the progress bar, the boxes, the close.
  void Status(const std::string& text) override;
  void Progress(int32_t position) override;
  void Idle() override;
  void Tell(const std::string& text, const std::string& title, MessageKind kind) override;
  bool StopAsked() const override;
  std::string NewSerialNumber() const override;
  AskAnswer AskUnboundBackup(const std::string& text, const std::string& title) override;
  // The clock the run's links keep: the environment's, else the system's.
  LineClock& RunClock() const;
  // Fills the port list from the port table and the extra ports.
  int32_t EnumeratePorts();
  std::string PortText() const;
  // The labels that name the instrument (state_.instrumentName): what the
  // utility updates, the port list's label and the instruction to connect.
  void ShowInstrumentLabels();
  // "Connect <instrument> to computer comm port.": the instruction while no
  // run goes on.
  std::string ConnectText() const;
  // Update Firmware and the web services' menu items, off during a run.
  void EnableRunCommands(bool enabled);

  WindowOperations& window_;
  SettingsStore& settings_;
  AppEnvironment environment_;
  UpdaterState state_;
  struct ExtraPort {
    std::string portName;
    std::string displayName;
  };
  std::vector<ExtraPort> extraPorts_;
  bool shown_ = false;
  bool closing_ = false;
  // The start-up version check came due during a run: it runs after it.
  bool versionCheckAfterRun_ = false;
  UpdateOutcome last_;
};
