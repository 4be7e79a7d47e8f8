// DSPFFD's outfile and the layout dialogue for the scripted peer.
#include "tests/support/layout_peer.h"

namespace velmora::testing {
namespace {

std::string Zoned(int value, std::size_t width) {
  const std::string digits = std::to_string(value);
  return std::string(width - digits.size(), '0') + digits;
}

}  // namespace

// Each value replaces as many bytes as it has characters, and all columns are 1-based.
std::string OutfileRecord(const Field& field, int count, int position) {
  std::string line(500, ' ');
  auto put = [&](std::size_t column, const std::string& value) {
    std::size_t characters = 0;
    // Characters are counted by skipping UTF-8 continuation bytes (10xxxxxx). "Città" is five
    // characters in six bytes, so it replaces five blanks with six bytes and shifts every later
    // column one byte right.
    for (char c : value) characters += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
    line.replace(column - 1, characters, value);
  };
  put(1, "FILE");
  put(11, "LIB");
  put(120, Zoned(count, 5));
  put(140, field.name);
  put(150, Zoned(position, 5));
  put(160, Zoned(field.bytes, 5));
  put(165, Zoned(field.digits, 2));
  put(167, Zoned(field.decimals, 2));
  put(322, std::string(1, field.type));
  put(492, std::string("\x00\x28\x0f", 3));
  put(169, field.text);  // last: it may move what follows
  // The line is cut after its last non-blank byte, so the blank tail of the 500 bytes is never
  // sent.
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

std::string OutfileText(const FieldLayout& layout) {
  std::string text;
  // Positions are 1-based and follow each other. With kOrdersLayout, ORDNO starts at 1, CUSTNAME
  // at 5, AMOUNT at 17 and ORDDATE at 23, and every record carries count 4.
  int position = 1;
  for (const Field& field : layout) {
    text += OutfileRecord(field, static_cast<int>(layout.size()), position) + "\r\n";
    position += field.bytes;
  }
  return text;
}

FieldLayout CharacterLayout(std::string_view file, int record_length) {
  return {{std::string(file), 'A', record_length, 0, 0, ""}};
}

void ServeLayout(PeerSession& session, std::string_view lib, std::string_view file,
                 const FieldLayout& layout, std::string_view type_line) {
  const std::string name = std::string(lib) + "/" + std::string(file);
  const std::string command =
      "DSPFFD FILE(" + name + ") OUTPUT(*OUTFILE) OUTFILE(QTEMP/VLMFFD) OUTMBR(*FIRST *REPLACE)";
  session.Expect("RCMD " + command);
  session.Reply("250 Command " + command + " successful.");
  if (!type_line.empty()) {
    session.Expect(type_line);
    session.Reply("200 Representation type set.");
  }
  session.ExpectPort();
  session.Expect("RETR QTEMP/VLMFFD.VLMFFD");
  session.Reply("150 Retrieving member VLMFFD in file VLMFFD in library QTEMP.");
  DataLink data = session.OpenData();
  data.Send(OutfileText(layout));
  // The data connection closes before the 250 reply, so the client reaches the outfile's end
  // before the transfer's completion reply.
  data.Close();
  session.Reply("250 File transfer completed successfully.");
}

}  // namespace velmora::testing
