/*
 * Probes all given ports at the same time, one thread for each, and returns those with an
 * instrument in their original order. A port whose firmware gives no connection is asked once more
 * for a running loader.
 */
#include "instrument_ports.h"

#include <thread>

#include "orva_bsl_host.h"
#include "orva_protocol.h"
#include "running_loader.h"
#include "update_run.h"

namespace {

// Whether an instrument answers on `port`: its firmware, or a loader that
// an interrupted update left running.
bool answersAsInstrument(OrvaLog& log, const std::string& port, uint8_t imageType) {
  Orva_protocol session(&log);
  InstrumentIdentity identity{};
  int32_t r = session.DPConnect(port.c_str(), kBaudCode9600, 1, &identity);
  // Disconnected before the loader check, which goes to the same port.
  session.DPDisconnect(false);
  if (r == kUpdateNoConnection) {
    OrvaBSLHost loader(&log);
    r = CheckForRunningLoader(loader, port, imageType);
  }
  return r > 0 || r == kBSLLoaderActive || r == kBSLLoaderWaiting;
}

}  // namespace

std::vector<std::string> PortsAnsweringAsInstrument(OrvaLog& log, const std::vector<std::string>& ports,
                                                    uint8_t imageType) {
  // Chars rather than bools: vector<bool> packs its elements into shared bits, so threads writing
  // neighbouring answers would race.
  std::vector<char> answers(ports.size(), 0);
  std::vector<std::thread> probes;
  for (size_t i = 0; i < ports.size(); ++i) {
    probes.emplace_back([&, i] { answers[i] = answersAsInstrument(log, ports[i], imageType); });
  }
  for (std::thread& probe : probes) probe.join();
  std::vector<std::string> answering;
  for (size_t i = 0; i < ports.size(); ++i) {
    if (answers[i]) answering.push_back(ports[i]);
  }
  return answering;
}
