// Which ports a station updates as instruments are plugged in: a port is
// handed out once when it appears in the port list, and again only after
// it has left the list (the instrument unplugged) and come back.
#pragma once

#include <set>
#include <string>
#include <vector>

class PortWatch {
 public:
  // The ports listed when the watch begins: they were there before it, so
  // they are not new.
  explicit PortWatch(const std::vector<std::string>& listedAtStart);

  // The ports listed now that are new: not handed out before, or handed out
  // and gone from the list since. A port `inUse` (its update still runs)
  // stays handed out even while it is not listed.
  std::vector<std::string> Appeared(const std::vector<std::string>& listed, const std::set<std::string>& inUse);

 private:
  std::set<std::string> handedOut_;
};
