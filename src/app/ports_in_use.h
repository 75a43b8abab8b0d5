// The ports the runs of a station hold, shared with the port list of the
// main window, which must not open them for its busy test. Safe from any
// thread.
#pragma once

#include <mutex>
#include <set>
#include <string>

#include "port_enum.h"

class PortsInUse {
 public:
  void Take(const std::string& port);
  void Release(const std::string& port);
  bool Holds(const std::string& port) const;
  // A test for PortEnumOptions::leftAlone that asks this set; it must not
  // outlive the set.
  PortLeftAlone LeftAlone() const;

 private:
  mutable std::mutex mu_;
  std::multiset<std::string> ports_;
};
