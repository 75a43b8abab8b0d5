/*
 * Sends a GET or POST to the configured origin and turns the outcome into a reply. Both kinds meet
 * in one send routine, which completes the request, runs the exchange and reads the body from the
 * watcher's guard. The exchange calls the watcher as bytes move, which restarts the quiet time and
 * drives the listener's progress. Failures leave through one routine that logs them, and a service
 * must be set before the first request.
 */
#include "web_client.h"

#include "orva_log.h"
#include "timing.h"
#include "web_codes.h"

namespace {

// Reports the begin, the steps and the end of one direction of a transfer.
class WorkTracker {
 public:
  WorkTracker(WebWorkListener* listener, WebWorkMode mode) : listener_(listener), mode_(mode) {}
  ~WorkTracker() { Finish(); }

  void Step(int64_t done, int64_t total) {
    if (!listener_) return;
    if (!begun_) {
      // A transfer whose total stays at 0 or below gives the listener no events at all, not even
      // an end.
      if (total <= 0) return;  // nothing known to transfer yet
      begun_ = true;
      listener_->HTTPWorkBegin(mode_, total);
    }
    listener_->HTTPWork(mode_, done);
    if (done >= total) Finish();
  }

  void Finish() {
    // Step, the watcher and the destructor can all get here; the two flags allow one end, and only
    // after a begin.
    if (begun_ && !ended_) {
      ended_ = true;
      listener_->HTTPWorkEnd(mode_);
    }
  }

 private:
  WebWorkListener* listener_;
  WebWorkMode mode_;
  bool begun_ = false;
  bool ended_ = false;
};

// Feeds a request's transfers to its answer guard and its progress to the
// caller's listener.
class GuardedWatcher : public HttpWatcher {
 public:
  GuardedWatcher(size_t answerMax, const WebTimeLimits& times, WebWorkListener* listener)
      : guard_(answerMax, times, DSMilliseconds()),
        upload_(listener, WebWorkMode::Write),
        download_(listener, WebWorkMode::Read) {}

  void Sent(int64_t done, int64_t total) override {
    guard_.Moved(DSMilliseconds());
    upload_.Step(done, total);
  }
  void Head(int) override { guard_.Moved(DSMilliseconds()); }
  size_t Wanted() const override { return guard_.Wanted(); }
  void Loaded(int64_t done, int64_t total) override {
    guard_.Moved(DSMilliseconds());
    download_.Step(done, total);
  }
  // The guard's return value is dropped, because the exchange can learn from Wanted() that nothing
  // more is needed.
  void Body(std::string_view piece) override { guard_.Take(piece, DSMilliseconds()); }
  uint32_t Patience() override { return guard_.UntilNextLimit(DSMilliseconds()); }
  // The window's events run while a request waits (a plain wait elsewhere).
  void Wait(uint32_t ms) override { DSRunEventPump(SystemClock(), ms); }

  // The progress ends with the request.
  void Finish() {
    upload_.Finish();
    download_.Finish();
  }
  const WebAnswerGuard& guard() const { return guard_; }

 private:
  WebAnswerGuard guard_;
  WorkTracker upload_;
  WorkTracker download_;
};

}  // namespace

WebClient::WebClient(OrvaLog* log, WebTimeLimits times) : WebClient(MakeHttpExchange(), log, times) {}

WebClient::WebClient(std::unique_ptr<HttpExchange> exchange, OrvaLog* log, WebTimeLimits times)
    : exchange_(std::move(exchange)), log_(log), times_(times) {}

bool WebClient::SetService(const std::string& url) {
  // A refused URL also clears the origin set before, so later requests fail instead of going to
  // the old service.
  origin_ = ServiceOrigin(url).value_or("");
  return !origin_.empty();
}

WebReply WebClient::Refuse(const std::string& path, const std::string& error) {
  if (log_) log_->LogPrint(kLogFailure, kWebLogTag, "Request for %s failed: %s", path.c_str(), error.c_str());
  return WebReply{false, {}, error};
}

WebReply WebClient::Get(const std::string& path, size_t answerMax, WebWorkListener* listener) {
  return Send(HttpRequest{"GET", "", {}, {}}, path, answerMax, listener);
}

WebReply WebClient::Post(const std::string& path, EncodedForm form, size_t answerMax, WebWorkListener* listener) {
  // The form arrives by value, so its body can be moved into the request without copying a large
  // attachment.
  return Send(HttpRequest{"POST", "", {{"Content-Type", form.contentType}}, std::move(form.body)}, path, answerMax,
              listener);
}

WebReply WebClient::Send(HttpRequest request, const std::string& path, size_t answerMax, WebWorkListener* listener) {
  if (origin_.empty()) return Refuse(path, "no web service is set");
  // The two are joined with no separator, so the path must bring its own leading slash.
  request.url = origin_ + path;
  request.headers.push_back({"Accept", "text/html, */*"});
  request.headers.push_back({"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"});

  // The guard takes its start time here, so the deadline covers everything the exchange does, not
  // just the answer.
  GuardedWatcher watcher(answerMax, times_, listener);
  const HttpOutcome outcome = exchange_->Run(request, watcher);
  // Ends the progress before the outcome is examined, so a listener sees the end on failed
  // requests too.
  watcher.Finish();
  if (outcome.timedOut) {
    const uint32_t now = DSMilliseconds();
    WebLimitHit hit = watcher.guard().Expired(now);
    // A system timer may wake a little before the guard's clock says so.
    if (hit == WebLimitHit::None) hit = watcher.guard().NextLimit(now);
    return Refuse(path, WebLimitError(hit, times_));
  }
  if (!outcome.error.empty()) return Refuse(path, outcome.error);
  if (!outcome.answered) return Refuse(path, "the service sent no answer");
  // Only 200 to 299 counts as success; a 304 or 404 becomes an error carrying its status and
  // reason.
  if (outcome.status < 200 || outcome.status >= 300) {
    return Refuse(path, "the service answered with status " + std::to_string(outcome.status) + " " + outcome.reason);
  }
  // The body comes from the guard, which is what holds it to answerMax bytes.
  return WebReply{true, watcher.guard().body(), {}};
}

void WebClient::Abort() { exchange_->Abort(); }
