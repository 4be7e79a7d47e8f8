// The base of every failure the system reports: what() is the exact message
// the user sees.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora {

class Error : public std::runtime_error {
 public:
  // what() is a C string, so a NUL in a message (one from a host reply, say)
  // would end it there: each is kept as the four characters \x00, as a
  // terminal or a box shows the other control characters.
  explicit Error(const std::string& message) : std::runtime_error(WithoutNul(message)) {}
  explicit Error(const char* message) : std::runtime_error(message) {}

 private:
  static std::string WithoutNul(std::string_view message) {
    std::string kept;
    kept.reserve(message.size());
    for (char c : message) {
      if (c == '\0') {
        kept += "\\x00";
      } else {
        kept += c;
      }
    }
    return kept;
  }
};

// A local file that cannot be created, opened, read or written.
class FileError : public Error {
 public:
  using Error::Error;
};

}  // namespace velmora
