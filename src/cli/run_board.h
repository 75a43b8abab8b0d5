// The console of several updates at once: one line per port. On a terminal
// the lines are redrawn in place (port, instrument, serial number, phase,
// percent, time left); otherwise a port's line is printed once per phase.
// Runs on their own threads report to it; it keeps their output whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <ostream>
#include <string>

class ConsoleObserver;

class RunBoard {
 public:
  RunBoard(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}
  ~RunBoard() { Close(); }
  RunBoard(const RunBoard&) = delete;
  RunBoard& operator=(const RunBoard&) = delete;

  // A line for a run on `port`; its number for Update and Retire.
  size_t Add(const std::string& port);
  // The run changed its status line, its progress or the instrument it
  // found (called on the run's thread, which owns the observer).
  void Update(size_t line, const ConsoleObserver& run);
  // Takes the line off the board and prints `text` in its place for good.
  void Retire(size_t line, const std::string& text);
  // Prints a message above the board.
  void Say(const std::string& title, const std::string& text);
  // Ends the board: the last state of its lines stays on the terminal.
  void Close();

 private:
  struct Line {
    std::string port;
    std::string instrument;
    std::string serialNumber;
    std::string phase;
    int percent = 0;
    uint32_t elapsedMs = 0;
  };
  std::string Text(const Line& line) const;
  // Terminal: moves back over the lines drawn and clears them.
  void Erase();
  void Draw();

  std::mutex mu_;
  std::ostream& out_;
  bool terminal_;
  // The lines not yet retired, by number in the order they were added; a
  // station that runs for a shift keeps none of the runs that ended.
  std::map<size_t, Line> lines_;
  size_t nextLine_ = 0;
  size_t drawn_ = 0;
};
