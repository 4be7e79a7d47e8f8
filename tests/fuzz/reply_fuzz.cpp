// ScanReply on arbitrary bytes: a reply is decided by its own bytes alone.
// Whatever the whole input gives (a reply, nothing yet, or a protocol error),
// its prefixes must agree: shorter than the reply, nothing yet; from the
// reply's end on, the same reply; and bytes that fail never give a reply in
// any prefix.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "host/host_error.h"
#include "host/reply.h"

namespace {

using velmora::ReplyScan;

struct Outcome {
  bool failed = false;
  ReplyScan scan;
};

Outcome Scan(std::string_view bytes) {
  Outcome outcome;
  try {
    outcome.scan = velmora::ScanReply(bytes);
  } catch (const velmora::ProtocolError&) {
    outcome.failed = true;
  }
  return outcome;
}

void Require(bool holds) {
  if (!holds) std::abort();
}

bool SameReply(const ReplyScan& a, const ReplyScan& b) {
  return a.consumed == b.consumed && a.reply->code == b.reply->code &&
         a.reply->lines == b.reply->lines;
}

// What the reply itself must look like: a code of three digits that starts
// its first line; a multi-line reply ends with a line of the same code and a
// blank, or the code alone; no line holds a line end.
void CheckShape(std::string_view bytes, const ReplyScan& scan) {
  const velmora::Reply& reply = *scan.reply;
  Require(scan.consumed > 0 && scan.consumed <= bytes.size() && bytes[scan.consumed - 1] == '\n');
  Require(reply.code >= 0 && reply.code <= 999 && !reply.lines.empty());
  const std::string_view first = reply.lines.front();
  Require(first.size() >= 3 && first.substr(0, 3) == bytes.substr(0, 3));
  for (const std::string& line : reply.lines) Require(line.find('\n') == std::string::npos);
  if (first.size() > 3 && first[3] == '-') {
    Require(reply.lines.size() >= 2);
    const std::string_view last = reply.lines.back();
    Require(last.substr(0, 3) == first.substr(0, 3) && (last.size() == 3 || last[3] == ' '));
  } else {
    Require(reply.lines.size() == 1);
  }
}

// The prefix lengths to compare: all of them for a short input, else every
// line end and its neighbours and an even spread, so that a long input does
// not cost the square of its length.
template <typename Visit>
void ForPrefixes(std::string_view bytes, Visit visit) {
  const std::size_t size = bytes.size();
  if (size <= 512) {
    for (std::size_t n = 0; n < size; ++n) visit(n);
    return;
  }
  const std::size_t stride = size / 64;
  for (std::size_t n = 0; n < size; ++n) {
    if (n % stride == 0 || bytes[n] == '\n' || (n > 0 && bytes[n - 1] == '\n') ||
        (n + 1 < size && bytes[n + 1] == '\n')) {
      visit(n);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Outcome whole = Scan(bytes);
  if (whole.failed) {
    ForPrefixes(bytes, [&](std::size_t n) { Require(!Scan(bytes.substr(0, n)).scan.reply); });
    return 0;
  }
  if (!whole.scan.reply) {
    ForPrefixes(bytes, [&](std::size_t n) {
      const Outcome part = Scan(bytes.substr(0, n));
      Require(!part.failed && !part.scan.reply);
    });
    return 0;
  }
  CheckShape(bytes, whole.scan);
  ForPrefixes(bytes, [&](std::size_t n) {
    const Outcome part = Scan(bytes.substr(0, n));
    Require(!part.failed);
    if (n < whole.scan.consumed) {
      Require(!part.scan.reply);
    } else {
      Require(part.scan.reply && SameReply(part.scan, whole.scan));
    }
  });
  // The reply's own bytes give it, and so do they followed by anything.
  const Outcome own = Scan(bytes.substr(0, whole.scan.consumed));
  Require(!own.failed && own.scan.reply && SameReply(own.scan, whole.scan));
  return 0;
}
