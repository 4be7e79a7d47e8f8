// FTP replies and the pure reader that cuts them out of received bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Longest reply line the client takes, without its line end.
inline constexpr std::size_t kMaxReplyLine = 16384;
// Longest whole reply, all its lines and line ends together.
inline constexpr std::size_t kMaxReply = 1024 * 1024;

struct Reply {
  int code = 0;
  // The reply's lines as received, without CR LF.
  std::vector<std::string> lines;

  // The lines without their codes, each followed by CR LF: the message of an
  // error raised for this reply.
  std::string Text() const;
};

// The reply's text without the line end after its last line, for a message
// that goes on after it.
std::string OneLine(const Reply& reply);

// The host's words of a reply on one line, for a warning that quotes them:
// its lines without their codes, trimmed, joined by blanks.
std::string HostWords(const Reply& reply);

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

// The data port named by a 227 reply to PASV: the last two of the six
// numbers "h1,h2,h3,h4,p1,p2" that follow the code (in parentheses or not).
// The address numbers are not used; nothing when the reply names no port.
std::optional<std::uint16_t> PassivePort(const Reply& reply);

// The data port named by a 229 reply to EPSV (RFC 2428): the number between
// the third and the fourth of four equal delimiters inside the parentheses,
// "(|||6446|)". The delimiter is any printable character but a digit: IBM i
// sends "(!!!6446!)". Nothing when the reply names no port from 1 to 65535.
std::optional<std::uint16_t> ExtendedPassivePort(const Reply& reply);

// The same reading over bytes that arrive in pieces: each byte is looked at
// once however the pieces fall, and the bytes held never exceed one reply
// (at most kMaxReply) plus the last piece added.
class ReplyReader {
 public:
  void Append(std::string_view bytes) { pending_.append(bytes); }
  // The next complete reply, or nothing until more bytes arrive. Throws what
  // ScanReply throws, and ProtocolError for a reply longer than kMaxReply.
  std::optional<Reply> Take();
  void Clear();
  bool Empty() const { return pending_.empty(); }

 private:
  std::string pending_;   // bytes not yet taken, from the start of the reply under way
  std::size_t line_ = 0;  // where the first unfinished line starts in pending_
  std::size_t seen_ = 0;  // how far pending_ has been searched for a line end
  Reply reply_;           // the lines of the reply under way
};

}  // namespace velmora
