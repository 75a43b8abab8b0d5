// An update run shown on a console: message boxes go to standard error as
// "Title: text", questions are answered by a flag, the progress bar is drawn
// on a terminal (plain lines otherwise), and Ctrl-C is the close the guard
// refuses once (a second press within 3 seconds stops the run).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "console.h"
#include "terminal_progress.h"
#include "update_run.h"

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

class ConsoleObserver : public UpdateObserver {
 public:
  // `terminal`: `err` is a terminal, so the progress bar is drawn in place.
  // `answerYes`: questions are answered OK (Cancel otherwise).
  ConsoleObserver(std::ostream& err, bool terminal, bool answerYes);

  // The run on the console starts (its caption and instrument name the close
  // guard's words) and ends. Outside a run, Ctrl-C stops at once.
  void BeginRun(const std::string& caption, const std::string& instrumentName);
  void EndRun() { running_ = false; }
  // Takes the Ctrl-C presses that came since the last call.
  void ProcessInterrupts();
  void SetNewSerialNumber(const std::string& text) { newSerialNumber_ = text; }
  // One run among several: `watch` is told of every change of the status
  // line and the progress bar, and Ctrl-C goes to the runs' `guard`.
  // Presses before this call belong to no run of this console.
  void ShareConsole(std::function<void(const ConsoleObserver&)> watch, SharedCloseGuard* guard) {
    watch_ = std::move(watch);
    sharedGuard_ = guard;
    interruptsTaken_ = ConsoleInterrupts::Count();
  }

  const std::string& status() const { return status_; }
  // The instrument the run found and its serial number ("" until known).
  const std::string& instrument() const { return instrument_; }
  const std::string& serialNumber() const { return serialNumber_; }
  // Milliseconds since the run's progress started.
  uint32_t elapsedMs() const;

  // A Ctrl-C stopped the run (or the start before it).
  bool stopped() const { return stopped_; }
  const std::vector<ConsoleBox>& boxes() const { return boxes_; }
  int progress() const { return progress_; }

  // UpdateObserver
  void Status(const std::string& text) override;
  void Progress(int32_t position) override;
  void Idle() override { ProcessInterrupts(); }
  void Tell(const std::string& text, const std::string& title, MessageKind kind) override;
  AskAnswer Ask(const std::string& text, const std::string& title) override;
  bool StopAsked() const override { return stopped_; }
  std::string NewSerialNumber() const override { return newSerialNumber_; }
  void Found(const InstrumentIdentity& identity, const std::string& serialNumber) override;

 private:
  void Say(const std::string& title, const std::string& text);
  // The close guard for one press during a run: true when it refused the
  // close (the run goes on).
  bool GuardRefuses();

  std::ostream& err_;
  bool terminal_;
  bool answerYes_;
  TerminalProgress bar_;
  std::string caption_;
  std::string instrumentName_;
  bool running_ = false;
  std::string newSerialNumber_;
  std::string status_;
  std::string instrument_;
  std::string serialNumber_;
  int progress_ = 0;
  int lastPlainProgress_ = -1;
  uint32_t started_ = 0;
  int interruptsTaken_ = 0;
  CloseGuardClock guardClock_;
  std::function<void(const ConsoleObserver&)> watch_;
  SharedCloseGuard* sharedGuard_ = nullptr;
  bool stopped_ = false;
  std::vector<ConsoleBox> boxes_;
};
