/*
 * Returns the system's ports, dropping any names gathered before a failure.
 */
#include "port_source.h"

std::vector<std::string> SystemPortSource::ListedPorts() {
  std::vector<std::string> names;
  if (ListPortNames(options_, &names) < 0) names.clear();
  return names;
}
