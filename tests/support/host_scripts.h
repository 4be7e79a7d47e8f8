// The host's side of the dialogues that many tests play with the scripted
// peer, each a piece of a script: the login and the transfer type, a member
// sent, an upload taken, CL commands accepted, the commands that print the
// member report with the report missing or its copy refused, and a GetData
// from a host that takes its time. The replies are the IBM i host's words.
// AfterLogin reads a recorded dialogue from where its login ends.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scripted_peer.h"

namespace velmora::testing {

// The lines of a recorded dialogue after its login: the USER and PASS lines,
// then TYPE I, SYST and SITE NAMEFMT 0, as the client logs in to the IBM i
// host. The login itself is checked word for word by the one test of the
// client's first transfer; the other tests check what follows it. A
// dialogue that does not begin with a login fails the test, and is returned
// whole.
std::vector<std::string> AfterLogin(const std::vector<std::string>& dialogue);

// PeerSession::Login(), then the TYPE line that the first text transfer of
// a run sends ("TYPE A", or "TYPE C n" under a CCSID), answered 200.
void LoginThenType(PeerSession& session, std::string_view type = "TYPE A");

// Exactly `command`, a whole RCMD line, answered "250 Command NAME
// successful." as the host does.
void AcceptCommand(PeerSession& session, std::string_view command);
// Whatever command comes next, answered "250 Command successful.".
void AcceptAnyCommand(PeerSession& session);

// PORT, answered 200, and exactly `retr` (a whole RETR line), answered 150:
// the data connection is the script's to open next.
void BeginRetrieve(PeerSession& session, std::string_view retr);
// BeginRetrieve, then `member` on a data connection closed in order, and the
// 250 that ends the transfer.
void SendMember(PeerSession& session, std::string_view retr, std::string_view member);
// PORT, answered 200, and exactly `stor` (a whole STOR line), answered 150.
void BeginUpload(PeerSession& session, std::string_view stor);
// BeginUpload, then every byte the client sends until it closes the data
// connection (kept in the peer's ReceivedData()), and the 226 that ends it.
void TakeUpload(PeerSession& session, std::string_view stor);

// A line of the member report as the host prints it: the label, then the
// value from column 61 on.
std::string ReportLine(std::string_view label, std::string_view value);
// DSPFD of lib_file ("LIB/FILE") to print its member report, and the four
// commands that copy the printed report into QTEMP/FILE1, each accepted.
void ReportCommands(PeerSession& session, std::string_view lib_file);
// The same with the copy of the spooled file refused, as when the printing
// left none: the host's words hold a terminal control sequence, ESC [2J.
void ReportCommandsWithTheCopyRefused(PeerSession& session, std::string_view lib_file);
// PORT, answered 200, and the RETR of the work file QTEMP/FILE1, refused
// because the file has no member: the member report cannot be had.
void ReportUnavailable(PeerSession& session);

// How the host of SlowGetData takes its time.
struct SlowHost {
  std::chrono::milliseconds before_type_reply{};  // the reply to TYPE A held
  std::chrono::milliseconds before_second_record{};
  // False where the login ended with TYPE A, as every login of a run after
  // its first text transfer does: no TYPE follows it.
  bool type_after_login = true;
};

// The login and GetData of MYLIB/CUSTOMERS (its layout first: one
// character field), the records R1 and R2, from a
// host that takes its time, so that the client waits; then the host waits
// for the client to close, as it does when the client gives up.
void SlowGetData(PeerSession& session, const SlowHost& host);

}  // namespace velmora::testing
