// Replies matched to their commands in order.
#include "host/reply_queue.h"

#include <algorithm>
#include <utility>

namespace velmora {
namespace {

// The host's last words before it closes the control connection.
constexpr int kClosing = 421;

bool IsBrokenTransfer(int code) {
  return code == 426 || code == 450;
}

bool IsAfterBreak(int code) {
  return code == 225 || code == 226;
}

struct PositiveReplies {
  std::string_view verb;
  std::initializer_list<int> codes;
};

// The 1xx, 2xx and 3xx replies each command the client sends can have.
constexpr PositiveReplies kPositiveReplies[] = {
    {"USER", {230, 331, 332}},
    {"PASS", {202, 230, 332}},
    {"AUTH", {234, 334}},
    {"PBSZ", {200}},
    {"PROT", {200}},
    {"TYPE", {200}},
    {"SYST", {200, 215}},
    {"SITE", {200, 202, 250}},
    {"RCMD", {200, 202, 250}},
    {"PORT", {200}},
    {"EPRT", {200}},
    {"EPSV", {229}},
    {"PASV", {227}},
    {"RETR", {110, 125, 150, 154, 225, 226, 250}},
    {"STOR", {110, 125, 150, 154, 225, 226, 250}},
    {"APPE", {110, 125, 150, 154, 225, 226, 250}},
    {"NOOP", {200}},
    {"QUIT", {221}},
};

std::string_view VerbOf(std::string_view command) {
  return command.substr(0, command.find(' '));
}

// "RCMD CHGPFM" for an RCMD, the verb alone for any other command.
std::string_view NameOf(std::string_view command) {
  if (VerbOf(command) != "RCMD") return VerbOf(command);
  const std::size_t second = command.find(' ', 5);
  return command.substr(0, second);
}

}  // namespace

bool RepliesCanAnswer(std::string_view command, int code) {
  if (command.empty() || code >= 400) return true;
  const std::string_view verb = VerbOf(command);
  for (const PositiveReplies& replies : kPositiveReplies) {
    if (replies.verb == verb) {
      return std::find(replies.codes.begin(), replies.codes.end(), code) != replies.codes.end();
    }
  }
  return true;
}

Ticket ReplyQueue::Push(Expectation expectation) {
  const Ticket ticket = next_++;
  waiting_.push_back({ticket, std::move(expectation)});
  return ticket;
}

bool ReplyQueue::RealCommandWaiting() const {
  return std::any_of(waiting_.begin(), waiting_.end(),
                     [](const Waiting& waiting) { return waiting.ticket != 0; });
}

void ReplyQueue::Feed(std::string_view bytes) {
  reader_.Append(bytes);
  // Only while a command waits: a reply the host sends unasked stays held
  // for the next command, and the reply that may follow a broken transfer
  // is told from the next command's only once that command is there.
  while (!host_closing_ && !out_of_step_ && RealCommandWaiting()) {
    std::optional<Reply> reply = reader_.Take();
    if (!reply) return;
    if (taken_) taken_(*reply);
    Dispatch(std::move(*reply));
  }
}

void ReplyQueue::Dispatch(Reply reply) {
  while (waiting_.front().ticket == 0) {
    waiting_.pop_front();
    if (IsAfterBreak(reply.code)) return;
  }
  Waiting& head = waiting_.front();
  if (!RepliesCanAnswer(head.expectation.command, reply.code)) {
    out_of_step_ = "Unexpected reply to " + std::string(NameOf(head.expectation.command)) + ": " +
                   reply.lines.front();
    return;
  }
  if (reply.code < 200) {
    head.under_way = true;
    return;
  }
  const Ticket ticket = head.ticket;
  const Expectation& expected = head.expectation;
  const bool success = expected.success.empty() ||
                       std::find(expected.success.begin(), expected.success.end(), reply.code) !=
                           expected.success.end();
  const bool broken = expected.transfer && IsBrokenTransfer(reply.code);
  const Otherwise otherwise = expected.otherwise;
  const bool under_way = head.under_way;
  waiting_.pop_front();
  if (reply.code == kClosing) {
    host_closing_ = true;
    answers_[ticket] = {std::move(reply), true, under_way};
    return;
  }
  if (broken) waiting_.push_front({0, {}});
  if (otherwise == Otherwise::kIgnore) return;
  answers_[ticket] = {std::move(reply), !success && otherwise == Otherwise::kFail, under_way};
}

bool ReplyQueue::Owed() const {
  return !host_closing_ && !out_of_step_ && RealCommandWaiting();
}

bool ReplyQueue::UnderWay(Ticket ticket) const {
  if (const auto answer = answers_.find(ticket); answer != answers_.end()) {
    return answer->second.under_way;
  }
  const auto found = std::find_if(waiting_.begin(), waiting_.end(),
                                  [&](const Waiting& waiting) { return waiting.ticket == ticket; });
  return found != waiting_.end() && found->under_way;
}

bool ReplyQueue::Answered(Ticket ticket) const {
  return answers_.count(ticket) != 0;
}

bool ReplyQueue::Refused(Ticket ticket) const {
  const auto answer = answers_.find(ticket);
  return answer != answers_.end() && answer->second.refused;
}

std::optional<Ticket> ReplyQueue::FirstRefusal() const {
  for (const auto& [ticket, answer] : answers_) {
    if (answer.refused) return ticket;
  }
  return std::nullopt;
}

Reply ReplyQueue::Take(Ticket ticket) {
  auto found = answers_.find(ticket);
  Reply reply = std::move(found->second.reply);
  answers_.erase(found);
  return reply;
}

void ReplyQueue::ForgetAnswers() {
  answers_.clear();
}

void ReplyQueue::Clear() {
  reader_.Clear();
  waiting_.clear();
  answers_.clear();
  host_closing_ = false;
  out_of_step_.reset();
}

}  // namespace velmora
