/*
 * Remembers which ports were handed out; each call first forgets those that have left, then hands
 * out the rest.
 */
#include "port_watch.h"

PortWatch::PortWatch(const std::vector<std::string>& listedAtStart)
    : handedOut_(listedAtStart.begin(), listedAtStart.end()) {}

std::vector<std::string> PortWatch::Appeared(const std::vector<std::string>& listed,
                                             const std::set<std::string>& inUse) {
  const std::set<std::string> now(listed.begin(), listed.end());
  for (auto port = handedOut_.begin(); port != handedOut_.end();) {
    // Both branches give the next valid iterator, as erase returns the element after the removed
    // one.
    port = now.count(*port) || inUse.count(*port) ? std::next(port) : handedOut_.erase(port);
  }
  std::vector<std::string> appeared;
  for (const std::string& port : listed) {
    // A port listed twice is handed out once, since the second insert fails.
    if (handedOut_.insert(port).second) appeared.push_back(port);
  }
  return appeared;
}
