// The substitute IBM i host (hostsim/velmora-hostsim) running for one test on
// a free loopback port, with its store in a temporary folder. POSIX only for
// now, like process.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace velmora::testing {

struct HostSimOptions {
  std::vector<std::string> users{"TESTER:SECRET"};  // NAME:PASSWORD each
  bool demo = false;                                // seed the sample library
  std::string language{};                           // "it" or "en"; empty: the host's default
  bool transcript = true;                           // keep TranscriptLines()
  // The store; empty: a new temporary folder. Seed it before the start.
  std::string root{};
  // The server's script, run with /usr/bin/python3; empty: hostsim's own.
  std::string program{};
  bool passive_only = false;  // PORT refused with 425
  std::string namefmt{};      // initial naming format, "0" or "1"; empty: the host's default
  // Explicit TLS with this certificate and key (PEM files); empty: plain FTP.
  std::string tls_certificate{};
  std::string tls_key{};
  bool tls_required = false;  // USER refused before AUTH TLS
  int reply_delay_ms = 0;     // every reply held this long, as from a host at a distance
  // The connections, counted from 1 over the host's run, that it answers with
  // 421 "There are too many connections from your internet address.".
  std::vector<int> refused_connections{};
  bool no_runsql = false;  // a host without RUNSQL: the command is not found
  // The uploads, as LIB/FILE.MEMBER, that end their session with 421.
  std::vector<std::string> ended_at_stor{};
};

class HostSim {
 public:
  explicit HostSim(HostSimOptions options = {});
  HostSim(const HostSim&) = delete;
  HostSim& operator=(const HostSim&) = delete;

  std::uint16_t Port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  // The store folder with a trailing separator.
  const std::string& Root() const { return root_; }
  // Every command line the server has received so far, PASS as "PASS ****".
  std::vector<std::string> TranscriptLines() const;
  // What the server wrote on its standard error, for diagnostics.
  std::string Log() const;
  // Changes member (LIB/FILE.MEMBER) on the host: its last change and last
  // source update move to moment (YYYY-MM-DDTHH:MM:SS; empty: now), as
  // velmora-hostsim --touch does; the running server sees it at its next
  // command. Throws std::runtime_error when the member is missing.
  void Touch(const std::string& member, const std::string& moment = {}) const;

 private:
  TempDir files_;
  std::string root_;
  std::string program_;
  std::optional<ChildProcess> process_;
  std::uint16_t port_ = 0;
};

}  // namespace velmora::testing
