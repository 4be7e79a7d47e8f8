// The checks of a connection profile's values and their messages.
#include "host/connection_profile.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "text/text_rules.h"

namespace velmora {
namespace {

ProfileValueError ConnectionCountError(std::string_view text, std::string_view name) {
  return ProfileValueError(std::string(name) + " must be a number from 1 to " +
                           std::to_string(kMaxConnections) + ", not \"" + std::string(text) +
                           "\".");
}

ProfileValueError CcsidError(std::string_view text) {
  return ProfileValueError("The CCSID \"" + std::string(text) +
                           "\" must be a whole number from 1 to " + std::to_string(kMaxCcsid) +
                           ".");
}

// The EBCDIC CCSIDs of IBM's character data representation architecture,
// single-byte, double-byte and mixed, in order. A local file in one of them
// would be neither text an editor reads nor what the host's text transfers
// expect: the host converts between its EBCDIC and an ASCII-based or
// Unicode CCSID of the workstation.
constexpr int kEbcdicCcsids[] = {
    37,   256,  273,  277,  278,  280,   284,   285,   290,   297,   300,  420,  423,  424,  425,
    500,  833,  834,  835,  836,  837,   838,   870,   871,   875,   880,  905,  918,  924,  930,
    933,  935,  937,  939,  1025, 1026,  1027,  1047,  1097,  1112,  1122, 1123, 1130, 1132, 1137,
    1140, 1141, 1142, 1143, 1144, 1145,  1146,  1147,  1148,  1149,  1153, 1154, 1155, 1156, 1157,
    1158, 1159, 1160, 1164, 1166, 1364,  1371,  1388,  1390,  1399,  4396, 4930, 4933, 4971, 5026,
    5035, 5123, 8482, 8612, 9122, 12588, 12712, 13218, 16684, 16804, 28709};

bool IsEbcdic(int ccsid) {
  return std::binary_search(std::begin(kEbcdicCcsids), std::end(kEbcdicCcsids), ccsid);
}

}  // namespace

std::string SettingName(std::string_view key) {
  return "The setting " + std::string(key) + " in Velmora.ini";
}

bool ParseSwitch(std::string_view text, std::string_view key, std::string_view path) {
  if (text == "0" || text == "1") return text == "1";
  throw ProfileValueError("Settings file \"" + std::string(path) + "\": " + std::string(key) + "=" +
                          std::string(text) + " is not allowed; " + std::string(key) +
                          " takes 0 or 1.");
}

int ParseConnectionCount(std::string_view text, std::string_view name) {
  if (text.empty()) return 1;
  if (text.size() == 1 && text[0] >= '1' && text[0] < '1' + kMaxConnections) {
    return text[0] - '0';
  }
  throw ConnectionCountError(text, name);
}

std::uint16_t ParseCcsid(std::string_view text) {
  const std::string_view digits = Trim(text);
  if (digits.empty()) return 0;
  int ccsid = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ccsid);
  if (error != std::errc() || end != digits.data() + digits.size() || ccsid < 1 ||
      ccsid > kMaxCcsid) {
    throw CcsidError(text);
  }
  if (IsEbcdic(ccsid)) {
    throw ProfileValueError("The CCSID " + std::to_string(ccsid) +
                            " is an EBCDIC one, which local files cannot use: choose an "
                            "ASCII-based or Unicode CCSID, such as 1208 (UTF-8) or 1252 "
                            "(Windows Latin-1).");
  }
  return static_cast<std::uint16_t>(ccsid);
}

void RequireValidProfile(const ConnectionProfile& profile) {
  if (profile.connections < 1 || profile.connections > kMaxConnections) {
    throw ConnectionCountError(std::to_string(profile.connections), SettingName(kConnectionsKey));
  }
  if (profile.ccsid != 0) ParseCcsid(std::to_string(profile.ccsid));
}

}  // namespace velmora
