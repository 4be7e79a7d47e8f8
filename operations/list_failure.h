// How Get Files and Put Files end when one member or file of their list
// fails: the failure's own message, and what the list had done by then, so
// that a window or a command line can say how far it came.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "host/host_error.h"
#include "text/error.h"

namespace velmora {

// One item of a list failed and ended the run. what() is that failure's
// message as it was raised; Done() counts the items of the list that were
// wholly done (Get Files: members whose local files were written; Put
// Files: files sent, with the CHGPFM of a typed one), never the failed one
// nor one skipped; Total() is the length of the list and At() names the
// failed item (Get Files: the member as listed; Put Files: the file name).
class ItemFailedError : public Error {
 public:
  ItemFailedError(const std::string& message, std::size_t done, std::size_t total, std::string at)
      : Error(message), done_(done), total_(total), at_(std::move(at)) {}

  std::size_t Done() const { return done_; }
  std::size_t Total() const { return total_; }
  const std::string& At() const { return at_; }

 private:
  std::size_t done_;
  std::size_t total_;
  std::string at_;
};

// A cancel ended the list: what() is CancelledError's; Done() counts the
// items wholly done, as ItemFailedError's does, and Total() is the length
// of the list.
class ListCancelledError : public CancelledError {
 public:
  ListCancelledError(std::size_t done, std::size_t total) : done_(done), total_(total) {}

  std::size_t Done() const { return done_; }
  std::size_t Total() const { return total_; }

 private:
  std::size_t done_;
  std::size_t total_;
};

}  // namespace velmora
