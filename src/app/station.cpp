/*
 * Turns newly listed ports into runs, each a list entry with its own thread. StartAppeared and
 * Start both go through Launch; a run stays in runs_, and its port in inUse_, until TakeEnded or
 * the destructor has joined the thread. Until TakeEnded is called, a finished port therefore still
 * counts as running and Start refuses it.
 */
#include "station.h"

#include <set>

Station::Station(PortSource& ports, Launcher launch, PortsInUse* inUse)
    : ports_(ports), launch_(std::move(launch)), inUse_(inUse), watch_(ports.ListedPorts()) {}

Station::~Station() {
  for (Run& run : runs_) {
    if (run.thread.joinable()) run.thread.join();
    if (inUse_) inUse_->Release(run.port);
  }
}

std::vector<std::string> Station::StartAppeared() {
  if (stopping_) return {};
  std::set<std::string> underWay;
  for (const Run& run : runs_) underWay.insert(run.port);
  const std::vector<std::string> appeared = watch_.Appeared(ports_.ListedPorts(), underWay);
  for (const std::string& port : appeared) Launch(port);
  return appeared;
}

bool Station::Start(const std::string& port) {
  if (Running(port)) return false;
  Launch(port);
  return true;
}

void Station::Launch(const std::string& port) {
  std::function<void()> work = launch_(port);
  if (inUse_) inUse_->Take(port);
  // The thread keeps a reference to this entry; a std::list never moves its elements when others
  // are added or erased.
  Run& run = runs_.emplace_back();
  run.port = port;
  run.thread = std::thread([&run, work = std::move(work)] {
    work();
    run.done = true;
  });
}

std::vector<std::string> Station::TakeEnded() {
  std::vector<std::string> ended;
  for (auto run = runs_.begin(); run != runs_.end();) {
    if (!run->done) {
      ++run;
      continue;
    }
    // The thread sets `done` as its last act, so this join hardly waits.
    run->thread.join();
    if (inUse_) inUse_->Release(run->port);
    ended.push_back(run->port);
    run = runs_.erase(run);
  }
  return ended;
}

bool Station::Running(const std::string& port) const {
  for (const Run& run : runs_) {
    if (run.port == port) return true;
  }
  return false;
}
