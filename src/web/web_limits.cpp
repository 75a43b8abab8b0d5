/*
 * Collects an answer's body up to a byte limit and measures two time limits on a clock the caller
 * reads. The deadline runs from the start and is never extended, while the quiet time restarts
 * with each reported movement, body pieces included.
 */
#include "web_limits.h"

#include <algorithm>

namespace {

// "30 seconds"; a limit shortened below whole seconds in milliseconds.
std::string Duration(uint32_t ms) {
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " seconds" : std::to_string(ms) + " ms";
}

}  // namespace

WebAnswerGuard::WebAnswerGuard(size_t bodyMax, WebTimeLimits times, uint32_t startMs)
    : bodyMax_(bodyMax), times_(times), startMs_(startMs), lastMoveMs_(startMs) {}

void WebAnswerGuard::Moved(uint32_t nowMs) { lastMoveMs_ = nowMs; }

bool WebAnswerGuard::Take(std::string_view piece, uint32_t nowMs) {
  Moved(nowMs);
  // Clipping keeps the body within its limit, so Wanted() cannot wrap: with 8 of 10 bytes held, a
  // piece of 5 adds 2.
  body_.append(piece.substr(0, Wanted()));
  return Wanted() > 0;
}

WebLimitHit WebAnswerGuard::Expired(uint32_t nowMs) const {
  // Unsigned subtraction survives a clock wrap: from 4294967000 to 704 is 1000 ms.
  if (nowMs - startMs_ >= times_.deadlineMs) return WebLimitHit::Deadline;
  if (nowMs - lastMoveMs_ >= times_.inactivityMs) return WebLimitHit::Inactivity;
  return WebLimitHit::None;
}

uint32_t WebAnswerGuard::UntilNextLimit(uint32_t nowMs) const {
  if (Expired(nowMs) != WebLimitHit::None) return 0;
  // Neither difference can go below zero once the check above has passed.
  return std::min(times_.deadlineMs - (nowMs - startMs_), times_.inactivityMs - (nowMs - lastMoveMs_));
}

WebLimitHit WebAnswerGuard::NextLimit(uint32_t nowMs) const {
  const WebLimitHit passed = Expired(nowMs);
  if (passed != WebLimitHit::None) return passed;
  const uint32_t untilDeadline = times_.deadlineMs - (nowMs - startMs_);
  const uint32_t untilQuiet = times_.inactivityMs - (nowMs - lastMoveMs_);
  // A tie goes to the deadline, matching the order of tests in Expired.
  return untilDeadline <= untilQuiet ? WebLimitHit::Deadline : WebLimitHit::Inactivity;
}

std::string WebLimitError(WebLimitHit hit, const WebTimeLimits& times) {
  switch (hit) {
    case WebLimitHit::Inactivity:
      return "the service sent nothing for " + Duration(times.inactivityMs);
    case WebLimitHit::Deadline:
      return "the service did not finish its answer within " + Duration(times.deadlineMs);
    case WebLimitHit::None:
      break;
  }
  return "";
}
