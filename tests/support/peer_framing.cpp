/*
 * Cuts complete units off the front of the pending bytes by the rule of the chosen framing. Each
 * helper walks forward, then erases what it consumed, so an unfinished unit waits for the next
 * call with more bytes appended.
 */
#include "peer_framing.h"

namespace {

std::vector<std::string> takeCommandLines(std::string* pending) {
  std::vector<std::string> out;
  std::string& in = *pending;
  size_t pos = 0;
  while (pos < in.size()) {
    if (in.compare(pos, 3, "+++") == 0) {
      out.push_back("+++");
      pos += 3;
      continue;
    }
    if (in[pos] == '\r' && (pos + 1 == in.size() || in[pos + 1] == '\r')) {
      out.push_back("\r");
      ++pos;
      continue;
    }
    // The search starts one past `pos`, so a leading carriage return stays with its command:
    // "\rget -ver\r" is one unit.
    size_t end = in.find('\r', pos + 1);
    if (end == std::string::npos) break;
    out.push_back(in.substr(pos, end + 1 - pos));
    pos = end + 1;
  }
  in.erase(0, pos);
  return out;
}

// Traffic where one character is a unit on its own (`alone`) and every
// other unit runs up to `end`, which it keeps or drops.
std::vector<std::string> takeDelimited(std::string* pending, char alone, char end, bool keepEnd) {
  std::vector<std::string> out;
  std::string& in = *pending;
  size_t pos = 0;
  while (pos < in.size()) {
    if (in[pos] == alone) {
      out.push_back(std::string(1, alone));
      ++pos;
      continue;
    }
    // `alone` counts only where a unit starts: under loader framing "aP\r" yields "aP", while
    // "Pa\r" yields "P" and "a".
    size_t stop = in.find(end, pos);
    if (stop == std::string::npos) break;
    out.push_back(in.substr(pos, stop - pos + (keepEnd ? 1 : 0)));
    pos = stop + 1;
  }
  in.erase(0, pos);
  return out;
}

}  // namespace

std::vector<std::string> TakeUnits(PeerFraming framing, std::string* pending) {
  switch (framing) {
    case PeerFraming::Sdi12: return takeDelimited(pending, '|', '!', true);
    case PeerFraming::Loader: return takeDelimited(pending, 'P', '\r', false);
    case PeerFraming::Lines: break;
  }
  return takeCommandLines(pending);
}
