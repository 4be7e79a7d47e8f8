// The members of Get Files and Put Files spread over several connections to
// the host, each logged in on its own (a job of its own there): the caller's
// connection works on the caller's thread, the others on threads of their
// own. Whatever the operation's caller hears (progress, the FTP dialogue, the
// idle hook that lets a window paint and take Esc) reaches it on its own
// thread, and every wait stays bounded.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/as400_connection.h"
#include "operations/progress.h"
#include "operations/session.h"
#include "text/error.h"

namespace velmora {

// One item of a spread run failed; what() names it, then gives the failure.
class ItemFailedError : public Error {
 public:
  using Error::Error;
};

// Item item of the run, on connection; its events go to progress.
using ItemWork = std::function<void(TAS400Connection& connection, std::size_t item,
                                    const ProgressSink& progress)>;

struct SpreadRun {
  std::size_t items = 0;
  ItemWork work;
  // How the failure of an item names it: "Member LIB/FILE.MEMBER", say.
  std::function<std::string(std::size_t item)> label;
  // The connect limit of the further connections (see ConnectSession).
  std::optional<std::chrono::milliseconds> connect_limit;
  // On the caller's thread after each item done; false ends the run once the
  // items under way are done.
  std::function<bool()> between_items;
  // A Cancel of the first connection's client lets the other connections
  // finish the item they are on (an upload cut in the middle would be lost)
  // instead of giving up their waits at once.
  bool finish_items_on_cancel = false;
};

// Hands the items out in order to login.connections connections: first (the
// caller's, connected and logged in; its port, wait limits, idle hook and
// trace serve the others too, their dialogue traced as "[N] " + line) and
// login.connections - 1 more, each connecting before its first item. The
// step of a kReceiving or kSending event is counted anew: index is the
// number of items done so far plus one, count the number of items.
//
// A failure of an item ends the run: the other connections finish the item
// they are on and take no other; then ItemFailedError names it (label + ": "
// + the failure's message). A Cancel of first's client, in its idle hook or
// between two waits, makes every connection give up its wait at once (or,
// with finish_items_on_cancel, finish its item), and the run ends with
// CancelledError. Returns the items done, in order.
std::vector<std::size_t> SpreadOverConnections(TAS400Connection& first, const HostLogin& login,
                                               const SpreadRun& run, const ProgressSink& progress);

}  // namespace velmora
