// Spreading the items of a run over several connections.
#include "operations/connection_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <utility>

#include "host/host_error.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

// The most events the other threads leave for the caller's: one that finds
// them all waiting waits for room, so memory stays bounded however fast the
// host answers.
constexpr std::size_t kMaxPosted = 1024;
// How long the caller's thread waits for news before it runs the idle hook
// again; also the most a thread waits for room.
constexpr std::chrono::milliseconds kPumpSlice{25};

class Spread {
 public:
  Spread(Run& caller, const ConnectionProfile& login, const SpreadRun& run,
         const ProgressSink& progress)
      : caller_(caller),
        first_(caller.Connection()),
        login_(login),
        run_(run),
        progress_(progress),
        limits_(first_.Client().Limits()) {}

  std::vector<std::size_t> Work();

 private:
  class Threads;

  std::optional<std::size_t> Take();
  void Fail(std::size_t item, std::exception_ptr failure);
  // The items left once the run has ended: the failed one first, then those
  // neither done nor passed over, in order.
  std::vector<std::string> Rest() const;
  void Cancel();
  // A cancel of the caller's run ends the spread as the spread asks.
  void TakeCancel();
  // Leaves event for the caller's thread; from the other threads only.
  void Post(std::function<void()> event);
  // On the caller's thread: runs what the other threads left.
  void Pump();
  void Deliver(Progress event);
  void ItemDone(std::size_t item);
  void FirstShare();
  bool LogIn(TAS400Connection& connection, std::size_t item);
  void OtherShare(int number);

  Run& caller_;
  TAS400Connection& first_;
  const ConnectionProfile& login_;
  const SpreadRun& run_;
  const ProgressSink& progress_;
  const WaitLimits limits_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> posted_;
  std::size_t next_ = 0;
  // Items passed over by skip; read by the caller's thread as it counts
  // the steps.
  std::atomic<std::size_t> skipped_{0};
  bool stopping_ = false;
  int others_running_ = 0;
  // Items of refused logins, for the connections that logged in.
  std::vector<std::size_t> returned_;
  int refused_logins_ = 0;
  std::string refusal_words_;  // the host's words for the first refusal, on one line
  std::optional<std::size_t> failed_item_;
  std::exception_ptr failure_;
  std::atomic<bool> cancelling_{false};
  bool cancel_taken_ = false;

  // The caller's thread only.
  std::vector<std::size_t> done_;
};

// The other connections' threads, stopped at once and joined however the run
// leaves.
class Spread::Threads {
 public:
  explicit Threads(Spread& spread) : spread_(spread) {}
  Threads(const Threads&) = delete;
  Threads& operator=(const Threads&) = delete;
  ~Threads() {
    if (std::uncaught_exceptions() > exceptions_) spread_.Cancel();
    for (std::thread& thread : threads_) thread.join();
  }

  void Start(int number) {
    threads_.emplace_back([this, number] { spread_.OtherShare(number); });
  }

 private:
  Spread& spread_;
  const int exceptions_ = std::uncaught_exceptions();
  std::vector<std::thread> threads_;
};

std::optional<std::size_t> Spread::Take() {
  const std::lock_guard lock(mutex_);
  if (stopping_) return std::nullopt;
  if (!returned_.empty()) {
    const auto first = std::min_element(returned_.begin(), returned_.end());
    const std::size_t item = *first;
    returned_.erase(first);
    return item;
  }
  while (next_ != run_.items && run_.skip && run_.skip(next_)) {
    ++next_;
    ++skipped_;
  }
  if (next_ == run_.items) return std::nullopt;
  return next_++;
}

std::vector<std::string> Spread::Rest() const {
  const auto& name = run_.resumed_as ? run_.resumed_as : run_.label;
  std::vector<std::string> rest;
  if (failed_item_) rest.push_back(name(*failed_item_));
  const std::set<std::size_t> done(done_.begin(), done_.end());
  for (std::size_t item = 0; item < run_.items; ++item) {
    if (item == failed_item_ || done.contains(item) || (run_.skip && run_.skip(item))) continue;
    rest.push_back(name(item));
  }
  return rest;
}

void Spread::Fail(std::size_t item, std::exception_ptr failure) {
  const std::lock_guard lock(mutex_);
  stopping_ = true;
  // Once cancelled, what fails is the cancel's doing.
  if (cancelling_ || failed_item_) return;
  failed_item_ = item;
  failure_ = std::move(failure);
}

void Spread::Cancel() {
  cancelling_ = true;
  const std::lock_guard lock(mutex_);
  stopping_ = true;
  changed_.notify_all();
}

void Spread::TakeCancel() {
  if (!run_.finish_items_on_cancel) {
    Cancel();
    return;
  }
  const std::lock_guard lock(mutex_);
  stopping_ = true;
  cancel_taken_ = true;
}

void Spread::Post(std::function<void()> event) {
  std::unique_lock lock(mutex_);
  while (posted_.size() >= kMaxPosted && !cancelling_) changed_.wait_for(lock, kPumpSlice);
  // A cancelled run is not waited for: what it would still say is dropped.
  if (posted_.size() >= kMaxPosted) return;
  posted_.push_back(std::move(event));
  changed_.notify_all();
}

void Spread::Pump() {
  std::deque<std::function<void()>> events;
  {
    const std::lock_guard lock(mutex_);
    events.swap(posted_);
    changed_.notify_all();
  }
  for (const std::function<void()>& event : events) event();
}

void Spread::Deliver(Progress event) {
  if (event.step == ProgressStep::kReceiving || event.step == ProgressStep::kSending) {
    event.index = std::min(done_.size() + skipped_ + 1, run_.items);
    event.count = run_.items;
  }
  Report(progress_, event);
}

// Between two items the window handles its pending events (a click, Esc),
// and a cancel then takes effect.
void Spread::ItemDone(std::size_t item) {
  done_.push_back(item);
  if (caller_.Idle()) caller_.Idle()();
  if (caller_.CancelRequested()) TakeCancel();
}

void Spread::FirstShare() {
  const ProgressSink progress = [this](const Progress& event) { Deliver(event); };
  while (const std::optional<std::size_t> item = Take()) {
    try {
      run_.work(first_, *item, progress);
      ItemDone(*item);
    } catch (...) {
      if (caller_.CancelRequested()) {
        TakeCancel();
      } else {
        Fail(*item, std::current_exception());
      }
      return;
    }
  }
}

// A further connection that the host refuses (too many from one address, a
// login limit) takes nothing from the run: its item goes back for the
// connections that logged in, and the refusal is told once the run is over.
bool Spread::LogIn(TAS400Connection& connection, std::size_t item) {
  try {
    ConnectSession(connection, login_, run_.connect_limit, {});
    return true;
  } catch (const std::exception& refusal) {
    const std::lock_guard lock(mutex_);
    returned_.push_back(item);
    if (!cancelling_ && refused_logins_++ == 0) refusal_words_ = OnOneLine(refusal.what());
    changed_.notify_all();
    return false;
  }
}

void Spread::OtherShare(int number) {
  {
    TAS400Connection connection;
    connection.Client().SetWaitLimits(limits_);
    // Every wait looks at the cancel a few times a second; the dialogue is
    // traced on the caller's thread.
    ClientHooks hooks{.give_up = [this] { return cancelling_.load(); }};
    if (caller_.TraceHook()) {
      // Built by appending: "[" + std::to_string(...) trips a false -Wrestrict
      // in GCC 12's optimised builds.
      std::string prefix(1, '[');
      prefix += std::to_string(number);
      prefix += "] ";
      hooks.trace = [this, prefix = std::move(prefix)](std::string_view line) {
        Post([this, text = prefix + std::string(line)] { caller_.TraceHook()(text); });
      };
    }
    connection.SetHooks(std::move(hooks));
    const ProgressSink progress = [this](const Progress& event) {
      Post([this, event] { Deliver(event); });
    };
    bool connected = false;
    while (const std::optional<std::size_t> item = Take()) {
      if (!connected && !LogIn(connection, *item)) break;
      connected = true;
      try {
        run_.work(connection, *item, progress);
        Post([this, done = *item] { ItemDone(done); });
      } catch (...) {
        Fail(*item, std::current_exception());
        break;
      }
    }
    connection.Disconnect();
  }
  const std::lock_guard lock(mutex_);
  --others_running_;
  changed_.notify_all();
}

std::vector<std::size_t> Spread::Work() {
  const int connections = static_cast<int>(std::min<std::size_t>(
      static_cast<std::size_t>(login_.connections), std::max<std::size_t>(run_.items, 1)));
  // The first connection's waits let the window paint, run what the others
  // left and give up with them; the run's own hooks are back once the spread
  // is over.
  struct HooksBack {
    Run& caller;
    ~HooksBack() { caller.Connection().SetHooks(caller.Hooks()); }
  } hooks_back{caller_};
  first_.SetHooks({.idle =
                       [this] {
                         if (caller_.Idle()) caller_.Idle()();
                         Pump();
                       },
                   .give_up = [this] { return caller_.GivingUp() || cancelling_; },
                   .trace = caller_.TraceHook()});
  {
    Threads threads(*this);
    for (int number = 2; number <= connections; ++number) {
      {
        const std::lock_guard lock(mutex_);
        ++others_running_;
      }
      threads.Start(number);
    }
    FirstShare();
    for (;;) {
      Pump();
      std::unique_lock lock(mutex_);
      // Items that a refused login gave back go to the first connection.
      const bool given_back = !returned_.empty() && !stopping_;
      if (!given_back && others_running_ == 0 && posted_.empty()) break;
      lock.unlock();
      if (given_back) {
        FirstShare();
        continue;
      }
      if (caller_.Idle()) caller_.Idle()();
      if (caller_.CancelRequested()) TakeCancel();
      lock.lock();
      changed_.wait_for(lock, kPumpSlice,
                        [this] { return !posted_.empty() || others_running_ == 0; });
    }
  }
  if (refused_logins_ != 0) {
    Report(progress_, {.step = ProgressStep::kConnectionsRefused,
                       .subject = refusal_words_,
                       .index = static_cast<std::size_t>(connections - refused_logins_),
                       .count = static_cast<std::size_t>(connections)});
  }
  if (failed_item_) {
    try {
      std::rethrow_exception(failure_);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& failure) {
      throw ItemFailedError(failure.what(), done_.size(), run_.items, run_.label(*failed_item_),
                            Rest());
    }
  }
  if (cancelling_ || cancel_taken_) throw ListCancelledError(done_.size(), run_.items, Rest());
  std::sort(done_.begin(), done_.end());
  return done_;
}

}  // namespace

std::vector<std::size_t> SpreadOverConnections(Run& caller, const ConnectionProfile& login,
                                               const SpreadRun& run, const ProgressSink& progress) {
  return Spread(caller, login, run, progress).Work();
}

}  // namespace velmora
