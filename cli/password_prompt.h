// Asking for the password on the terminal without showing what is typed.
#pragma once

#include <optional>
#include <string>

namespace velmora {

// Writes prompt to standard error and reads one line from the terminal with
// echo off. Empty when there is no terminal to ask.
std::optional<std::string> AskPassword(const std::string& prompt);

}  // namespace velmora
