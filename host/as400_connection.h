// The connection to the IBM i host: the FTP client with the connection
// profile that each operation puts in before it connects, and the transfer
// of one member, named LIB/FILE.MEMBER, in either direction: streamed a piece
// at a time, or whole as Lines.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/connection_profile.h"
#include "host/ftp_client.h"
#include "text/lines.h"

namespace velmora {

// Host may carry a port, "HOST:PORT", or for an IPv6 address "[ADDRESS]:PORT";
// without one ("HOST", "[ADDRESS]" or a bare "ADDRESS") default_port applies.
struct HostAddress {
  std::string name;
  std::uint16_t port = 0;
};
// Throws Error when the text after the colon is not a port from 1 to 65535.
HostAddress ParseHostAddress(std::string_view host, std::uint16_t default_port);

inline constexpr std::uint16_t kUtf8Ccsid = 1208;  // UTF-8

// Transfers are active-mode (the client listens and the host connects to it)
// unless the profile is passive, in plain FTP unless it asks for TLS (with its
// CA file's further trusted certificates), and text transfers: the host's FTP
// server turns records into text lines and back, converting them to and from
// its own ASCII CCSID (TYPE A) or, when the profile names a CCSID, to and from
// that CCSID (TYPE C ccsid). The first transfer of a run switches the client
// from binary to text, and it stays text across reconnections.
//
// The most that GetMember into Lines holds in memory: a member report of
// Get Files is far smaller, and larger members stream to their files.
inline constexpr std::uint64_t kMaxMemberInMemory = std::uint64_t{256} << 20;

// Connect, GetMember and PutMember throw what FtpClient throws; GetMember
// into Lines also throws TooLargeError for a member larger than
// kMaxMemberInMemory, and leaves lines as they were when it fails.
class TAS400Connection {
 public:
  // Where and how Connect logs in.
  ConnectionProfile Profile;

  // Connects with automatic login. With a limit, a TCP connection not made
  // in time raises "Connect timed out."; without one the system's wait applies.
  void Connect(std::optional<std::chrono::milliseconds> connect_limit);
  bool Connected() const { return client_.Connected(); }
  void Disconnect() { client_.Disconnect(); }
  // What its waits answer to (FtpClient::SetHooks).
  void SetHooks(ClientHooks hooks) { client_.SetHooks(std::move(hooks)); }

  // The member's bytes go to sink as they arrive, as the host sends them;
  // the call returns once the host has confirmed the transfer complete.
  void GetMember(std::string_view lib, std::string_view file, std::string_view member,
                 const DataSink& sink);
  // Uploads what source gives until it gives no more bytes.
  void PutMember(std::string_view lib, std::string_view file, std::string_view member,
                 const DataSource& source, bool append);

  bool GetMember(std::string_view lib, std::string_view file, std::string_view member,
                 Lines& lines);
  bool PutMember(std::string_view lib, std::string_view file, std::string_view member,
                 const Lines& lines, bool append);

  // Runs a CL command through the host's RCMD subcommand: sends "RCMD " +
  // command and reads the whole reply, whatever its code. Only a broken or
  // closed connection raises.
  Reply RemoteCommand(std::string_view command);
  // Sends "RCMD " + command and returns without waiting: its reply is read
  // in its turn, when a later one is awaited. kIgnore drops it whatever its
  // code; kKeep keeps it for Await.
  Ticket SendRemoteCommand(std::string_view command, Otherwise otherwise);
  // PutMember, not appending, returning once the data is sent with the
  // ticket of the host's confirmation, so that further commands can go
  // before it (FtpClient::Store).
  Upload SendMember(std::string_view lib, std::string_view file, std::string_view member,
                    const DataSource& source);
  // The final reply to a ticket, and the confirmation of an upload
  // (FtpClient::Await).
  Reply Await(Ticket ticket);
  void Await(Upload upload);

  FtpClient& Client() { return client_; }

 private:
  void ConnectIfClosed();

  FtpClient client_;
};

// LIB/FILE.MEMBER, joined as given: no quoting, no change of letter case.
std::string MemberPath(std::string_view lib, std::string_view file, std::string_view member);

}  // namespace velmora
