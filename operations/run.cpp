// The run that operations are given.
#include "operations/run.h"

#include <utility>

namespace velmora {

Run::Run(std::function<void()> idle, Trace trace)
    : idle_(std::move(idle)), trace_(std::move(trace)) {
  connection_.SetHooks(Hooks());
}

void Run::Begin() noexcept {
  cancelled_.store(false, std::memory_order_relaxed);
  uploading_.store(false, std::memory_order_relaxed);
}

ClientHooks Run::Hooks() {
  return {idle_, [this] { return GivingUp(); }, trace_};
}

}  // namespace velmora
