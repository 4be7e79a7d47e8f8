// The run's log.
#include "form/form_log.h"

#include <cstdio>
#include <ctime>

namespace velmora {

std::string LogTimeOf(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
  // The window runs on one thread, so localtime's shared result is safe here.
  const std::tm* local = std::localtime(&seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d ", local->tm_hour, local->tm_min,
                local->tm_sec, static_cast<int>(millis));
  return text;
}

const std::string& FormLog::Add(std::string_view text, std::chrono::system_clock::time_point when) {
  if (lines_.size() == kMaxLines) lines_.pop_front();
  lines_.push_back(LogTimeOf(when) + std::string(text));
  return lines_.back();
}

std::string FormLog::Text() const {
  std::string text;
  for (const std::string& line : lines_) text += line + "\n";
  return text;
}

}  // namespace velmora
