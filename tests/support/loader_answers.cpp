/*
 * Picks a canned reply by the first rule that matches.
 */
#include "loader_answers.h"

std::string WorkingLoaderAnswer(const std::string& unit) {
  if (unit.rfind("boot ", 0) == 0) return "boot\r\nOK\r\n";
  // Loader framing drops the carriage return, so a lone one arrives empty.
  if (unit.empty()) return "$";
  if (unit == "P") return "#";
  if (unit.rfind("g.", 0) == 0) return "+123+\r";
  if (unit[0] == 'V') return "+";
  return "+\r";
}

ScriptedPeer LoaderPeer(VirtualClock& clock, ScriptedPeer::Responder answer) {
  return ScriptedPeer(clock, std::move(answer), PeerFraming::Loader);
}
