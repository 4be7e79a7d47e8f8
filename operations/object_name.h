// The IBM i naming rule for the library, file, member, source type and user
// names that go into CL commands, which carry them unquoted: a name that
// breaks the rule could add parameters to the command.
#pragma once

#include <string>
#include <string_view>

#include "text/error.h"

namespace velmora {

// A name refused before it reaches a CL command; what() names it, says what
// it is and states the rule.
class ObjectNameError : public Error {
 public:
  using Error::Error;
};

// The longest simple name the host takes.
inline constexpr std::size_t kMaxObjectName = 10;

// Empty when name is a valid simple name: 1 to 10 characters, each an ASCII
// letter of either case, a digit or one of $ # @ _ ., the first a letter or
// $ # @. Otherwise the message refusing it, what (such as "Library") saying
// what the name is.
std::string ObjectNameProblem(std::string_view what, std::string_view name);

// Throws ObjectNameError with ObjectNameProblem's message when there is one.
void RequireObjectName(std::string_view what, std::string_view name);

}  // namespace velmora
