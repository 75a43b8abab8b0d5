/*
 * Counts holds per port in a multiset behind one mutex, so a port taken twice stays held until it
 * is released twice.
 */
#include "ports_in_use.h"

void PortsInUse::Take(const std::string& port) {
  std::lock_guard<std::mutex> lock(mu_);
  ports_.insert(port);
}

void PortsInUse::Release(const std::string& port) {
  std::lock_guard<std::mutex> lock(mu_);
  // Erasing by iterator drops one hold; erasing by value would drop them all.
  if (const auto found = ports_.find(port); found != ports_.end()) ports_.erase(found);
}

bool PortsInUse::Holds(const std::string& port) const {
  std::lock_guard<std::mutex> lock(mu_);
  return ports_.count(port) > 0;
}

PortLeftAlone PortsInUse::LeftAlone() const {
  return [this](const std::string& port) { return Holds(port); };
}
