/*
 * The constructor splits the input once, and each host write then takes one piece: "a\0b" gives
 * two answers, empty input a single empty one.
 */
#include "fuzz_answers.h"

FuzzAnswers::FuzzAnswers(std::string_view input) {
  size_t from = 0;
  for (size_t at = 0; at <= input.size(); ++at) {
    if (at == input.size() || input[at] == '\0') {
      answers_.emplace_back(input.substr(from, at - from));
      from = at + 1;
    }
  }
}

void FuzzAnswers::Receive(MemoryPort& port, const std::string&, uint64_t nowMs) {
  if (next_ < answers_.size()) port.Send(answers_[next_++], nowMs + 1);
}
