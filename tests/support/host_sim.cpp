// Starts hostsim with /usr/bin/python3 and learns its port from the first
// line of its standard output, "listening on 127.0.0.1:PORT".
#include "tests/support/host_sim.h"

#include <charconv>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "tests/support/bounded_io.h"

namespace velmora::testing {

namespace {

// The first output line must be this prefix followed by the port digits and nothing else.
constexpr std::string_view kListening = "listening on 127.0.0.1:";

std::string ReadIfPresent(const std::string& path) {
  // Gives an empty string before the process creates the file, or when no transcript was
  // requested.
  return std::filesystem::exists(path) ? ReadFileBytes(path) : std::string();
}

}  // namespace

HostSim::HostSim(HostSimOptions options) {
  // Without a given root, one is made under files_'s directory.
  root_ = options.root.empty() ? files_.Path() + "root/" : options.root;
  if (!root_.ends_with('/')) root_ += '/';
  std::filesystem::create_directories(root_);
  program_ = options.program.empty() ? VELMORA_HOSTSIM_PATH : options.program;
  // Port 0 lets the system choose a free port, which is why the constructor reads it back from the
  // output.
  std::vector<std::string> args{program_, "--root", root_, "--listen", "127.0.0.1:0"};
  // Each user becomes its own --user pair, in the given order.
  for (const std::string& user : options.users) args.insert(args.end(), {"--user", user});
  if (options.demo) args.push_back("--demo");
  if (!options.language.empty()) args.insert(args.end(), {"--language", options.language});
  if (options.transcript) args.insert(args.end(), {"--transcript", files_.Path() + "transcript"});
  if (options.passive_only) args.push_back("--passive-only");
  if (!options.namefmt.empty()) args.insert(args.end(), {"--namefmt", options.namefmt});
  if (!options.tls_certificate.empty()) {
    // --tls takes two values, the certificate and the key, both passed together.
    args.insert(args.end(), {"--tls", options.tls_certificate, options.tls_key});
  }
  if (options.tls_required) args.push_back("--tls-required");
  if (!options.refused_connections.empty()) {
    std::string numbers;
    // Numbers are joined with commas: {1, 3} gives "1,3".
    for (int number : options.refused_connections) {
      if (!numbers.empty()) numbers += ',';
      numbers += std::to_string(number);
    }
    args.insert(args.end(), {"--refuse-connections", numbers});
  }
  if (options.no_runsql) args.push_back("--no-runsql");
  for (const std::string& member : options.ended_at_stor) {
    args.insert(args.end(), {"--end-at-stor", member});
  }
  // Zero means no delay, and the flag is then left out.
  if (options.reply_delay_ms != 0) {
    args.insert(args.end(), {"--reply-delay", std::to_string(options.reply_delay_ms)});
  }
  // Standard output and error go to files under files_'s directory; the loop below reads the port
  // from the first.
  process_.emplace("/usr/bin/python3", args, files_.Path() + "stdout", files_.Path() + "stderr");

  const auto deadline = BoundedIo::Clock::now() + kDefaultWait;
  for (;;) {
    const std::string out = ReadIfPresent(files_.Path() + "stdout");
    // Only a complete line, ended by a newline, is parsed, so a half-written line is never taken
    // for the port.
    if (const std::size_t end = out.find('\n'); end != std::string::npos) {
      const std::string_view line = std::string_view(out).substr(0, end);
      // min keeps substr in range for a line shorter than the prefix; such a line then fails
      // starts_with.
      const std::string_view digits = line.substr(std::min(line.size(), kListening.size()));
      const auto [rest, error] =
          std::from_chars(digits.data(), digits.data() + digits.size(), port_);
      if (!line.starts_with(kListening) || error != std::errc() ||
          rest != line.data() + line.size() || port_ == 0) {
        throw std::runtime_error("hostsim's first line is \"" + std::string(line) + "\"\n" + Log());
      }
      return;
    }
    // A process that exited without writing its line fails at once, with its standard error in the
    // message.
    if (!process_->Running()) throw std::runtime_error("hostsim ended at its start:\n" + Log());
    if (BoundedIo::Clock::now() >= deadline) {
      throw std::runtime_error("hostsim did not report its port in time:\n" + Log());
    }
    // Polls the output file every 10 ms until the deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void HostSim::Touch(const std::string& member, const std::string& moment) const {
  // With a moment the argument is "MEMBER=MOMENT"; without one, the member alone.
  const std::string touched = moment.empty() ? member : member + "=" + moment;
  const ProgramResult result =
      RunProgram("/usr/bin/python3", {program_, "--root", root_, "--touch", touched});
  if (result.exit_code != 0) {
    throw std::runtime_error("hostsim --touch " + touched + " failed:\n" + result.err);
  }
}

std::vector<std::string> HostSim::TranscriptLines() const {
  const std::string text = ReadIfPresent(files_.Path() + "transcript");
  std::vector<std::string> lines;
  // A trailing newline adds no empty last line, empty lines inside are kept, and an empty file
  // gives no lines.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Stripping the CR makes CRLF and LF lines read the same.
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::string HostSim::Log() const {
  return ReadIfPresent(files_.Path() + "stderr");
}

}  // namespace velmora::testing
