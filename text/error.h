// The base of every failure the system reports: what() is the exact message
// the user sees.
#pragma once

#include <stdexcept>
#include <string>

namespace velmora {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A local file that cannot be created, opened, read or written.
class FileError : public Error {
 public:
  using Error::Error;
};

}  // namespace velmora
