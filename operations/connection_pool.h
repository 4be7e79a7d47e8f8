// The members of Get Files and Put Files handed out to one connection or
// several to the host, each logged in on its own (a job of its own there):
// the caller's connection works on the caller's thread, the others on
// threads of their own. Whatever the operation's caller hears (progress,
// the FTP dialogue, the idle hook that lets a window paint and take Esc)
// reaches it on its own thread, and every wait stays bounded.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/as400_connection.h"
#include "operations/list_failure.h"
#include "operations/progress.h"
#include "operations/run.h"
#include "operations/session.h"

namespace velmora {

// Item item of the run, on connection; its events go to progress.
using ItemWork = std::function<void(TAS400Connection& connection, std::size_t item,
                                    const ProgressSink& progress)>;

struct SpreadRun {
  std::size_t items = 0;
  ItemWork work;
  // Items that need no work: passed over in their turn, they count toward
  // the progress as items settled, never as items done.
  std::function<bool(std::size_t item)> skip;
  // How a failure names its item: the member or the file name.
  std::function<std::string(std::size_t item)> label;
  // How a run that resumes the list names an item it did not do: the member,
  // the file's full path; label when not given.
  std::function<std::string(std::size_t item)> resumed_as;
  // The connect limit of the further connections (see ConnectSession).
  std::optional<std::chrono::milliseconds> connect_limit;
  // A cancel of the caller's run lets every connection finish the item it
  // is on (an upload cut in the middle would be lost) instead of giving up
  // its waits at once.
  bool finish_items_on_cancel = false;
};

// Hands the items out in order to login.connections connections: the
// caller's run's (connected and logged in; its wait limits and the run's
// idle hook and trace serve the others too, their dialogue traced as
// "[N] " + line) and
// login.connections - 1 more, each connecting before its first item. With
// one connection the items go one after the other on the run's, as a plain loop
// would send them. The step of a kReceiving or kSending event is counted
// anew: index is the number of items settled so far (done or skipped) plus
// one, count the number of items.
//
// A failure of an item ends the run: the other connections finish the item
// they are on and take no other; then ItemFailedError gives the failure's
// message, the items done (those finished after the failure too), the
// number of items, the failed item's label and the items left, as
// resumed_as names them. Running out of memory is
// rethrown as it is. A cancel of the caller's run, in its idle hook or
// between two waits, makes every connection give up its wait at once (or,
// with finish_items_on_cancel, finish its item), and the spread ends with
// ListCancelledError, with the items left, once the items under way are
// done. After each item
// done the run's idle hook is called on the caller's thread, so that a
// window handles its pending events between items. Returns the items done,
// in order.
std::vector<std::size_t> SpreadOverConnections(Run& caller, const ConnectionProfile& login,
                                               const SpreadRun& run, const ProgressSink& progress);

}  // namespace velmora
