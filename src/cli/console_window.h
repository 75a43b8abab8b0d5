// The main window's operations on a console, so that orvabsl-cli runs the
// updater's own logic: message boxes go to standard error as "Title: text",
// questions are answered by a flag, the progress bar is drawn on a terminal
// (plain lines otherwise), and Ctrl-C is the window's close.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "console.h"
#include "terminal_progress.h"
#include "window_operations.h"

class UpdaterApp;

// A box the run showed, for the report.
struct ConsoleBox {
  std::string title;
  std::string kind;  // "warning", "error", "information", "question", "none", "ask", "guard"
  std::string text;
};

// When a Ctrl-C is the second within 3 seconds of a close guard that was
// shown: then it stops the run instead of being refused.
class CloseGuardClock {
 public:
  // A press at `nowMs`: true when it is such a second press.
  bool SecondPress(uint32_t nowMs);

 private:
  bool guardShown_ = false;
  uint32_t lastGuardMs_ = 0;
};

// The close guard of several runs on one console. Every run's window takes
// each Ctrl-C, but the press is decided once for all of them: the guard's
// words are shown once, and a second press within 3 seconds stops every run.
class SharedCloseGuard {
 public:
  // `say` shows the guard's words (title, text) and the notes after them.
  explicit SharedCloseGuard(std::function<void(const std::string& title, const std::string& text)> say)
      : say_(std::move(say)) {}

  // Press number `press` (counted from 1) as a run's window met it: true
  // when it is refused (the runs go on), false when it stops the runs.
  bool Decide(int press, const std::string& text, const std::string& title);
  // Whether a run's window met press number `press`.
  bool Decided(int press);
  // A press stopped the runs.
  bool stopping() const { return stopping_; }

 private:
  std::function<void(const std::string&, const std::string&)> say_;
  std::mutex mu_;
  std::map<int, bool> decided_;
  CloseGuardClock clock_;
  std::atomic<bool> stopping_{false};
};

class ConsoleWindow : public WindowOperations {
 public:
  // `terminal`: `err` is a terminal, so the progress bar is drawn in place.
  // `answerYes`: questions are answered OK (Cancel otherwise).
  ConsoleWindow(std::ostream& err, bool terminal, bool answerYes);

  // The logic the window's close goes to.
  void Attach(UpdaterApp* app) { app_ = app; }
  // Runs the enabled timers, as the window's event loop would, until none is
  // enabled or the window closed.
  void RunTimers();
  // Takes the Ctrl-C presses that came since the last call: each is a close
  // of the window.
  void ProcessInterrupts();
  void SetNewSerialNumber(const std::string& text) { newSerialNumber_ = text; }
  // One run among several: `watch` is told of every change of the status
  // line and the progress bar, and Ctrl-C goes to the runs' `guard`.
  // Presses before this call belong to no run of this window.
  void ShareConsole(std::function<void(const ConsoleWindow&)> watch, SharedCloseGuard* guard) {
    watch_ = std::move(watch);
    sharedGuard_ = guard;
    interruptsTaken_ = ConsoleInterrupts::Count();
  }

  const UpdaterApp* app() const { return app_; }
  const std::string& status() const { return status_; }
  // Milliseconds since the run's progress started.
  uint32_t elapsedMs() const;

  bool closed() const { return closed_; }
  const std::vector<ConsoleBox>& boxes() const { return boxes_; }
  int progress() const { return progress_; }

  // WindowOperations
  void SetCaption(const std::string& text) override { caption_ = text; }
  std::string Caption() const override { return caption_; }
  void SetApplicationTitle(const std::string&) override {}
  void SetAboutCaption(const std::string&) override {}
  void SetLabel(WindowLabel label, const std::string& text) override;
  std::string NewSerialNumberText() const override { return newSerialNumber_; }
  void ShowControl(WindowControl control, bool visible) override;
  void FocusNewSerialNumber() override {}
  void PortListClear() override { portCount_ = 0; selected_ = -1; }
  void PortListAdd(const std::string&) override { ++portCount_; }
  int PortListSelected() const override { return selected_; }
  void PortListSelect(int index) override { selected_ = index; }
  int PortListCount() const override { return portCount_; }
  void PortListEnable(bool) override {}
  void EnableButton(WindowButton, bool) override {}
  void SetDefaultButton(WindowButton, bool) override {}
  void EnableMenuItem(WindowMenuItem, bool) override {}
  void ShowMenuItem(WindowMenuItem, bool) override {}
  void CheckMenuItem(WindowMenuItem item, bool checked) override;
  bool MenuItemChecked(WindowMenuItem item) const override { return checked_.count(item) != 0; }
  void SetProgress(int position) override;
  void StepProgress(int amount) override { SetProgress(progress_ + amount); }
  void EnableTimer(WindowTimer timer, bool enabled) override;
  void BusyCursor(bool) override {}
  void RepaintAndProcess() override { ProcessInterrupts(); }
  void Beep(MessageKind) override {}
  void ShowMessage(const std::string& text, const std::string& title, MessageKind kind) override;
  AskAnswer Ask(const std::string& text, const std::string& title) override;
  bool ShowCloseGuard(const std::string& text, const std::string& title) override;
  bool OpenFirmwareDialog(std::string*) override { return false; }
  bool SaveFirmwareDialog(std::string*) override { return false; }
  void CloseWindow() override { closed_ = true; }

 private:
  void Say(const std::string& title, const std::string& text);

  std::ostream& err_;
  bool terminal_;
  bool answerYes_;
  UpdaterApp* app_ = nullptr;
  TerminalProgress bar_;
  std::string caption_;
  std::string newSerialNumber_;
  std::string status_;
  bool statusShown_ = false;
  int portCount_ = 0;
  int selected_ = -1;
  std::set<WindowMenuItem> checked_;
  std::set<WindowTimer> timers_;
  int progress_ = 0;
  int lastPlainProgress_ = -1;
  uint32_t started_ = 0;
  int interruptsTaken_ = 0;
  CloseGuardClock guardClock_;
  std::function<void(const ConsoleWindow&)> watch_;
  SharedCloseGuard* sharedGuard_ = nullptr;
  bool closed_ = false;
  std::vector<ConsoleBox> boxes_;
};
