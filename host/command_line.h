// A command line for the host, checked once when it is made: a line that
// held CR, LF or NUL would carry a second command to the host.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Throws ProtocolError when text holds CR, LF or NUL; the message shows the
// text up to the first of them, a password as ****.
class CommandLine {
 public:
  explicit CommandLine(std::string text);
  CommandLine(const char* text) : CommandLine(std::string(text)) {}

  const std::string& Text() const { return text_; }
  // As the trace and messages show it: "PASS ****" for a password.
  std::string ForTrace() const;

 private:
  std::string text_;
};

}  // namespace velmora
