// A port list of virtual instruments, plugged in and unplugged by the demo
// or a test from any thread, in the order they were plugged in.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "port_source.h"

class PluggedPorts : public PortSource {
 public:
  // `port` is listed from now on (once, however often it is plugged in).
  void Plug(const std::string& port);
  // `port` leaves the list.
  void Unplug(const std::string& port);
  std::vector<std::string> ListedPorts() override;

 private:
  std::mutex mu_;
  std::vector<std::string> ports_;
};
