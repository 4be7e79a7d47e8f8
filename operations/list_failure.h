// How Get Files and Put Files end when one member or file of their list
// fails or a cancel stops them: the failure's own message, what the list had
// done by then, so that a window or a command line can say how far it came,
// and what is left of it, so that a later run can finish it.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "host/host_error.h"
#include "text/error.h"

namespace velmora {

// One item of a list failed and ended the run. what() is that failure's
// message as it was raised; Done() counts the items of the list that were
// wholly done (Get Files: members whose local files were written; Put
// Files: files sent, with the CHGPFM of a typed one), never the failed one
// nor one skipped; Total() is the length of the list and At() names the
// failed item (Get Files: the member as listed; Put Files: the file name).
// Rest() holds the items neither done nor passed over (Get Files: a member
// whose file is another's), the failed one first and the others in list
// order, as a run that resumes the list takes them: the members' names, the
// files' full paths.
class ItemFailedError : public Error {
 public:
  ItemFailedError(const std::string& message, std::size_t done, std::size_t total, std::string at,
                  std::vector<std::string> rest = {})
      : Error(message), done_(done), total_(total), at_(std::move(at)), rest_(std::move(rest)) {}

  std::size_t Done() const { return done_; }
  std::size_t Total() const { return total_; }
  const std::string& At() const { return at_; }
  const std::vector<std::string>& Rest() const { return rest_; }

 private:
  std::size_t done_;
  std::size_t total_;
  std::string at_;
  std::vector<std::string> rest_;
};

// A cancel ended the list: what() is CancelledError's; Done() counts the
// items wholly done, as ItemFailedError's does, Total() is the length of
// the list and Rest() the items not done, in list order, as
// ItemFailedError's.
class ListCancelledError : public CancelledError {
 public:
  ListCancelledError(std::size_t done, std::size_t total, std::vector<std::string> rest = {})
      : done_(done), total_(total), rest_(std::move(rest)) {}

  std::size_t Done() const { return done_; }
  std::size_t Total() const { return total_; }
  const std::vector<std::string>& Rest() const { return rest_; }

 private:
  std::size_t done_;
  std::size_t total_;
  std::vector<std::string> rest_;
};

}  // namespace velmora
