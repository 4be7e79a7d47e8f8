// Interruptions on Windows: the console's control handler runs on a thread
// of its own; it cancels the run and returns, and the program ends once the
// operation has.
#include <windows.h>

#include <atomic>

#include "cli/interruption.h"

namespace velmora {
namespace {

std::atomic<Run*> interrupted_run{nullptr};
std::atomic<DWORD> received{0};
std::atomic<bool> came{false};

BOOL WINAPI Interrupt(DWORD event) {
  received = event;
  came = true;
  if (Run* run = interrupted_run.load()) run->Cancel();
  return TRUE;
}

}  // namespace

Interruption::Interruption(Run& run) {
  interrupted_run = &run;
  SetConsoleCtrlHandler(Interrupt, TRUE);
}

Interruption::~Interruption() {
  SetConsoleCtrlHandler(Interrupt, FALSE);
  interrupted_run = nullptr;
}

bool Interruption::Came() const {
  return came;
}

std::string Interruption::Name() const {
  switch (received) {
    case CTRL_C_EVENT:
      return "Ctrl+C";
    case CTRL_BREAK_EVENT:
      return "Ctrl+Break";
    case CTRL_CLOSE_EVENT:
      return "the console's closing";
  }
  return "the system";
}

int Interruption::ExitStatus() const {
  // As a POSIX shell reports SIGINT (2) and SIGBREAK (21).
  return received == CTRL_BREAK_EVENT ? 128 + 21 : 128 + 2;
}

}  // namespace velmora
