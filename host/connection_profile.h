// The connection profile: everything a login to the host takes, held in one
// place by the connection, the window, velmora-cli and the operations; the
// keys that keep it in Velmora.ini; and the one check of its values, whose
// messages name the setting or option a value came from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/error.h"

namespace velmora {

// How many connections Get Files and Put Files may share the members over.
inline constexpr int kMaxConnections = 8;
// The CCSIDs a host can name: 65534 and 65535 are markers, not character sets.
inline constexpr int kMaxCcsid = 65533;

struct ConnectionProfile {
  // As the user typed it: "HOST", "HOST:PORT", "[ADDRESS]:PORT" or a bare
  // IPv6 address; without a port the host's FTP server on 21.
  std::string host{};
  std::string user{};
  std::string password{};
  // Passive data connections (EPSV, PASV) instead of active ones (PORT, EPRT).
  bool passive = false;
  // Explicit TLS (AUTH TLS) on the control and data connections.
  bool tls = false;
  // PEM certificates trusted beside the system's, a path to open as it is;
  // empty: none.
  std::string ca_file{};
  // The CCSID of the local files, which the host converts to and from;
  // 0: the host's own ASCII CCSID.
  std::uint16_t ccsid = 0;
  // Get Files and Put Files: the logged-in connections that share the
  // members, 1 to kMaxConnections; every other operation uses one.
  int connections = 1;
  // Get Files and Put Files keep each source line's sequence number and
  // date (SRCSEQ, SRCDAT), which plain transfers lose, through RUNSQL on
  // the host and a companion file beside the source.
  bool source_dates = false;
};

// The keys of section PARAMS of Velmora.ini that keep a profile. The
// password is never kept.
inline constexpr std::string_view kHostKey = "Sistema";
inline constexpr std::string_view kUserKey = "Utente";
inline constexpr std::string_view kPassiveKey = "Passivo";
inline constexpr std::string_view kTlsKey = "TLS";
inline constexpr std::string_view kCaFileKey = "CertificatoCA";
inline constexpr std::string_view kCcsidKey = "CCSID";
inline constexpr std::string_view kConnectionsKey = "Connessioni";
inline constexpr std::string_view kSourceDatesKey = "DateSorgente";

// A value that its setting or option does not allow; what() names the
// setting or option and the value.
class ProfileValueError : public Error {
 public:
  using Error::Error;
};

// The checks of the values as the user gave them. Each throws
// ProfileValueError with the message shown.

// A switch of the settings file at path (Passivo, TLS): exactly "0" or "1".
// "Settings file "<path>": TLS=yes is not allowed; TLS takes 0 or 1."
bool ParseSwitch(std::string_view text, std::string_view key, std::string_view path);

// A connection count: its digit alone, or empty for 1. name says where the
// value came from: SettingName(kConnectionsKey), or "The option --connections".
// "<name> must be a number from 1 to 8, not "<text>"."
int ParseConnectionCount(std::string_view text, std::string_view name);
// "The setting Connessioni in Velmora.ini".
std::string SettingName(std::string_view key);

// A CCSID, whether the file, an option or the window gave it: a whole
// number, blanks around it ignored, or nothing for 0, the host's own; an
// ASCII-based or Unicode CCSID, never an EBCDIC one.
// "The CCSID "<text>" must be a whole number from 1 to 65533."
// "The CCSID 37 is an EBCDIC one, which local files cannot use: choose an
// ASCII-based or Unicode CCSID, such as 1208 (UTF-8) or 1252 (Windows
// Latin-1)."
std::uint16_t ParseCcsid(std::string_view text);

// The check of a profile that an operation is given, before anything is
// closed or sent: throws as the setting of a count or CCSID outside what its
// key allows would.
void RequireValidProfile(const ConnectionProfile& profile);

}  // namespace velmora
