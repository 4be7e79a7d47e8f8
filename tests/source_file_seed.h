// The source physical file DEVLIB/QRPGLESRC that the Get Files tests seed on
// the substitute host, and the local files Get Files makes of its members.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace velmora::testing {

struct SeedMember {
  std::string name;
  std::string type;     // the source type; empty: none
  std::string text;     // the description; empty: none
  std::string records;  // as the host keeps them, LF after each
};

// ORD001 with type and description, CUSTBAL with an apostrophe in its
// description, DATEUTIL without description, NOTES without source type.
inline std::vector<SeedMember> SeedMembers() {
  return {
      {"ORD001", "RPGLE", "Order entry",
       "     H DFTACTGRP(*NO)\n     C                   EVAL      *INLR = *ON\n"},
      {"CUSTBAL", "SQLRPGLE", "Customer's balance report",
       "     C/EXEC SQL\n     C+ SELECT SUM(BALANCE) INTO :TOTAL FROM CUSTOMERS\n"
       "     C/END-EXEC\n"},
      {"DATEUTIL", "RPGLE", "", "     D today           S               D\n"},
      {"NOTES", "", "Appunti di sviluppo: citt\xE0", "Da rivedere\n\nPrima del rilascio\n"},
  };
}

// The store's 8-bit text as the JSON string of file.json (Latin-1 letters as
// \u escapes).
inline std::string JsonString(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string json = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte >= 0x80) {
      json += "\\u00";
      json += kHex[byte >> 4];
      json += kHex[byte & 15];
    } else {
      json += c;
    }
  }
  return json + "\"";
}

// Writes DEVLIB/QRPGLESRC with members under the host's store root.
inline void SeedSourceFile(const std::string& root, const std::vector<SeedMember>& members) {
  std::string json = R"({"type": "*SRC", "rcdlen": 112, "text": "RPG ILE source", "members": {)";
  for (std::size_t i = 0; i < members.size(); ++i) {
    const SeedMember& member = members[i];
    json += (i == 0 ? "" : ", ") + JsonString(member.name) +
            ": {\"srctype\": " + JsonString(member.type) +
            ", \"text\": " + JsonString(member.text) + "}";
    WriteFileBytes(root + "DEVLIB/QRPGLESRC/" + member.name + ".MBR", member.records);
  }
  WriteFileBytes(root + "DEVLIB/QRPGLESRC/file.json", json + "}}");
}

// Gives a seeded member of DEVLIB/QRPGLESRC the sequence numbers and dates
// of stamps, one 12-digit text per record, as the host keeps them.
inline void SeedStamps(const std::string& root, const std::string& member,
                       const std::vector<std::string>& stamps) {
  std::string lines;
  for (const std::string& stamp : stamps) lines += stamp + "\n";
  WriteFileBytes(root + "DEVLIB/QRPGLESRC/" + member + ".SEQ", lines);
}

// The sequence numbers and dates the host keeps for a member of
// DEVLIB/QRPGLESRC, one 12-digit text per record.
inline std::vector<std::string> HostStamps(const std::string& root, const std::string& member) {
  const std::string text = ReadFileBytes(root + "DEVLIB/QRPGLESRC/" + member + ".SEQ");
  std::vector<std::string> stamps;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    stamps.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return stamps;
}

// Records as Get Files writes them: CR LF after each.
inline std::string Crlf(const std::string& records) {
  std::string text;
  for (char c : records) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

}  // namespace velmora::testing
