// Reply reading over bytes, kept free of sockets so it is tested on strings.
#include "host/reply.h"

#include <algorithm>
#include <cctype>

#include "host/host_error.h"

namespace velmora {
namespace {

bool StartsWithCode(std::string_view line) {
  return line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
         std::isdigit(static_cast<unsigned char>(line[1])) &&
         std::isdigit(static_cast<unsigned char>(line[2]));
}

bool EndsReply(std::string_view line, std::string_view code) {
  return line.substr(0, 3) == code && (line.size() == 3 || line[3] == ' ');
}

}  // namespace

std::string Reply::Text() const {
  std::string text;
  const std::string code_text = std::to_string(code);
  for (const std::string& line : lines) {
    std::string_view view = line;
    if (view.substr(0, 3) == code_text && (view.size() == 3 || view[3] == ' ' || view[3] == '-')) {
      view.remove_prefix(std::min<std::size_t>(4, view.size()));
    }
    text.append(view);
    text.append("\r\n");
  }
  return text;
}

ReplyScan ScanReply(std::string_view bytes) {
  Reply reply;
  std::size_t at = 0;
  for (;;) {
    std::size_t lf = bytes.find('\n', at);
    std::size_t line_end = lf == std::string_view::npos ? bytes.size() : lf;
    // A CR before the LF is not part of the line; at the end of bytes that
    // have no LF yet it may be the CR of a CR LF still on its way.
    std::size_t length = line_end - at;
    if (length > 0 && bytes[line_end - 1] == '\r') --length;
    if (length > kMaxReplyLine) throw ProtocolError("Max line length exceeded.");
    if (lf == std::string_view::npos) return {};
    std::string_view line = bytes.substr(at, length);
    at = lf + 1;
    if (reply.lines.empty()) {
      if (!StartsWithCode(line)) {
        throw ProtocolError("The host sent a line that is not an FTP reply: " + std::string(line));
      }
      reply.code = std::stoi(std::string(line.substr(0, 3)));
      reply.lines.emplace_back(line);
      if (line.size() == 3 || line[3] != '-') return {std::move(reply), at};
      continue;
    }
    reply.lines.emplace_back(line);
    if (EndsReply(line, reply.lines.front().substr(0, 3))) return {std::move(reply), at};
  }
}

}  // namespace velmora
