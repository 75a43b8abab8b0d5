// A station for a box of instruments: it watches a port list and runs an
// update on a thread of its own for each port that appears (ports listed
// when it began are left alone; a port is handed out again only after it
// left the list). The command line's station and the station window run it;
// what a run does and shows is theirs.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include "port_source.h"
#include "port_watch.h"
#include "ports_in_use.h"

class Station {
 public:
  // Prepares the run of `port` on the station's thread (its line, its bay)
  // and gives the work the run's own thread does.
  using Launcher = std::function<std::function<void()>(const std::string& port)>;

  // `inUse` (may be null) holds the ports of the runs under way.
  Station(PortSource& ports, Launcher launch, PortsInUse* inUse = nullptr);
  // Waits for the runs under way.
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // Reads the port list and starts a run for every port that appeared since
  // the last look: their names. Nothing while the station stops.
  std::vector<std::string> StartAppeared();
  // Starts a run on `port` at the user's request, stopping or not: false
  // when a run goes on there already.
  bool Start(const std::string& port);
  // The runs that ended since the last call (their threads joined): their
  // ports, in the order they were started.
  std::vector<std::string> TakeEnded();

  // No new run starts by itself; the runs under way finish.
  void Stop() { stopping_ = true; }
  bool stopping() const { return stopping_; }
  bool Running(const std::string& port) const;
  size_t runsUnderWay() const { return runs_.size(); }
  // The ports listed now, as the station's list gives them.
  std::vector<std::string> ListedPorts() { return ports_.ListedPorts(); }

 private:
  struct Run {
    std::string port;
    std::thread thread;
    std::atomic<bool> done{false};
  };
  void Launch(const std::string& port);

  PortSource& ports_;
  Launcher launch_;
  PortsInUse* inUse_;
  PortWatch watch_;
  std::atomic<bool> stopping_{false};
  // Touched only on the station's thread; each run sets its own `done`.
  std::list<Run> runs_;
};
