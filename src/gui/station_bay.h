// One bay of the station window as its run's observer. The run calls it on
// its own thread; everything it shows is handed to the window's thread, and
// a question waits for the answer given in the bay while the other bays go
// on.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "update_run.h"

// What a bay shows of its run, on the window's thread.
class BayView {
 public:
  virtual ~BayView() = default;
  virtual void BayStatus(const std::string& port, const std::string& text) = 0;
  virtual void BayProgress(const std::string& port, int position) = 0;
  virtual void BayFound(const std::string& port, const InstrumentIdentity& identity,
                        const std::string& serialNumber) = 0;
  virtual void BayTold(const std::string& port, const std::string& text, const std::string& title) = 0;
  virtual void BayAsks(const std::string& port, const std::string& text, const std::string& title) = 0;
};

class BayObserver : public UpdateObserver {
 public:
  // `window` receives the bay's news on its thread through `view`;
  // `answerWithOk`: the station answers its questions with OK.
  BayObserver(std::string port, QObject* window, BayView& view, const std::atomic<bool>& answerWithOk)
      : port_(std::move(port)), window_(window), view_(view), answerWithOk_(answerWithOk) {}

  // The answer the user gave in the bay (window's thread).
  void Answer(AskAnswer answer);
  // The window goes: the question waiting and any later one are answered
  // Cancel.
  void Close();
  // Whether the run waits for an answer.
  bool asking() const;

  // UpdateObserver, on the run's thread.
  void Status(const std::string& text) override;
  void Progress(int32_t position) override;
  void Idle() override {}
  void Tell(const std::string& text, const std::string& title, MessageKind kind) override;
  AskAnswer Ask(const std::string& text, const std::string& title) override;
  AskAnswer AskUnboundBackup(const std::string& text, const std::string& title) override;
  bool StopAsked() const override { return false; }
  std::string NewSerialNumber() const override { return std::string(); }
  void Found(const InstrumentIdentity& identity, const std::string& serialNumber) override;

 private:
  // Runs `show` on the window's thread.
  void Post(std::function<void()> show);
  // Shows the question in the bay and waits for its answer.
  AskAnswer AskInBay(const std::string& text, const std::string& title);

  const std::string port_;
  QPointer<QObject> window_;
  BayView& view_;
  const std::atomic<bool>& answerWithOk_;
  mutable std::mutex mu_;
  std::condition_variable answered_;
  bool asking_ = false;
  bool closed_ = false;
  std::optional<AskAnswer> answer_;
};
