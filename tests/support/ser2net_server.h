// ser2net serving one serial device on a free loopback port, for the suites
// of network ports: each server gets a configuration of its own (YAML, with
// chardelay off) in the test's folder, and its output goes to a file there.
// A test that needs ser2net fails when it is not installed (scripts/setup
// installs it).
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

class Ser2netServer {
 public:
  enum class Protocol { Rfc2217, Raw };

  // Serves `device` (a path) with its files in `folder`; nothing runs yet.
  Ser2netServer(std::string device, std::string folder, Protocol protocol = Protocol::Rfc2217);
  ~Ser2netServer();
  Ser2netServer(const Ser2netServer&) = delete;
  Ser2netServer& operator=(const Ser2netServer&) = delete;

  // Starts ser2net (again on the same port after a Stop) and waits until it
  // listens: an empty text, or what went wrong.
  std::string Start();
  // Ends ser2net and waits for it.
  void Stop();

  bool running() const { return pid_ > 0; }
  uint16_t port() const { return port_; }
  // "rfc2217://127.0.0.1:PORT" or "socket://127.0.0.1:PORT".
  std::string PortName() const;
  // What ser2net printed.
  std::string Output() const;

 private:
  std::string device_;
  std::string folder_;
  Protocol protocol_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
};
