// FTP replies and the pure reader that cuts them out of received bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Longest reply line the client takes, without its line end.
inline constexpr std::size_t kMaxReplyLine = 16384;

struct Reply {
  int code = 0;
  // The reply's lines as received, without CR LF.
  std::vector<std::string> lines;

  // The lines without their codes, each followed by CR LF: the message of an
  // error raised for this reply.
  std::string Text() const;
};

struct ReplyScan {
  std::optional<Reply> reply;  // empty when the bytes hold no complete reply yet
  std::size_t consumed = 0;    // bytes of the complete reply, line ends included
};

// Reads one RFC 959 reply from the start of bytes. A line ends at LF, a CR
// before it is dropped. A multi-line reply runs from "nnn-" to the first line
// that starts with the same "nnn " (or is just "nnn").
// Throws ProtocolError "Max line length exceeded." for a line over
// kMaxReplyLine bytes, and for a first line that does not start with a code.
ReplyScan ScanReply(std::string_view bytes);

}  // namespace velmora
