// The port list a station watches for instruments plugged in: the system's
// list, or a list of virtual instruments (the demo's, the tests') that never
// appear in the system's.
#pragma once

#include <string>
#include <vector>

#include "port_enum.h"

class PortSource {
 public:
  virtual ~PortSource() = default;
  // The names DSOpen takes of the ports listed now; no port is opened.
  virtual std::vector<std::string> ListedPorts() = 0;
};

// The system's port list (ListPortNames); a list that cannot be read is empty.
class SystemPortSource : public PortSource {
 public:
  explicit SystemPortSource(PortEnumOptions options) : options_(std::move(options)) {}
  std::vector<std::string> ListedPorts() override;

 private:
  PortEnumOptions options_;
};
