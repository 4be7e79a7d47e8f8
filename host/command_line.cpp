// Command lines checked before they can reach the host.
#include "host/command_line.h"

#include <utility>

#include "host/host_error.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

std::string Shown(std::string_view line) {
  if (line.size() >= 5 && SameTextIgnoringCase(line.substr(0, 5), "PASS ")) return "PASS ****";
  return std::string(line);
}

}  // namespace

CommandLine::CommandLine(std::string text) : text_(std::move(text)) {
  const std::size_t bad = text_.find_first_of(std::string_view("\r\n\0", 3));
  if (bad != std::string::npos) {
    throw ProtocolError("The command for the host holds a line break or a NUL character: " +
                        Shown(std::string_view(text_).substr(0, bad)));
  }
}

std::string CommandLine::ForTrace() const {
  return Shown(text_);
}

}  // namespace velmora
