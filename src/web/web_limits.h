// What a request of the web services may read and how long it may take. The
// limits sit above the HTTP client, so that any client the web layer is
// given keeps them: the client hands every piece of an answer's body to a
// WebAnswerGuard, closes the connection once the guard has what the request
// needs, reports each transfer to it, and ends the request when the guard
// says a time limit has passed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How much of an answer's body each request reads.
inline constexpr size_t kVersionAnswerMax = 65536;  // the version service's answer: its first 64 KB
inline constexpr size_t kFeedbackReplyMax = 65536;  // the feedback service's reply: its first 64 KB
inline constexpr size_t kStatusOnly = 0;            // the service's front page: its status alone

// How long a request may go without sending or receiving anything, and how
// long it may take in all.
inline constexpr uint32_t kWebInactivityMs = 30000;
inline constexpr uint32_t kWebDeadlineMs = 60000;

struct WebTimeLimits {
  uint32_t inactivityMs = kWebInactivityMs;
  uint32_t deadlineMs = kWebDeadlineMs;
};

// The time limit that ended a request.
enum class WebLimitHit { None, Inactivity, Deadline };

class WebAnswerGuard {
 public:
  // Times are milliseconds of one monotonic clock, the client's choice;
  // intervals are taken by unsigned subtraction.
  WebAnswerGuard(size_t bodyMax, WebTimeLimits times, uint32_t startMs);

  // Something was sent or received at `nowMs`.
  void Moved(uint32_t nowMs);
  // A piece of the body arrived at `nowMs`: keeps what the request still
  // needs of it. Returns false once the guard has all it needs (the client
  // reads no more and closes the connection).
  bool Take(std::string_view piece, uint32_t nowMs);
  // Bytes of the body the request still needs; 0 once it has them all (at
  // once for a request that needs the status alone).
  size_t Wanted() const { return bodyMax_ - body_.size(); }

  // The limit that has passed by `nowMs`, if any.
  WebLimitHit Expired(uint32_t nowMs) const;
  // Milliseconds from `nowMs` until a limit may pass (0: one has).
  uint32_t UntilNextLimit(uint32_t nowMs) const;
  // The limit that passes first after `nowMs` if nothing moves (the one
  // that has passed, if any).
  WebLimitHit NextLimit(uint32_t nowMs) const;

  const std::string& body() const { return body_; }

 private:
  size_t bodyMax_;
  WebTimeLimits times_;
  uint32_t startMs_;
  uint32_t lastMoveMs_;
  std::string body_;
};

// What the user is told when a limit ended the request.
std::string WebLimitError(WebLimitHit hit, const WebTimeLimits& times);
