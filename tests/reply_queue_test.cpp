// The reply queue on byte strings: each reply goes to the command it
// answers, in order, however the bytes fall into reads (whole, or split at
// every byte).
#include "host/reply_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using Command = Expectation;

struct QueueCase {
  const char* name;
  std::vector<Command> commands;
  std::string bytes;
  // Per command, in order: "code", "code refused", "under way", "owed" or
  // "dropped" (a kIgnore command answered).
  std::vector<std::string> outcomes;
  bool host_closing = false;
  std::string out_of_step{};
};

Expectation Fails(std::string command, std::vector<int> success) {
  return {.command = std::move(command), .success = std::move(success)};
}

Expectation Transfer(std::string command) {
  return {.command = std::move(command), .success = {225, 226, 250}, .transfer = true};
}

Expectation Ignored(std::string command) {
  return {.command = std::move(command), .otherwise = Otherwise::kIgnore};
}

Expectation Kept(std::string command) {
  return {.command = std::move(command), .success = {250}, .otherwise = Otherwise::kKeep};
}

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
    } else if (commands[i].otherwise == Otherwise::kIgnore && later_replied) {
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
    for (const Command& command : test.commands) tickets.push_back(queue.Push(command));
    if (split) {
      for (char byte : test.bytes) queue.Feed(std::string_view(&byte, 1));
    } else {
      queue.Feed(test.bytes);
    }
    EXPECT_EQ(queue.HostClosing(), test.host_closing);
    EXPECT_EQ(queue.OutOfStep().value_or(""), test.out_of_step);
    EXPECT_EQ(Outcomes(queue, tickets, test.commands), test.outcomes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyQueueTest,
    ::testing::Values(
        QueueCase{"PortAndRetrieve",
                  {Fails("PORT 127,0,0,1,4,1", {200}), Transfer("RETR L/F.M")},
                  "200 PORT subcommand request successful.\r\n150 Retrieving member.\r\n"
                  "226 File transfer completed successfully.\r\n",
                  {"200", "226"}},
        QueueCase{"TransferStillUnderWay",
                  {Fails("PORT 127,0,0,1,4,1", {200}), Transfer("RETR L/F.M")},
                  "200 PORT subcommand request successful.\r\n150 Retrieving member.\r\n",
                  {"200", "under way"}},
        QueueCase{"IgnoredRefusalThenPort",
                  {Ignored("RCMD CRTSRCPF FILE(L/F)"), Fails("PORT 127,0,0,1,4,1", {200}),
                   Transfer("STOR L/F.M")},
                  "550-Error occurred on command CRTSRCPF.\r\n550 CPF5813: File exists.\r\n"
                  "200 PORT subcommand request successful.\r\n",
                  {"dropped", "200", "owed"}},
        QueueCase{"RefusedPortAndTheTransfersAnswer",
                  {Fails("PORT 127,0,0,1,4,1", {200}), Transfer("STOR L/F.M")},
                  "501 PORT subcommand not valid.\r\n425 Use PORT or PASV first.\r\n",
                  {"501 refused", "425 refused"}},
        QueueCase{"BrokenTransferWithOneMoreReply",
                  {Transfer("RETR L/F.M"), Fails("RCMD DSPLIB L", {})},
                  "150 Retrieving member.\r\n426 Connection closed; transfer aborted.\r\n"
                  "226 Abort successful.\r\n250 Command DSPLIB successful.\r\n",
                  {"426 refused", "250"}},
        QueueCase{"BrokenTransferAlone",
                  {Transfer("RETR L/F.M"), Fails("RCMD DSPLIB L", {})},
                  "150 Retrieving member.\r\n426 Connection closed; transfer aborted.\r\n"
                  "250 Command DSPLIB successful.\r\n",
                  {"426 refused", "250"}},
        QueueCase{"ChangeRefusedIsKeptForAWarning",
                  {Transfer("STOR L/F.M"), Kept("RCMD CHGPFM FILE(L/F)")},
                  "150 Sending file.\r\n226 File transfer completed successfully.\r\n"
                  "550-Error occurred on command CHGPFM.\r\n550 CPF3C27: Member not changed.\r\n",
                  {"226", "550"}},
        QueueCase{
            "UploadRefusedAndChangeAnswered",
            {Transfer("STOR L/F.M"), Kept("RCMD CHGPFM FILE(L/F)")},
            "150 Sending file.\r\n451 Member not saved.\r\n250 Command CHGPFM successful.\r\n",
            {"451 refused", "250"}},
        QueueCase{"HostClosingFailsAnIgnoredCommand",
                  {Ignored("RCMD CRTSRCPF FILE(L/F)"), Fails("PORT 127,0,0,1,4,1", {200})},
                  "421 Service not available, closing control connection.\r\n",
                  {"421 refused", "owed"},
                  true},
        QueueCase{"TransferConfirmationToAnRcmdIsOutOfStep",
                  {Fails("RCMD CHGPFM FILE(L/F)", {}), Fails("PORT 127,0,0,1,4,1", {200})},
                  "226 File transfer completed successfully.\r\n"
                  "250 Command CHGPFM successful.\r\n",
                  {"owed", "owed"},
                  false,
                  "Unexpected reply to RCMD CHGPFM: 226 File transfer completed successfully."},
        QueueCase{"CommandSuccessToAPortIsOutOfStep",
                  {Fails("PORT 127,0,0,1,4,1", {200}), Transfer("RETR L/F.M")},
                  "250 Command CRTSRCPF successful.\r\n200 PORT subcommand request successful.\r\n",
                  {"owed", "owed"},
                  false,
                  "Unexpected reply to PORT: 250 Command CRTSRCPF successful."},
        QueueCase{"ReplyAskedByNoCommandWaitsForTheNext",
                  {Fails("TYPE A", {200})},
                  "200 Representation type is ASCII nonprint.\r\n250 Unasked.\r\n",
                  {"200"}}),
    [](const ::testing::TestParamInfo<QueueCase>& info) { return std::string(info.param.name); });

TEST(ReplyQueue, HeldReplyGoesToTheNextCommand) {
  ReplyQueue queue;
  const Ticket type = queue.Push(Fails("TYPE A", {200}));
  queue.Feed("200 Representation type is ASCII nonprint.\r\n250 Unasked.\r\n");
  EXPECT_EQ(queue.Take(type).code, 200);
  const Ticket later = queue.Push(Fails("RCMD DSPLIB L", {}));
  EXPECT_FALSE(queue.Answered(later));
  queue.Feed("");
  EXPECT_EQ(queue.Take(later).lines, (std::vector<std::string>{"250 Unasked."}));
}

TEST(ReplyQueue, AfterwordOfABrokenTransferIsToldFromTheNextCommandsOwnReply) {
  ReplyQueue queue;
  const Ticket retrieve = queue.Push(Transfer("RETR L/F.M"));
  queue.Feed("426 Connection closed; transfer aborted.\r\n");
  EXPECT_TRUE(queue.Refused(retrieve));
  EXPECT_FALSE(queue.Owed());
  // The next transfer's 150 is no afterword: it goes to its command.
  const Ticket next = queue.Push(Transfer("RETR L/F.N"));
  queue.Feed("150 Retrieving member.\r\n");
  EXPECT_TRUE(queue.UnderWay(next));
}

}  // namespace
}  // namespace velmora
