// Starting other programs from tests: one run to its end with its output
// captured, or a server kept running for the length of a test. POSIX only
// for now: this file and its users are not built for Windows. Neither starts
// anything where VELMORA_UNIT_TEST is set, as ctest sets it for the tests
// labelled unit: it throws std::logic_error instead.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::testing {

struct ProgramResult {
  int exit_code = 0;  // 128 + the signal's number when a signal ended it
  std::string out;
  std::string err;
};

// Runs `path` with `args`, the test's environment plus `env`, and
// `stdin_text` as its standard input, and waits for it to end. A program
// still running after `limit` is killed and std::runtime_error is raised.
ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env = {},
                         std::string_view stdin_text = {},
                         std::chrono::milliseconds limit = std::chrono::seconds(60));

// A program running in its own process group with its standard input empty
// and its standard output and error written to files. Ending it (Stop or the
// destructor) sends SIGTERM to the group, waits up to 5 s, then SIGKILL.
class ChildProcess {
 public:
  ChildProcess(const std::string& path, const std::vector<std::string>& args,
               const std::string& out_path, const std::string& err_path,
               const std::map<std::string, std::string>& env = {});
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Running();
  void Stop();
  // Sends signal to the program alone, not to its group.
  void Signal(int signal);
  // Its exit code (128 + the signal's number when a signal ended it) once
  // it has ended within limit; nothing while it runs on.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit);

 private:
  int pid_ = -1;
};

}  // namespace velmora::testing
