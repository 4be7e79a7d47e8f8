// Reply reading over bytes, kept free of sockets so it is tested on strings.
#include "host/reply.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "host/host_error.h"
#include "text/text_rules.h"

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

std::string OneLine(const Reply& reply) {
  std::string text = reply.Text();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string HostWords(const Reply& reply) {
  const std::string text = reply.Text();  // every line followed by CR LF
  std::string words;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    const std::string_view line = Trim(std::string_view(text).substr(at, end - at));
    if (!line.empty()) {
      if (!words.empty()) words += ' ';
      words.append(line);
    }
    at = end + 2;
  }
  return words;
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

std::optional<std::uint16_t> PassivePort(const Reply& reply) {
  if (reply.lines.empty()) return std::nullopt;
  std::string_view text = std::string_view(reply.lines.front()).substr(3);
  const std::size_t first = text.find_first_of("0123456789");
  if (first == std::string_view::npos) return std::nullopt;
  text.remove_prefix(first);
  unsigned values[6];
  for (int i = 0; i < 6; ++i) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), values[i]);
    if (error != std::errc() || values[i] > 255) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    if (i < 5) {
      if (text.empty() || text.front() != ',') return std::nullopt;
      text.remove_prefix(1);
    }
  }
  const unsigned port = values[4] * 256 + values[5];
  if (port == 0) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

std::optional<std::uint16_t> ExtendedPassivePort(const Reply& reply) {
  if (reply.lines.empty()) return std::nullopt;
  std::string_view text = reply.lines.front();
  const std::size_t open = text.find('(');
  if (open == std::string_view::npos) return std::nullopt;
  text.remove_prefix(open + 1);
  if (text.size() < 4) return std::nullopt;
  const char delimiter = text[0];
  const bool printable = delimiter > ' ' && delimiter < 0x7F;
  if (!printable || (delimiter >= '0' && delimiter <= '9') || text[1] != delimiter ||
      text[2] != delimiter) {
    return std::nullopt;
  }
  text.remove_prefix(3);
  unsigned port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end == text.data() || port < 1 || port > 65535) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  if (text.size() < 2 || text[0] != delimiter || text[1] != ')') return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

std::optional<Reply> ReplyReader::Take() {
  for (;;) {
    const std::size_t lf = pending_.find('\n', seen_);
    const std::size_t line_end = lf == std::string::npos ? pending_.size() : lf;
    std::size_t length = line_end - line_;
    if (length > 0 && pending_[line_end - 1] == '\r') --length;
    if (length > kMaxReplyLine) throw ProtocolError("Max line length exceeded.");
    if (line_end > kMaxReply) {
      throw ProtocolError("The host's reply is longer than " + std::to_string(kMaxReply / 1048576) +
                          " MiB.");
    }
    if (lf == std::string::npos) {
      seen_ = pending_.size();
      return std::nullopt;
    }
    std::string_view line = std::string_view(pending_).substr(line_, length);
    line_ = seen_ = lf + 1;
    bool ends = false;
    if (reply_.lines.empty()) {
      if (!StartsWithCode(line)) {
        throw ProtocolError("The host sent a line that is not an FTP reply: " + std::string(line));
      }
      reply_.code = std::stoi(std::string(line.substr(0, 3)));
      ends = line.size() == 3 || line[3] != '-';
    } else {
      ends = EndsReply(line, std::string_view(reply_.lines.front()).substr(0, 3));
    }
    reply_.lines.emplace_back(line);
    if (ends) {
      pending_.erase(0, line_);
      line_ = seen_ = 0;
      return std::exchange(reply_, Reply());
    }
  }
}

void ReplyReader::Clear() {
  pending_.clear();
  line_ = seen_ = 0;
  reply_ = Reply();
}

}  // namespace velmora
