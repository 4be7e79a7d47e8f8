// The reply queue on byte strings: each reply goes to the command it
// answers, in order, however the bytes fall into reads (whole, or split at
// every byte).
#include "host/reply_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

struct Command {
  const char* name;
  Expectation expectation;
};

struct QueueCase {
  const char* name;
  std::vector<Command> commands;
  std::string bytes;
  // Per command, in order: "code", "code refused", "under way", "owed" or
  // "dropped" (a kIgnore command answered).
  std::vector<std::string> outcomes;
  bool host_closing = false;
};

Expectation Fails(std::vector<int> success) {
  return {std::move(success), Otherwise::kFail};
}

Expectation Transfer() {
  return {{225, 226, 250}, Otherwise::kFail, true};
}

const Expectation kIgnored{{}, Otherwise::kIgnore};
const Expectation kKept{{250}, Otherwise::kKeep};

// An ignored command is answered once a later one has had a reply.
std::vector<std::string> Outcomes(ReplyQueue& queue, const std::vector<Ticket>& tickets,
                                  const std::vector<Command>& commands) {
  std::vector<std::string> outcomes(tickets.size());
  bool later_replied = false;
  for (std::size_t i = tickets.size(); i-- > 0;) {
    const Ticket ticket = tickets[i];
    const bool under_way = queue.UnderWay(ticket);
    if (queue.Answered(ticket)) {
      const bool refused = queue.Refused(ticket);
      outcomes[i] = std::to_string(queue.Take(ticket).code) + (refused ? " refused" : "");
      later_replied = true;
    } else if (commands[i].expectation.otherwise == Otherwise::kIgnore && later_replied) {
      outcomes[i] = "dropped";
    } else {
      outcomes[i] = under_way ? "under way" : "owed";
    }
    later_replied = later_replied || under_way;
  }
  return outcomes;
}

class ReplyQueueTest : public ::testing::TestWithParam<QueueCase> {};

TEST_P(ReplyQueueTest, HandsEachReplyToItsCommand) {
  const QueueCase& test = GetParam();
  for (const bool split : {false, true}) {
    SCOPED_TRACE(split ? "split at every byte" : "in one piece");
    ReplyQueue queue;
    std::vector<Ticket> tickets;
    for (const Command& command : test.commands) tickets.push_back(queue.Push(command.expectation));
    if (split) {
      for (char byte : test.bytes) queue.Feed(std::string_view(&byte, 1));
    } else {
      queue.Feed(test.bytes);
    }
    EXPECT_EQ(queue.HostClosing(), test.host_closing);
    EXPECT_EQ(Outcomes(queue, tickets, test.commands), test.outcomes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyQueueTest,
    ::testing::Values(
        QueueCase{"PortAndRetrieve",
                  {{"PORT", Fails({200})}, {"RETR", Transfer()}},
                  "200 PORT subcommand request successful.\r\n150 Retrieving member.\r\n"
                  "226 File transfer completed successfully.\r\n",
                  {"200", "226"}},
        QueueCase{"TransferStillUnderWay",
                  {{"PORT", Fails({200})}, {"RETR", Transfer()}},
                  "200 PORT subcommand request successful.\r\n150 Retrieving member.\r\n",
                  {"200", "under way"}},
        QueueCase{"IgnoredRefusalThenPort",
                  {{"RCMD CRTSRCPF", kIgnored}, {"PORT", Fails({200})}, {"STOR", Transfer()}},
                  "550-Error occurred on command CRTSRCPF.\r\n550 CPF5813: File exists.\r\n"
                  "200 PORT subcommand request successful.\r\n",
                  {"dropped", "200", "owed"}},
        QueueCase{"RefusedPortAndTheTransfersAnswer",
                  {{"PORT", Fails({200})}, {"STOR", Transfer()}},
                  "501 PORT subcommand not valid.\r\n425 Use PORT or PASV first.\r\n",
                  {"501 refused", "425 refused"}},
        QueueCase{"BrokenTransferWithOneMoreReply",
                  {{"RETR", Transfer()}, {"RCMD DSPLIB", Fails({})}},
                  "150 Retrieving member.\r\n426 Connection closed; transfer aborted.\r\n"
                  "226 Abort successful.\r\n250 Command DSPLIB successful.\r\n",
                  {"426 refused", "250"}},
        QueueCase{"BrokenTransferAlone",
                  {{"RETR", Transfer()}, {"RCMD DSPLIB", Fails({})}},
                  "150 Retrieving member.\r\n426 Connection closed; transfer aborted.\r\n"
                  "250 Command DSPLIB successful.\r\n",
                  {"426 refused", "250"}},
        QueueCase{"ChangeRefusedIsKeptForAWarning",
                  {{"STOR", Transfer()}, {"RCMD CHGPFM", kKept}},
                  "150 Sending file.\r\n226 File transfer completed successfully.\r\n"
                  "550-Error occurred on command CHGPFM.\r\n550 CPF3C27: Member not changed.\r\n",
                  {"226", "550"}},
        QueueCase{
            "UploadRefusedAndChangeAnswered",
            {{"STOR", Transfer()}, {"RCMD CHGPFM", kKept}},
            "150 Sending file.\r\n451 Member not saved.\r\n250 Command CHGPFM successful.\r\n",
            {"451 refused", "250"}},
        QueueCase{"HostClosingFailsAnIgnoredCommand",
                  {{"RCMD CRTSRCPF", kIgnored}, {"PORT", Fails({200})}},
                  "421 Service not available, closing control connection.\r\n",
                  {"421 refused", "owed"},
                  true},
        QueueCase{"ReplyAskedByNoCommandWaitsForTheNext",
                  {{"TYPE A", Fails({200})}},
                  "200 Representation type is ASCII nonprint.\r\n250 Unasked.\r\n",
                  {"200"}}),
    [](const ::testing::TestParamInfo<QueueCase>& info) { return std::string(info.param.name); });

TEST(ReplyQueue, HeldReplyGoesToTheNextCommand) {
  ReplyQueue queue;
  const Ticket type = queue.Push({{200}, Otherwise::kFail});
  queue.Feed("200 Representation type is ASCII nonprint.\r\n250 Unasked.\r\n");
  EXPECT_EQ(queue.Take(type).code, 200);
  const Ticket later = queue.Push({{}, Otherwise::kFail});
  EXPECT_FALSE(queue.Answered(later));
  queue.Feed("");
  EXPECT_EQ(queue.Take(later).lines, (std::vector<std::string>{"250 Unasked."}));
}

TEST(ReplyQueue, AfterwordOfABrokenTransferIsToldFromTheNextCommandsOwnReply) {
  ReplyQueue queue;
  const Ticket retrieve = queue.Push({{226}, Otherwise::kFail, true});
  queue.Feed("426 Connection closed; transfer aborted.\r\n");
  EXPECT_TRUE(queue.Refused(retrieve));
  EXPECT_FALSE(queue.Owed());
  // The next transfer's 150 is no afterword: it goes to its command.
  const Ticket next = queue.Push({{226}, Otherwise::kFail, true});
  queue.Feed("150 Retrieving member.\r\n");
  EXPECT_TRUE(queue.UnderWay(next));
}

}  // namespace
}  // namespace velmora
