// The shared pieces of host scripts, in the words of the IBM i host.
#include "tests/support/host_scripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/layout_peer.h"

namespace velmora::testing {

namespace {

// The CL command's name: the word after "RCMD ".
std::string_view CommandName(std::string_view command) {
  // With no space, find gives npos, and npos + 1 wraps to 0, so nothing is removed; "RCMD DSPFD
  // FILE(X)" becomes "DSPFD FILE(X)".
  command.remove_prefix(std::min(command.find(' ') + 1, command.size()));
  // The name ends at the next space or at the end: "DSPFD FILE(X)" gives "DSPFD".
  return command.substr(0, command.find(' '));
}

}  // namespace

std::vector<std::string> AfterLogin(const std::vector<std::string>& dialogue) {
  // The size test comes first, so the five indexed lines are always in range.
  const bool logged_in = dialogue.size() >= 5 && dialogue[0].starts_with("USER ") &&
                         dialogue[1].starts_with("PASS ") && dialogue[2] == "TYPE I" &&
                         dialogue[3] == "SYST" && dialogue[4] == "SITE NAMEFMT 0";
  if (!logged_in) {
    ADD_FAILURE() << "the dialogue does not begin with a login: "
                  << ::testing::PrintToString(dialogue);
    // Returning the whole dialogue lets the test's later comparisons still print what was
    // recorded.
    return dialogue;
  }
  // Drops exactly the five login lines.
  return {dialogue.begin() + 5, dialogue.end()};
}

void LoginThenType(PeerSession& session, std::string_view type) {
  session.Login();
  session.ExpectType(type);
}

void AcceptCommand(PeerSession& session, std::string_view command) {
  session.Expect(command);
  // For "RCMD DSPFD FILE(X)" the reply is "250 Command DSPFD successful.".
  session.Reply("250 Command " + std::string(CommandName(command)) + " successful.");
}

void AcceptAnyCommand(PeerSession& session) {
  // The command's text is read but not checked.
  session.ReadCommand();
  session.Reply("250 Command successful.");
}

void BeginRetrieve(PeerSession& session, std::string_view retr) {
  session.ExpectPort();
  session.Expect(retr);
  session.Reply("150 Retrieving member.");
}

void SendMember(PeerSession& session, std::string_view retr, std::string_view member) {
  BeginRetrieve(session, retr);
  DataLink data = session.OpenData();
  data.Send(member);
  // The data connection ends before the reply that ends the transfer is sent.
  data.Close();
  session.Reply("250 File transfer completed successfully.");
}

void BeginUpload(PeerSession& session, std::string_view stor) {
  session.ExpectPort();
  session.Expect(stor);
  session.Reply("150 Sending file to member.");
}

void TakeUpload(PeerSession& session, std::string_view stor) {
  BeginUpload(session, stor);
  // The received bytes are not returned here.
  session.OpenData().ReceiveAll();
  session.Reply("226 File transfer completed successfully.");
}

std::string ReportLine(std::string_view label, std::string_view value) {
  std::string line(label);
  // Pads with spaces to 60 characters, or cuts a longer label, so the value starts at column 61;
  // "Member" gets 54 spaces.
  line.resize(60, ' ');
  return line.append(value).append("\r\n");
}

void ReportCommands(PeerSession& session, std::string_view lib_file) {
  AcceptCommand(session,
                "RCMD DSPFD FILE(" + std::string(lib_file) + ") TYPE(*MBR) OUTPUT(*PRINT)");
  // The four copy commands after DSPFD, whatever their text.
  for (int i = 0; i < 4; ++i) AcceptAnyCommand(session);
}

void ReportCommandsWithTheCopyRefused(PeerSession& session, std::string_view lib_file) {
  AcceptCommand(session,
                "RCMD DSPFD FILE(" + std::string(lib_file) + ") TYPE(*MBR) OUTPUT(*PRINT)");
  AcceptAnyCommand(session);
  AcceptAnyCommand(session);
  // The third command is checked only by its prefix and refused with a two-line reply: "550-"
  // continues, "550 " ends.
  session.ExpectPrefix("RCMD CPYSPLF ");
  session.Reply("550-Error occurred on command CPYSPLF.");
  session.Reply("550 CPF3309: No files named QPDSPFD are \x1b[2Jactive.");
  // The fourth command is still accepted after the refusal.
  AcceptAnyCommand(session);
}

void ReportUnavailable(PeerSession& session) {
  session.ExpectPort();
  session.Expect("RETR QTEMP/FILE1.FILE1");
  session.Reply("550 Specified member FILE1 not found in file FILE1 in library QTEMP.");
}

void SlowGetData(PeerSession& session, const SlowHost& host) {
  session.Login();
  // The file's fields first, one character field; the TYPE of this first
  // transfer comes before the outfile's.
  AcceptCommand(session,
                "RCMD DSPFFD FILE(MYLIB/CUSTOMERS) OUTPUT(*OUTFILE) OUTFILE(QTEMP/VLMFFD) "
                "OUTMBR(*FIRST *REPLACE)");
  // When set, the reply to TYPE A is held for before_type_reply.
  if (host.type_after_login) {
    session.Expect("TYPE A");
    session.Stall(host.before_type_reply);
    session.Reply("200 Representation type is ASCII nonprint.");
  }
  SendMember(session, "RETR QTEMP/VLMFFD.VLMFFD", OutfileText(CharacterLayout("CUSTOMERS", 40)));
  BeginRetrieve(session, "RETR MYLIB/CUSTOMERS.CUSTOMERS");
  DataLink data = session.OpenData();
  data.Send("R1\r\n");
  // The pause falls between records while the data connection stays open, so the client waits in
  // mid-transfer.
  session.Stall(host.before_second_record);
  data.Send("R2\r\n");
  data.Close();
  session.Reply("226 File transfer completed successfully.");
  // The session ends only when the client closes.
  session.WaitForClose();
}

}  // namespace velmora::testing
