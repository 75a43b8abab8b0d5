// A small scripted host for the simulator's suites: it opens the slave side
// of the simulator's pseudo-terminal itself, raw 8N1, on plain file
// descriptors, and writes and reads bytes as a test script says.
#pragma once

#include <cstdint>
#include <string>

class ScriptedHost {
 public:
  explicit ScriptedHost(const std::string& path, uint32_t baud = 9600);
  ~ScriptedHost() { Close(); }
  ScriptedHost(const ScriptedHost&) = delete;
  ScriptedHost& operator=(const ScriptedHost&) = delete;

  bool ok() const { return fd_ >= 0; }
  bool SetBaud(uint32_t baud);
  void Close();

  bool Send(const std::string& bytes);
  // Reads until `until` has arrived (then returns at once) or `timeoutMs`
  // has passed; '\0' reads for the whole time.
  std::string Receive(uint32_t timeoutMs, char until = '\0');
  // A firmware command: sends `line` and a carriage return, reads up to the prompt.
  std::string Command(const std::string& line, uint32_t timeoutMs = 1000);
  // A loader frame (built with BuildFrame): sends it, reads its answer line.
  std::string Frame(const std::string& frame, uint32_t timeoutMs = 1000);
  // True when the line has been hung up on the far side.
  bool HungUp(uint32_t timeoutMs);

 private:
  int fd_ = -1;
};
