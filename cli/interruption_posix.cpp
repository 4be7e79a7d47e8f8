// Interruptions on POSIX: the signals' handler does nothing but what a
// handler may (an atomic store, Run::Cancel being one).
#include <atomic>
#include <csignal>

#include "cli/interruption.h"

namespace velmora {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<Run*> interrupted_run{nullptr};
volatile std::sig_atomic_t received = 0;
struct sigaction before[std::size(kSignals)];

extern "C" void Interrupt(int signal) {
  received = signal;
  if (Run* run = interrupted_run.load()) run->Cancel();
}

}  // namespace

Interruption::Interruption(Run& run) {
  interrupted_run = &run;
  struct sigaction action {};
  action.sa_handler = Interrupt;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &action, &before[i]);
  }
}

Interruption::~Interruption() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &before[i], nullptr);
  interrupted_run = nullptr;
}

bool Interruption::Came() const {
  return received != 0;
}

std::string Interruption::Name() const {
  switch (received) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
  }
  return "signal " + std::to_string(received);
}

int Interruption::ExitStatus() const {
  return 128 + received;
}

}  // namespace velmora
