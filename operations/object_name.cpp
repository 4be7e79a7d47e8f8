// The IBM i simple-name rule.
#include "operations/object_name.h"

namespace velmora {
namespace {

bool IsLetter(char c) {
  // Only ASCII letters count, tested by range, so accented letters are refused whatever the
  // locale.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool CanStart(char c) {
  return IsLetter(c) || c == '$' || c == '#' || c == '@';
}

bool CanFollow(char c) {
  return CanStart(c) || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

bool IsSimpleName(std::string_view name) {
  // Emptiness is tested before front() is read, and a name longer than kMaxObjectName fails here
  // before any of its characters is checked.
  if (name.empty() || name.size() > kMaxObjectName || !CanStart(name.front())) return false;
  // The first character has already passed CanStart, so only the rest go through CanFollow: "A_1"
  // passes, "_A1" fails at its start.
  for (char c : name.substr(1)) {
    if (!CanFollow(c)) return false;
  }
  return true;
}

}  // namespace

std::string ObjectNameProblem(std::string_view what, std::string_view name) {
  if (IsSimpleName(name)) return {};
  return std::string(what) + " \"" + std::string(name) +
         "\" refused: an IBM i name has 1 to 10 characters, each a letter, a digit or one of "
         "$ # @ _ ., the first a letter or $ # @.";
}

void RequireObjectName(std::string_view what, std::string_view name) {
  std::string problem = ObjectNameProblem(what, name);
  if (!problem.empty()) throw ObjectNameError(problem);
}

}  // namespace velmora
