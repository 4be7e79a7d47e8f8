// The log of the program's run: every command sent, every reply, every local
// file written and every warning or error, each with its time. In memory
// only, and bounded: the oldest lines go once kMaxLines are held.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace velmora {

class FormLog {
 public:
  static constexpr std::size_t kMaxLines = 10000;

  // Adds "HH:MM:SS.mmm text" with the local time of when and returns that line.
  const std::string& Add(std::string_view text, std::chrono::system_clock::time_point when);

  const std::deque<std::string>& Lines() const { return lines_; }
  // The lines, each followed by "\n", for copying.
  std::string Text() const;

 private:
  std::deque<std::string> lines_;
};

// "HH:MM:SS.mmm " of when, in local time.
std::string LogTimeOf(std::chrono::system_clock::time_point when);

}  // namespace velmora
