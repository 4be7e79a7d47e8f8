// The checks of a connection profile's values and their messages.
#include "host/connection_profile.h"

#include <charconv>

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
  return static_cast<std::uint16_t>(ccsid);
}

void RequireValidProfile(const ConnectionProfile& profile) {
  if (profile.connections < 1 || profile.connections > kMaxConnections) {
    throw ConnectionCountError(std::to_string(profile.connections), SettingName(kConnectionsKey));
  }
  if (profile.ccsid > kMaxCcsid) throw CcsidError(std::to_string(profile.ccsid));
}

}  // namespace velmora
