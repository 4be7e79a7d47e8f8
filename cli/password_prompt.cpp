// Password prompt on the controlling terminal (POSIX) or the console (Windows),
// so that it works while standard input carries a member list.
#include "cli/password_prompt.h"

#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace velmora {

#ifdef _WIN32

std::optional<std::string> AskPassword(const std::string& prompt) {
  HANDLE console = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return std::nullopt;
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode)) {
    CloseHandle(console);
    return std::nullopt;
  }
  std::cerr << prompt << std::flush;
  SetConsoleMode(console, (mode & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT);
  std::string password;
  char c = 0;
  DWORD got = 0;
  while (ReadFile(console, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
    if (c != '\r') password += c;
  }
  SetConsoleMode(console, mode);
  CloseHandle(console);
  std::cerr << "\n";
  return password;
}

#else

std::optional<std::string> AskPassword(const std::string& prompt) {
  int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) return std::nullopt;
  termios saved{};
  if (::tcgetattr(tty, &saved) != 0) {
    ::close(tty);
    return std::nullopt;
  }
  std::cerr << prompt << std::flush;
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ::tcsetattr(tty, TCSAFLUSH, &quiet);
  std::string password;
  char c = 0;
  while (::read(tty, &c, 1) == 1 && c != '\n') password += c;
  ::tcsetattr(tty, TCSAFLUSH, &saved);
  ::close(tty);
  std::cerr << "\n";
  return password;
}

#endif

}  // namespace velmora
