/*
 * Takes what a run reports on its own thread to the window's thread, and brings the answers to its
 * questions back. News is queued and the run goes on at once; a question is queued the same way,
 * but the run's thread then sleeps until an answer or the closing window wakes it. One mutex
 * guards the question's state, which both threads touch.
 */
#include "station_bay.h"

#include <QMetaObject>

void BayObserver::Post(std::function<void()> show) {
  QMetaObject::invokeMethod(window_.data(), std::move(show), Qt::QueuedConnection);
}

void BayObserver::Status(const std::string& text) {
  Post([this, text] { view_.BayStatus(port_, text); });
}

void BayObserver::Progress(int32_t position) {
  Post([this, position] { view_.BayProgress(port_, position); });
}

void BayObserver::Tell(const std::string& text, const std::string& title, MessageKind) {
  Post([this, text, title] { view_.BayTold(port_, text, title); });
}

void BayObserver::Found(const InstrumentIdentity& identity, const std::string& serialNumber) {
  Post([this, identity, serialNumber] { view_.BayFound(port_, identity, serialNumber); });
}

AskAnswer BayObserver::Ask(const std::string& text, const std::string& title) {
  if (answerWithOk_) {
    Tell(text, title + " (answered OK)", MessageKind::kWarning);
    return AskAnswer::kOk;
  }
  return AskInBay(text, title);
}

// Never a standing answer: only a person chooses to restore a backup that
// is not bound to the port.
AskAnswer BayObserver::AskUnboundBackup(const std::string& text, const std::string& title) {
  return AskInBay(text, title);
}

AskAnswer BayObserver::AskInBay(const std::string& text, const std::string& title) {
  std::unique_lock<std::mutex> lock(mu_);
  if (closed_) return AskAnswer::kCancel;
  asking_ = true;
  // Cleared before the question is queued, so that the answer to an earlier question cannot end
  // this wait.
  answer_.reset();
  // Queued while the mutex is held: an answer given at once blocks until the wait below releases
  // it, so it is not missed.
  Post([this, text, title] { view_.BayAsks(port_, text, title); });
  answered_.wait(lock, [this] { return answer_.has_value(); });
  asking_ = false;
  return *answer_;
}

void BayObserver::Answer(AskAnswer answer) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!asking_) return;
    answer_ = answer;
  }
  answered_.notify_all();
}

void BayObserver::Close() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
    if (asking_) answer_ = AskAnswer::kCancel;
  }
  answered_.notify_all();
}

bool BayObserver::asking() const {
  std::lock_guard<std::mutex> lock(mu_);
  return asking_;
}
