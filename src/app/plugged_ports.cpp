/*
 * Keeps a list of distinct port names behind one mutex that each method holds throughout. Readers
 * get a copy, so they can walk it while other threads change the list.
 */
#include "plugged_ports.h"

#include <algorithm>

void PluggedPorts::Plug(const std::string& port) {
  std::lock_guard<std::mutex> lock(mu_);
  if (std::find(ports_.begin(), ports_.end(), port) == ports_.end()) ports_.push_back(port);
}

void PluggedPorts::Unplug(const std::string& port) {
  std::lock_guard<std::mutex> lock(mu_);
  ports_.erase(std::remove(ports_.begin(), ports_.end(), port), ports_.end());
}

std::vector<std::string> PluggedPorts::ListedPorts() {
  std::lock_guard<std::mutex> lock(mu_);
  return ports_;
}
