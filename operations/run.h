// A run of operations as its caller owns it: the window or velmora-cli makes
// one, with the idle hook that lets a window repaint and take Esc while the
// host is awaited and the trace of the FTP dialogue, and gives it to every
// operation. It holds the first connection to the host, which stays open
// from one operation to the next, and the request to cancel.
#pragma once

#include <atomic>
#include <functional>
#include <string_view>

#include "host/as400_connection.h"
#include "host/ftp_types.h"

namespace velmora {

class Run {
 public:
  using Trace = std::function<void(std::string_view)>;

  explicit Run(std::function<void()> idle = {}, Trace trace = {});
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  TAS400Connection& Connection() { return connection_; }
  const std::function<void()>& Idle() const { return idle_; }
  const Trace& TraceHook() const { return trace_; }

  // Asks the operation under way to stop: a download gives up its waits at
  // once, an upload ends once the member being sent has gone whole. Safe
  // from the idle hook, another thread and a signal handler.
  void Cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
  bool CancelRequested() const noexcept { return cancelled_.load(std::memory_order_relaxed); }
  // Before an operation starts: a cancel of the one before is forgotten.
  void Begin() noexcept;
  // An upload has begun sending: until the next Begin a cancel no longer
  // cuts the first connection's waits (a member cut in the middle would be
  // lost on the host); the operation stops between members instead.
  void UploadBegun() noexcept { uploading_.store(true, std::memory_order_relaxed); }
  // Whether a cancel makes the first connection's waits give up now.
  bool GivingUp() const noexcept {
    return CancelRequested() && !uploading_.load(std::memory_order_relaxed);
  }

  // The hooks of the first connection, on the caller's thread: the idle hook,
  // the trace, and waits that give up as GivingUp says.
  ClientHooks Hooks();

 private:
  static_assert(std::atomic<bool>::is_always_lock_free, "Cancel must be signal-safe");

  std::function<void()> idle_;
  Trace trace_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> uploading_{false};
  TAS400Connection connection_;
};

}  // namespace velmora
