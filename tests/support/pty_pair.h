// A pseudo-terminal pair for tests: the test plays the peer on the master
// side while the code under test opens the slave by its name.
#pragma once

#include <cstdint>
#include <string>

class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master_ >= 0; }
  int master() const { return master_; }
  // Absolute path of the slave, e.g. /dev/pts/3.
  const std::string& slavePath() const { return slavePath_; }
  // The slave's name under /dev, e.g. pts/3.
  std::string slaveName() const;

  // Writes all bytes to the master.
  bool send(const std::string& bytes);
  // Reads what arrives on the master until `until` is seen or `timeoutMs`
  // passes; returns everything read.
  std::string receive(uint32_t timeoutMs, char until = '\0');
  // Closes the master: the slave side sees the line hung up.
  void hangUp();

 private:
  int master_ = -1;
  std::string slavePath_;
};
