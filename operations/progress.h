// What an operation reports while it runs: the step it is waiting on, the
// member or file it is at, and how far a transfer has come. The window and
// the command line word these events for their users.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

enum class ProgressStep {
  kConnecting,  // subject: the host as typed
  kDescribing,  // subject: LIB/FILE, whose member report is printed and fetched
  kReceiving,   // subject: the member (Get Files) or LIB/FILE.MEMBER (GetData)
  kSending,     // subject: the file name (Put Files) or LIB/FILE.MEMBER (SetData)
  kWritten,     // subject: the full path of a local file just written or replaced
};

struct Progress {
  ProgressStep step = ProgressStep::kConnecting;
  std::string subject;
  std::size_t index = 0;    // place in the list, from 1; 0 outside a list
  std::size_t count = 0;    // length of the list
  std::uint64_t bytes = 0;  // bytes moved so far in the transfer under way

  bool operator==(const Progress&) const = default;
};

using ProgressSink = std::function<void(const Progress&)>;

// " (n/total)" for a step in a list, nothing outside one.
inline std::string PlaceInList(const Progress& progress) {
  if (progress.count == 0) return {};
  return " (" + std::to_string(progress.index) + "/" + std::to_string(progress.count) + ")";
}

inline void Report(const ProgressSink& progress, const Progress& event) {
  if (progress) progress(event);
}

}  // namespace velmora
