// The replies of the control connection matched to the commands that asked
// for them. Every line the client writes pushes what it expects; the host
// answers in order, so each reply goes to the oldest command still waiting
// for one, however many lines were written ahead of their replies and
// however the replies' bytes fall into reads. Kept free of sockets: it is fed
// bytes, so it is tested on strings.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/reply.h"

namespace velmora {

// What a final reply other than success means to the command.
enum class Otherwise {
  kFail,    // the operation fails with the host's words
  kKeep,    // the reply goes to the caller, who warns and goes on
  kIgnore,  // dropped once read: the command's outcome does not matter
};

struct Expectation {
  // The command line as the trace shows it, for the codes that can answer it
  // (RepliesCanAnswer) and the message of a reply that cannot; the greeting
  // has none.
  std::string command{};
  // The final codes of success; empty: every final reply is success.
  std::vector<int> success{};
  Otherwise otherwise = Otherwise::kFail;
  // RETR, STOR and APPE: a host that reports a broken transfer with 426 or
  // 450 may send one more reply, 225 or 226, which then answers nothing.
  bool transfer = false;
};

using Ticket = std::uint64_t;

// Whether code can answer command at all. Every command may be refused with
// a 4xx or 5xx; its positive replies are its own (RFC 959 and the host's
// RCMD and SITE): a 226 can answer a transfer, never an RCMD; a 250 can
// answer RCMD, never PORT. A command the table does not know takes any.
bool RepliesCanAnswer(std::string_view command, int code);

// Throws what ReplyReader throws.
class ReplyQueue {
 public:
  // Hears every reply as it is taken, for the trace.
  explicit ReplyQueue(std::function<void(const Reply&)> taken = {}) : taken_(std::move(taken)) {}

  Ticket Push(Expectation expectation);
  // Hands the complete replies among the bytes held to the commands waiting,
  // in order: a 1xx marks the command at the head as under way and completes
  // nothing; a final reply completes it. Bytes beyond the replies owed stay
  // held for the commands still to come.
  void Feed(std::string_view bytes);

  // Whether a command is still waiting for its final reply.
  bool Owed() const;
  bool UnderWay(Ticket ticket) const;  // a 1xx has come, whether answered since or not
  bool Answered(Ticket ticket) const;
  bool Refused(Ticket ticket) const;  // answered with a refusal that fails it
  // The oldest command whose final reply failed it, not yet taken. A 421
  // fails any command, whatever it expects: the host is closing the
  // connection.
  std::optional<Ticket> FirstRefusal() const;
  // A 421 has come: no reply is owed any more.
  bool HostClosing() const { return host_closing_; }
  // A reply came that cannot answer the command waiting for it: the host's
  // replies and the commands are out of step, and nothing more is taken.
  // The message names the command and gives the reply's first line.
  const std::optional<std::string>& OutOfStep() const { return out_of_step_; }
  // The final reply of an answered command, taken out of the queue. The
  // replies of kIgnore commands are never kept.
  Reply Take(Ticket ticket);

  // Drops the answers not taken: after a failure the next command starts
  // afresh.
  void ForgetAnswers();
  // Drops the bytes held that no reply has been taken from (those sent in
  // clear before a TLS handshake).
  void DropHeldBytes() { reader_.Clear(); }
  void Clear();

 private:
  struct Waiting {
    Ticket ticket = 0;  // 0: the optional reply after a broken transfer
    Expectation expectation;
    bool under_way = false;
  };
  struct Answer {
    Reply reply;
    bool refused = false;
    bool under_way = false;
  };

  void Dispatch(Reply reply);
  bool RealCommandWaiting() const;

  std::function<void(const Reply&)> taken_;
  ReplyReader reader_;
  std::deque<Waiting> waiting_;
  std::map<Ticket, Answer> answers_;
  Ticket next_ = 1;
  bool host_closing_ = false;
  std::optional<std::string> out_of_step_;
};

}  // namespace velmora
