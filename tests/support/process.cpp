// Programs are started with posix_spawn in a process group of their own,
// with SIGPIPE at its default and without any descriptor of the test beyond
// the three standard ones, so a test's sockets never leak into them.
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

// This is the test's own environment, which Spawn copies into the child's before adding the
// overrides.
extern char** environ;

namespace velmora::testing {

namespace {

using Clock = std::chrono::steady_clock;

// It reads errno at the moment of the call, so it must come straight after the failing system
// call, before anything else can change errno.
[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Owns the attributes and file actions of one posix_spawn call.
class SpawnSetup {
 public:
  // SIGPIPE is reset to its default in the child even after RunProgram has ignored it in the test,
  // because an ignored signal stays ignored across exec. The mask is emptied. Group 0 makes the
  // child the leader of a new group whose id is its pid, so kill(-pid) reaches it and whatever it
  // starts.
  SpawnSetup() {
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_init(&actions_);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setsigmask(&attributes_, &unblocked);
    posix_spawnattr_setpgroup(&attributes_, 0);
    posix_spawnattr_setflags(
        &attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t* Actions() { return &actions_; }

  int Spawn(const std::string& path, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& env) {
    if (std::getenv("VELMORA_UNIT_TEST") != nullptr) {
      throw std::logic_error("A test labelled unit starts no program, and this one starts " + path +
                             ": name its suite among its program's HOST_SUITES.");
    }
    // File actions run in the order they were added. The callers' dup2 or open actions act first,
    // and only then is every descriptor from 3 up closed, including the pipes' originals and any
    // socket of the test.
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    std::vector<std::string> argv_text{path};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    // Inherited entries whose name appears in env are left out and env's entries are appended, so
    // env wins: with PATH in both, only env's PATH reaches the child.
    std::vector<std::string> env_text;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view text(*entry);
      if (!env.contains(std::string(text.substr(0, text.find('='))))) env_text.emplace_back(text);
    }
    for (const auto& [name, value] : env) env_text.push_back(name + "=" + value);
    // These pointers point into argv_text and env_text, which must outlive the posix_spawn call
    // below.
    const std::vector<char*> argv = Pointers(argv_text);
    const std::vector<char*> envp = Pointers(env_text);
    pid_t pid = 0;
    const int error =
        posix_spawn(&pid, path.c_str(), &actions_, &attributes_, argv.data(), envp.data());
    if (error != 0) throw std::system_error(error, std::generic_category(), "cannot start " + path);
    return pid;
  }

 private:
  static std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
  }

  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

// A descriptor closed on destruction.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  // Close may be called any number of times. Afterwards Get gives -1, which poll ignores, so
  // RunProgram drops a finished stream from its poll set by closing it.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

struct Pipe {
  Pipe() {
    int fds[2];
    // O_CLOEXEC keeps both ends out of the child except where a dup2 action copies one onto 0, 1
    // or 2. That way no stray write end keeps a reader from seeing end of file.
    if (::pipe2(fds, O_CLOEXEC) != 0) ThrowErrno("pipe2");
    read_end = std::make_unique<Descriptor>(fds[0]);
    write_end = std::make_unique<Descriptor>(fds[1]);
  }
  std::unique_ptr<Descriptor> read_end;
  std::unique_ptr<Descriptor> write_end;
};

int ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A program killed by signal 9 gives 137; a status that is neither an exit nor a signal gives
  // -1.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Waits for the process until the deadline; its exit code, or nothing.
std::optional<int> WaitUntil(int pid, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    // With WNOHANG the result is 0 while the process runs on. A deadline already past gives
    // exactly one check, which is how Running uses it.
    const int result = ::waitpid(pid, &status, WNOHANG);
    if (result == pid) return ExitCode(status);
    if (result < 0 && errno != EINTR) ThrowErrno("waitpid");
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void KillGroup(int pid) {
  ::kill(-pid, SIGKILL);
  int status = 0;
  // The blocking wait reaps the leader after SIGKILL, so no zombie is left.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, std::string_view stdin_text,
                         std::chrono::milliseconds limit) {
  Pipe input;
  Pipe output;
  Pipe errors;
  SpawnSetup setup;
  posix_spawn_file_actions_adddup2(setup.Actions(), input.read_end->Get(), 0);
  posix_spawn_file_actions_adddup2(setup.Actions(), output.write_end->Get(), 1);
  posix_spawn_file_actions_adddup2(setup.Actions(), errors.write_end->Get(), 2);
  const int pid = setup.Spawn(path, args, env);
  // The child's ends are closed here so the output pipes reach end of file once the child and its
  // descendants close them. Likewise a child reading stdin sees end of file when the test closes
  // its write end.
  input.read_end->Close();
  output.write_end->Close();
  errors.write_end->Close();
  // Non-blocking writes hand over only what fits in the pipe, so a child that stops reading cannot
  // stall the loop that also drains its output.
  if (::fcntl(input.write_end->Get(), F_SETFL, O_NONBLOCK) != 0) ThrowErrno("fcntl");
  if (stdin_text.empty()) {
    input.write_end->Close();
  } else {
    // A program that ends without reading all its input must not take the
    // test down with SIGPIPE; the write then fails with EPIPE instead.
    ::signal(SIGPIPE, SIG_IGN);
  }

  const Clock::time_point deadline = Clock::now() + limit;
  ProgramResult result;
  std::size_t written = 0;
  // The loop runs until both output streams have ended, not until the input is written. A closed
  // input leaves fd -1 in slot 2, which poll skips.
  while (output.read_end->Get() >= 0 || errors.read_end->Get() >= 0) {
    pollfd fds[3] = {{output.read_end->Get(), POLLIN, 0},
                     {errors.read_end->Get(), POLLIN, 0},
                     {input.write_end->Get(), POLLOUT, 0}};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      KillGroup(pid);
      throw std::runtime_error(path + " did not end within " + std::to_string(limit.count()) +
                               " ms");
    }
    if (::poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) ThrowErrno("poll");
    if (fds[2].revents != 0) {
      const ssize_t count =
          ::write(input.write_end->Get(), stdin_text.data() + written, stdin_text.size() - written);
      if (count > 0) written += static_cast<std::size_t>(count);
      // Any other failure, EPIPE among them when the child has closed its input, counts the input
      // as done, so the write end is closed and never polled again.
      if (count < 0 && errno != EAGAIN && errno != EINTR) written = stdin_text.size();
      if (written == stdin_text.size()) input.write_end->Close();
    }
    const std::pair<Descriptor*, std::string*> readers[2] = {{output.read_end.get(), &result.out},
                                                             {errors.read_end.get(), &result.err}};
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t count = ::read(readers[i].first->Get(), buffer, sizeof buffer);
      if (count > 0) readers[i].second->append(buffer, static_cast<std::size_t>(count));
      // Each wake-up reads at most 64 KiB per stream. End of file, or an error other than EINTR,
      // closes that stream and so removes it from the loop's condition.
      if (count == 0 || (count < 0 && errno != EINTR)) readers[i].first->Close();
    }
  }
  // Both streams ending does not mean the program has exited, so its exit is still awaited under
  // the same deadline.
  const std::optional<int> exit_code = WaitUntil(pid, deadline);
  if (!exit_code) {
    KillGroup(pid);
    throw std::runtime_error(path + " did not end within " + std::to_string(limit.count()) + " ms");
  }
  result.exit_code = *exit_code;
  return result;
}

ChildProcess::ChildProcess(const std::string& path, const std::vector<std::string>& args,
                           const std::string& out_path, const std::string& err_path,
                           const std::map<std::string, std::string>& env) {
  SpawnSetup setup;
  constexpr int kCreate = O_WRONLY | O_CREAT | O_TRUNC;
  // The child opens its own standard streams: input from /dev/null, and output and error into the
  // given files, created or truncated with mode 0644.
  posix_spawn_file_actions_addopen(setup.Actions(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(setup.Actions(), 1, out_path.c_str(), kCreate, 0644);
  posix_spawn_file_actions_addopen(setup.Actions(), 2, err_path.c_str(), kCreate, 0644);
  pid_ = setup.Spawn(path, args, env);
}

void ChildProcess::Signal(int signal) {
  if (pid_ >= 0) ::kill(pid_, signal);
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds limit) {
  if (pid_ < 0) return std::nullopt;
  const std::optional<int> exit_code = WaitUntil(pid_, Clock::now() + limit);
  // pid_ is cleared only when the exit was collected, so a second call after an exit returns
  // nothing rather than the code again.
  if (exit_code) pid_ = -1;
  return exit_code;
}

bool ChildProcess::Running() {
  if (pid_ < 0) return false;
  if (WaitUntil(pid_, Clock::now())) pid_ = -1;
  return pid_ >= 0;
}

void ChildProcess::Stop() {
  if (pid_ < 0) return;
  ::kill(-pid_, SIGTERM);
  if (WaitUntil(pid_, Clock::now() + std::chrono::seconds(5))) {
    ::kill(-pid_, SIGKILL);  // what the group's leader left running
  } else {
    KillGroup(pid_);
  }
  pid_ = -1;
}

}  // namespace velmora::testing
