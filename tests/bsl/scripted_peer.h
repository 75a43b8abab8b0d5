// A scripted instrument on the master side of a pseudo-terminal: it splits
// what the host sends into units (a line ended by CR, or a lone "P" connect
// request), records each with the line speed it arrived at, and answers
// with whatever the script returns for it.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pty_pair.h"

class ScriptedPeer {
 public:
  struct Unit {
    std::string text;  // without the CR
    int baud;          // line speed when it arrived
  };
  using Script = std::function<std::string(const std::string& unit)>;

  explicit ScriptedPeer(Script script);
  ~ScriptedPeer();
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  const PtyPair& pty() const { return pty_; }
  std::string port() const { return pty_.slavePath(); }
  std::vector<Unit> units() const;
  std::vector<std::string> texts() const;
  // Replaces the script between operations.
  void setScript(Script script);

 private:
  void run();

  PtyPair pty_;
  mutable std::mutex mutex_;
  Script script_;
  std::vector<Unit> units_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// What a working instrument and its loader (version 123) answer: "boot" is
// acknowledged, CR gives the loader prompt '$', "P" attaches ('#'), 'g'
// reports the version, every other frame is accepted.
std::string WorkingLoaderAnswer(const std::string& unit);
