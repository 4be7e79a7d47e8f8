// The types that the FTP client's callers and its rooms share: how long it
// waits, how the bytes of a transfer reach and leave it, and how a session
// logs in and opens its data connections.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

enum class TransferType { kBinary, kAscii };

// How long the client waits before it gives up. The connect limit is chosen
// per call; these bound everything after it.
struct WaitLimits {
  std::chrono::milliseconds reply{60000};            // silence while a reply is awaited
  std::chrono::milliseconds data_open{30000};        // the host opening the data connection
  std::chrono::milliseconds data_silence{60000};     // silence on an open data connection
  std::chrono::milliseconds after_abort{5000};       // the replies still owed after a failure
  std::chrono::milliseconds system_connect{120000};  // a connect with the system's own wait
};

// What the waits of a client answer to, given by whoever runs the
// operation: idle is called a few times a second while the host is awaited
// (a window repaints and takes Esc there); give_up is asked as often, and
// once it answers true the wait under way and every later one give up as
// after their limit, raising CancelledError; trace hears every command sent
// ("> USER X", the password as ****), every reply line ("< 331 Enter
// password.") and the client's own notes ("* ...").
struct ClientHooks {
  std::function<void()> idle{};
  std::function<bool()> give_up{};
  std::function<void(std::string_view)> trace{};
};

// Takes the bytes of a download in order, a piece at a time as they arrive.
using DataSink = std::function<void(std::string_view)>;
// Fills the start of its buffer with the next bytes of an upload and returns
// their count; 0 ends the upload.
using DataSource = std::function<std::size_t(std::span<char>)>;

struct Credentials {
  std::string user;
  std::string password;
};

// How data connections are opened and whether the session is protected.
struct ConnectionMode {
  // EPSV, or PASV for the rest of the session once the host answers EPSV
  // with 500 or 502: the client connects to the port the host names, at the
  // control connection's peer address. Otherwise PORT (EPRT on an IPv6
  // control connection), and the host connects back.
  bool passive = false;
  // AUTH TLS before USER, then PBSZ 0 and PROT P: control and data
  // connections protected, the host's certificate checked against the
  // system's trusted certificates, ca_file and the host name.
  bool tls = false;
  std::string ca_file{};  // PEM file of further trusted certificates; empty: none
};

}  // namespace velmora
