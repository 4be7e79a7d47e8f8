// Put Files: the names and CL commands made of a local file, the exact
// dialogue with a scripted host, the operation against the substitute host
// (what the host keeps, lines it cuts and the warning before them, the errors
// that stop the list), the round trip with Get Files, and velmora-cli
// putfiles.
#include "operations/put_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "operations/get_files.h"
#include "operations/object_name.h"
#include "tests/support/expect_throw_msg.h"
#include "tests/support/host_scripts.h"
#include "tests/support/host_sim.h"
#include "tests/support/process.h"
#include "tests/support/report_read_again.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/temp_dir.h"
#include "text/error.h"
#include "text/local_file.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

using testing::AcceptCommand;
using testing::AcceptReportReadAgain;
using testing::AfterLogin;
using testing::BeforeReportReadAgain;
using testing::BeginUpload;
using testing::HostSim;
using testing::HostSimOptions;
using testing::PeerSession;
using testing::ProgramResult;
using testing::RunProgram;
using testing::ScriptedPeer;
using testing::TakeUpload;
using testing::TempDir;
using Strings = std::vector<std::string>;

// A file name splits at its last dot: the part before is the member and the part after is the
// source type. For example, "CUST.V2.CLLE" gives CUST.V2 and CLLE, because earlier dots stay in
// the member. A name without a dot has an empty type. A trailing dot also gives an empty type, and
// the member loses that dot.
TEST(PutFilesNames, MemberAndSourceTypeOfAFileName) {
  struct Case {
    std::string name, member, type;
  };
  const std::vector<Case> cases = {
      {"ORD001.RPGLE", "ORD001", "RPGLE"},
      {"CUST.V2.CLLE", "CUST.V2", "CLLE"},
      {"README", "README", ""},
      {"ord001.rpgle", "ord001", "rpgle"},  // nothing is upper-cased
      {"NOTE.", "NOTE", ""},                // a bare dot is an extension without a type
  };
  // SCOPED_TRACE puts the file name of the case into any failure message, so the loop still shows
  // which case failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MemberNameOf(c.name), c.member);
    EXPECT_EQ(SourceTypeOf(c.name), c.type);
  }
}

// This is the tail of every ObjectNameError message. It starts with the closing quote, so the full
// text is the kind, a blank, an opening quote, the name and then this rule, as the tests below
// build it.
constexpr std::string_view kNameRule =
    "\" refused: an IBM i name has 1 to 10 characters, each a letter, a digit or one of "
    "$ # @ _ ., the first a letter or $ # @.";

// Length runs from 1 to 10, so ABCDEFGHIJ passes and ABCDEFGHIJK fails. The first character must
// be a letter, $, # or @, which refuses "1ABC", "_A" and ".A", while "A.." passes. Lower case is
// accepted as it stands. Blanks, parentheses, quotes, slashes, asterisks, hyphens, control bytes
// and bytes above 0x7F are all refused, including the CL fragments such as "A) AUT(*ALL".
TEST(ObjectNames, TheIbmISimpleNameRule) {
  const Strings accepted = {"A",   "QRPGLESRC", "ABCDEFGHIJ", "ord001",  "$X",      "#X", "@X",
                            "A_B", "CUST.V2",   "A..",        "X9$#@_.", "Lib2024", "z"};
  // The entry "\xC0" "BC" is written as two adjacent literals because a single "\xC0BC" would make
  // the hex escape swallow the B and C. Joined, the two literals give the three bytes C0, 'B' and
  // 'C'.
  const Strings refused = {"",
                           "ABCDEFGHIJK",
                           "1ABC",
                           "_A",
                           ".A",
                           "..",
                           "A B",
                           " A",
                           "A)",
                           "A) AUT(*ALL",
                           "M1) SHARE(*YES",
                           "A'B",
                           "A/B",
                           "A\\B",
                           "A*",
                           "A-B",
                           "A\x1b",
                           "\xC0"
                           "BC",
                           "A\xE8"};
  // An accepted name gives an empty problem text, and RequireObjectName returns without throwing.
  for (const std::string& name : accepted) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ObjectNameProblem("Member", name), "");
    EXPECT_NO_THROW(RequireObjectName("Member", name));
  }
  // The kind passed in, here "Library", starts the message, so callers can tell which argument
  // broke the rule.
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    EXPECT_THROW_MSG(RequireObjectName("Library", name), ObjectNameError,
                     "Library \"" + name + std::string(kNameRule));
  }
  // The string is built with an explicit length of 3 so that it keeps its NUL. A plain char
  // pointer would stop at the NUL, leaving just "A", which the rule accepts.
  EXPECT_NE(ObjectNameProblem("Library", std::string("A\0B", 3)), "");
}

// SourceMemberOf checks each part against the name rule and names the failing part as "Member" or
// "Source type". For example, "X) AUT(*ALL.RPGLE" splits at its last dot, so the member "X)
// AUT(*ALL" is refused. In ".profile" the member is empty, so the quoted name in the message is
// empty.
TEST(PutFilesNames, MemberAndTypeOfAFileNameAreChecked) {
  const SourceMember source = SourceMemberOf("CUST.V2.CLLE");
  EXPECT_EQ(source.member, "CUST.V2");
  EXPECT_EQ(source.type, "CLLE");
  // An empty type is not checked against the rule, even though the rule refuses an empty name;
  // README therefore passes with no type.
  EXPECT_EQ(SourceMemberOf("README").type, "");
  EXPECT_THROW_MSG(SourceMemberOf("X) AUT(*ALL.RPGLE"), ObjectNameError,
                   "Member \"X) AUT(*ALL" + std::string(kNameRule));
  EXPECT_THROW_MSG(SourceMemberOf("M1.RPGLE) SHARE(*YES"), ObjectNameError,
                   "Source type \"RPGLE) SHARE(*YES" + std::string(kNameRule));
  EXPECT_THROW_MSG(SourceMemberOf(".profile"), ObjectNameError,
                   "Member \"" + std::string(kNameRule));
}

// Names reach the commands in the case they were given. RCDLEN is 112 in every case shown here. In
// TEXT, each apostrophe is doubled inside the outer quotes, so 'quoted' becomes '''quoted''' and
// an empty description becomes TEXT('').
TEST(PutFilesNames, CommandLines) {
  struct Case {
    std::string made, expected;
  };
  const std::vector<Case> cases = {
      {CreateLibraryCommand("DEVLIB"), "CRTLIB LIB(DEVLIB)"},
      {CreateSourceFileCommand("DEVLIB", "QCLLESRC", "CUST.V2"),
       "CRTSRCPF FILE(DEVLIB/QCLLESRC) MBR(CUST.V2) RCDLEN(112)"},
      {CreateSourceFileCommand("devlib", "qrpglesrc", "ord001"),
       "CRTSRCPF FILE(devlib/qrpglesrc) MBR(ord001) RCDLEN(112)"},
      {ChangeMemberCommand("LIB", "FILE", "A", "RPGLE", "Test it's done"),
       "CHGPFM FILE(LIB/FILE) MBR(A) SRCTYPE(RPGLE) TEXT('Test it''s done')"},
      {ChangeMemberCommand("LIB", "FILE", "A", "RPGLE", " "),
       "CHGPFM FILE(LIB/FILE) MBR(A) SRCTYPE(RPGLE) TEXT(' ')"},
      {ChangeMemberCommand("LIB", "FILE", "A", "RPGLE", ""),
       "CHGPFM FILE(LIB/FILE) MBR(A) SRCTYPE(RPGLE) TEXT('')"},
      {ChangeMemberCommand("LIB", "FILE", "CUST.V2", "CLLE", "'quoted'"),
       "CHGPFM FILE(LIB/FILE) MBR(CUST.V2) SRCTYPE(CLLE) TEXT('''quoted''')"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.made, c.expected);
}

// DescriptionFor reads the first line of the .TEXT file that shares the source's stem and keeps
// its blanks exactly. A missing or empty .TEXT gives a single blank. An empty first line gives an
// empty string.
TEST(PutFilesNames, DescriptionFromTheTextFileBeside) {
  struct Case {
    const char* label;
    std::optional<std::string> text_file;  // A.TEXT beside A.RPGLE; nullopt: none
    std::string description;
  };
  const std::vector<Case> cases = {
      {"apostrophe", "Test it's done\r\n", "Test it's done"},
      {"no .TEXT", std::nullopt, " "},
      {"empty .TEXT", "", " "},
      {"first line kept as it is", "  Order entry  \r\nsecond line\r\n", "  Order entry  "},
      {"empty first line", "\r\nsecond line\r\n", ""},
      {"no line end", "Order entry", "Order entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets a fresh folder, so an A.TEXT written by an earlier case cannot become the
    // description in a case that has none.
    TempDir folder;
    folder.Write("A.RPGLE", "X\r\n");
    if (c.text_file) folder.Write("A.TEXT", *c.text_file);
    EXPECT_EQ(DescriptionFor(folder.Path() + "A.RPGLE", "A"), c.description);
  }
}

// Trailing blanks are dropped before a line is measured against 100 characters. Tracing the text
// gives these lines: 100 (no), 101 (yes), 100 plus blanks (no), 120 z (yes), empty, 103 (yes), an
// empty line between LF and CR, 101 blanks (no), and a blank plus 100 x with no line end (yes).
// That makes 4.
TEST(PutFilesLongLines, CountsLinesTheHostCutsHoweverTheTextIsSplit) {
  const std::string hundred(100, 'x');
  // Over 100: the 101 characters, the 120, the one whose last letter follows
  // blanks, and the blank-led 101 without a line end; trailing blanks are the
  // host's padding and count for nothing. Line ends of every kind.
  const std::string text = hundred + "\r\n" + hundred + "y\n" + hundred + "   \r" +
                           std::string(120, 'z') + "\r\n\r\n" + hundred + "  y\n\r" +
                           std::string(101, ' ') + "\n " + hundred;
  // Every split point is tried, including inside a CRLF pair, inside a run of trailing blanks and
  // inside the last unended line. The counter must carry its partial line across Feed calls so
  // that the total stays 4.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    LongLineCounter counter;
    counter.Feed(std::string_view(text).substr(0, cut));
    counter.Feed(std::string_view(text).substr(cut));
    EXPECT_EQ(counter.Finish(), 4u) << "split at byte " << cut;
  }
  // A counter that was never fed finishes at zero.
  EXPECT_EQ(LongLineCounter().Finish(), 0u);
}

TEST(PutFilesDialogue, ExactCommandsAndBytesOnTheWire) {
  TempDir local;
  // This source uses bare LF line ends and has no final line end. The bytes the peer received show
  // every line sent with CRLF, including a line end added after the last line.
  local.Write("src/ORD001.RPGLE", "     H DFTACTGRP(*NO)\n     C   EVAL *INLR = *ON");
  local.Write("src/ORD001.TEXT", "Test it's done\r\n");
  local.Write("src/README", "Leggimi\r\n\r\n");
  // Whatever the host answers to a CL command, success or error, the list
  // goes on. The host answers only once the lines that need no reply first
  // have come: CHGPFM before the upload's 226, and CRTSRCPF, PORT and STOR
  // together once the transfer type is set.
  ScriptedPeer peer([](PeerSession& session) {
    // Login performs the sign-on exchange of the script, so the expectations below start with the
    // first command the operation sends.
    session.Login();
    session.Expect("RCMD CRTLIB LIB(DEVLIB)");
    session.Reply("550-Error occurred on command CRTLIB LIB(DEVLIB).");
    session.Reply("550 CPF2111: Library DEVLIB already exists.");
    // The source file is created together with its first member through MBR. Here it already
    // exists and the command fails, and the upload goes ahead anyway.
    session.Expect("RCMD CRTSRCPF FILE(DEVLIB/QRPGLESRC) MBR(ORD001) RCDLEN(112)");
    session.Reply("550-Error occurred on command CRTSRCPF FILE(DEVLIB/QRPGLESRC).");
    session.Reply("550-CPF5813: File QRPGLESRC in library DEVLIB already exists.");
    session.Reply("550 CPF7302: File QRPGLESRC not created in library DEVLIB.");
    // TYPE A is expected only before the first upload; the second member's dialogue below has no
    // TYPE line.
    session.ExpectType("TYPE A");
    BeginUpload(session, "STOR DEVLIB/QRPGLESRC.ORD001");
    session.OpenData().ReceiveAll();
    // The replies 226 and 250 then come in the order of STOR and CHGPFM, so each reply is matched
    // to the line it answers.
    session.Expect(
        "RCMD CHGPFM FILE(DEVLIB/QRPGLESRC) MBR(ORD001) SRCTYPE(RPGLE) TEXT('Test it''s done')");
    session.Reply("226 File transfer completed successfully.");
    session.Reply("250 Command CHGPFM successful.");
    // For the second member, CRTSRCPF, PORT and STOR are all received before any reply. The three
    // replies that follow answer them in the order they were sent.
    session.Expect("RCMD CRTSRCPF FILE(DEVLIB/QRPGLESRC) MBR(README) RCDLEN(112)");
    session.ExpectPrefix("PORT ");
    session.Expect("STOR DEVLIB/QRPGLESRC.README");
    session.Reply("250 Command CRTSRCPF successful.");
    session.Reply("200 PORT subcommand request successful.");
    session.Reply("150 Sending file to member in file.");
    session.OpenData().ReceiveAll();
    session.Reply("226 File transfer completed successfully.");
    // The helper scripts the exchange for DEVLIB/QRPGLESRC that the operation runs after its last
    // member.
    AcceptReportReadAgain(session, "DEVLIB/QRPGLESRC");
    session.WaitForClose();
  });

  // PutFiles leaves the Run's connection open. The reference is kept so that the test can close
  // it, which lets the peer's WaitForClose return before the script is checked.
  velmora::Run run;
  TAS400Connection& connection = run.Connection();
  std::vector<Progress> progress;
  PutFilesResult result = PutFiles(run, {peer.Address(), "devuser", "secret"},
                                   {local.Path() + "src" + kPathSeparator + "ORD001.RPGLE",
                                    local.Path() + "src" + kPathSeparator + "README"},
                                   "DEVLIB", "QRPGLESRC", {},
                                   [&](const Progress& event) { progress.push_back(event); });
  connection.Disconnect();
  EXPECT_PEER_OK(peer);

  // Each member is named LIB/FILE.MEMBER, in the order of the list.
  EXPECT_EQ(result.members, (Strings{"DEVLIB/QRPGLESRC.ORD001", "DEVLIB/QRPGLESRC.README"}));
  // The data of both uploads arrives joined on the peer. ORD001's LF ends have become CRLF, and
  // README's empty line is kept.
  EXPECT_EQ(peer.ReceivedData(),
            "     H DFTACTGRP(*NO)\r\n     C   EVAL *INLR = *ON\r\n"
            "Leggimi\r\n\r\n");
  // Connecting carries the address. Each Sending carries the base file name, its position counted
  // from 1, and the list's total.
  EXPECT_EQ(progress, (std::vector<Progress>{{ProgressStep::kConnecting, peer.Address()},
                                             {ProgressStep::kSending, "ORD001.RPGLE", 1, 2},
                                             {ProgressStep::kSending, "README", 2, 2}}));
}

// A CHGPFM the host refuses leaves the member without its type and
// description: a warning with the host's words, and the list goes on. A
// description over the 50 characters the host keeps is warned of before
// connecting, with the other checks of the list.
TEST(PutFilesDialogue, RefusedChangeOfMemberAndLongDescriptionAreWarnings) {
  TempDir local;
  // Sixty characters go over the 50 that the host keeps for a description, so this triggers the
  // warning before connecting.
  const std::string sixty(60, 'D');
  local.Write("src/A.RPGLE", "A\r\n");
  local.Write("src/A.TEXT", sixty + "\r\n");
  local.Write("src/B.RPGLE", "B\r\n");
  ScriptedPeer peer([&](PeerSession& session) {
    session.Login();
    AcceptCommand(session, "RCMD CRTLIB LIB(DEVLIB)");
    AcceptCommand(session, "RCMD CRTSRCPF FILE(DEVLIB/QRPGLESRC) MBR(A) RCDLEN(112)");
    session.ExpectType("TYPE A");
    TakeUpload(session, "STOR DEVLIB/QRPGLESRC.A");
    // The description goes to the host whole, all 60 characters; it is not cut to 50.
    session.Expect("RCMD CHGPFM FILE(DEVLIB/QRPGLESRC) MBR(A) SRCTYPE(RPGLE) TEXT('" + sixty +
                   "')");
    // The host refuses the CHGPFM. The warning below carries the two reply lines joined by a
    // blank, without their 550 codes.
    session.Reply("550-Error occurred on command CHGPFM.");
    session.Reply("550 CPD0074 Value for TEXT exceeds 50 characters.");
    AcceptCommand(session, "RCMD CRTSRCPF FILE(DEVLIB/QRPGLESRC) MBR(B) RCDLEN(112)");
    TakeUpload(session, "STOR DEVLIB/QRPGLESRC.B");
    // B has no .TEXT file, so its CHGPFM carries a single blank as its description.
    AcceptCommand(session, "RCMD CHGPFM FILE(DEVLIB/QRPGLESRC) MBR(B) SRCTYPE(RPGLE) TEXT(' ')");
    AcceptReportReadAgain(session, "DEVLIB/QRPGLESRC");
    session.WaitForClose();
  });
  velmora::Run run;
  TAS400Connection& connection = run.Connection();
  std::vector<Progress> progress;
  // This records how many commands the peer had received when the long-description warning was
  // reported.
  std::optional<std::size_t> commands_when_warned;
  const std::string src = local.Path() + "src" + kPathSeparator;
  PutFilesResult result =
      PutFiles(run, {peer.Address(), "devuser", "secret"}, {src + "A.RPGLE", src + "B.RPGLE"},
               "DEVLIB", "QRPGLESRC", {}, [&](const Progress& event) {
                 progress.push_back(event);
                 if (event.step == ProgressStep::kLongDescription) {
                   commands_when_warned = peer.Commands().size();
                 }
               });
  connection.Disconnect();
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(result.members, (Strings{"DEVLIB/QRPGLESRC.A", "DEVLIB/QRPGLESRC.B"}));
  // The long-description warning comes first, with count 60, before Connecting. The refused change
  // is reported after A is sent, and B is still sent.
  EXPECT_EQ(progress,
            (std::vector<Progress>{
                {.step = ProgressStep::kLongDescription, .subject = "A.RPGLE", .count = 60},
                {ProgressStep::kConnecting, peer.Address()},
                {ProgressStep::kSending, "A.RPGLE", 1, 2},
                {.step = ProgressStep::kMemberNotChanged,
                 .subject = "A.RPGLE",
                 .other = "Error occurred on command CHGPFM. CPD0074 Value for TEXT exceeds 50 "
                          "characters."},
                {ProgressStep::kSending, "B.RPGLE", 2, 2}}));
  // Zero commands at the time of the warning shows that it was given before anything went to the
  // host.
  EXPECT_EQ(commands_when_warned, 0u);
}

// Trailing blanks are not counted and leading ones are. So 50 x plus 3 blanks gives 50, " x" gives
// 2, and a lone blank gives 0, which is why the single-blank default description is never long.
TEST(PutFilesNames, DescriptionLengthAsTheHostKeepsIt) {
  EXPECT_EQ(DescriptionLength(std::string(50, 'x')), 50u);
  EXPECT_EQ(DescriptionLength(std::string(50, 'x') + "   "), 50u);
  EXPECT_EQ(DescriptionLength(" x"), 2u);
  EXPECT_EQ(DescriptionLength(" "), 0u);
}

// Order is kept, and a later path equal to an earlier one is dropped. kExact drops only the exact
// repeat. kWindows also compares without case, so "c:\\SRC\\a.rpgle" matches the first path.
TEST(PutFilesNames, DistinctPathsAsThePlatformComparesThem) {
  const Strings paths = {"C:\\src\\A.RPGLE", "C:\\src\\B.RPGLE", "c:\\SRC\\a.rpgle",
                         "C:\\src\\A.RPGLE"};
  EXPECT_EQ(DistinctPaths(paths, FileNameRule::kExact),
            (Strings{"C:\\src\\A.RPGLE", "C:\\src\\B.RPGLE", "c:\\SRC\\a.rpgle"}));
  EXPECT_EQ(DistinctPaths(paths, FileNameRule::kWindows),
            (Strings{"C:\\src\\A.RPGLE", "C:\\src\\B.RPGLE"}));
  EXPECT_EQ(DistinctPaths({}, FileNameRule::kExact), Strings{});
}

TEST(PutFilesDialogue, LibraryAndFileAreCheckedBeforeConnecting) {
  struct Case {
    std::string lib, file, message;
  };
  const std::vector<Case> cases = {
      {"DEVLIB) AUT(*ALL", "QRPGLESRC", "Library \"DEVLIB) AUT(*ALL"},
      {"DEVLIB", "QRPGLESRC SHARE(*YES)", "File \"QRPGLESRC SHARE(*YES)"},
      {"", "QRPGLESRC", "Library \""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Nothing listens on port 1 of loopback: a connect attempt would fail
    // with a socket error instead.
    velmora::Run run;
    TAS400Connection& connection = run.Connection();
    // The list is empty, yet the library and file are still checked, and the failing name is
    // quoted under its kind.
    EXPECT_THROW_MSG(PutFiles(run, {"127.0.0.1:1", "devuser", "secret"}, {}, c.lib, c.file),
                     ObjectNameError, c.message + std::string(kNameRule));
    // The connection was never opened, which shows the check ran before any connect attempt.
    EXPECT_FALSE(connection.Connected());
  }
}

// Without files there is no CRTSRCPF, because the source file is only created with a member. Only
// the library is created.
TEST(PutFilesDialogue, EmptyListConnectsAndCreatesTheLibraryOnly) {
  ScriptedPeer peer([](PeerSession& session) {
    session.Login();
    AcceptCommand(session, "RCMD CRTLIB LIB(NEWLIB)");
    session.WaitForClose();
  });
  velmora::Run run;
  TAS400Connection& connection = run.Connection();
  PutFilesResult result =
      PutFiles(run, {peer.Address(), "devuser", "secret"}, {}, "NEWLIB", "QRPGLESRC");
  EXPECT_TRUE(result.members.empty());
  // PutFiles does not close the connection; the caller does.
  EXPECT_TRUE(connection.Connected());
  connection.Disconnect();
  EXPECT_PEER_OK(peer);
  // AfterLogin drops the sign-on lines, so the comparison starts at the first command of the
  // operation.
  EXPECT_EQ(AfterLogin(peer.Commands()), Strings{"RCMD CRTLIB LIB(NEWLIB)"});
}

#ifndef _WIN32

// Put Files against the substitute host, which runs the CL commands and keeps
// source files with their record length, member types and descriptions.
class PutFilesOnHost : public ::testing::Test {
 protected:
  // This runs against the substitute host with the fixture's shared Run. The file is always
  // QRPGLESRC, and the library defaults to NEWLIB.
  PutFilesResult Put(const Strings& paths, const std::string& lib = "NEWLIB") {
    return PutFiles(run, {host.Address(), "TESTER", "SECRET"}, paths, lib, "QRPGLESRC");
  }

  // Reads the bytes the host stored for a member, as LIB/QRPGLESRC/MEMBER.MBR under its root, with
  // an LF after each record.
  std::string Member(const std::string& lib, const std::string& member) const {
    return testing::ReadFileBytes(host.Root() + lib + "/QRPGLESRC/" + member + ".MBR");
  }
  // The host's file.json of LIB/QRPGLESRC without the blanks between its tokens.
  std::string FileDescription(const std::string& lib) const {
    // in_string flips at each quote that is not escaped, so blanks inside values such as "Test
    // it's done" are kept while blanks between tokens are dropped. Searches like "rcdlen":112 then
    // match whatever the host's formatting.
    std::string compact;
    bool in_string = false;
    char previous = 0;
    for (char c : testing::ReadFileBytes(host.Root() + lib + "/QRPGLESRC/file.json")) {
      if (c == '"' && previous != '\\') in_string = !in_string;
      if (in_string || !std::isspace(static_cast<unsigned char>(c))) compact += c;
      previous = c;
    }
    return compact;
  }
  // The commands the host received after the login.
  Strings Sent() const {
    // The first four transcript lines are the sign-on, and min keeps the erase in range for a
    // shorter transcript. PORT lines are removed because they carry each transfer's own address.
    Strings lines = host.TranscriptLines();
    lines.erase(lines.begin(), lines.begin() + std::min<std::size_t>(4, lines.size()));
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("PORT "); });
    return lines;
  }
  std::string Src(const std::string& name) const { return local.Path() + "src/" + name; }

  // Members are built in declaration order: the host first, then the local folder, then the Run.
  HostSim host;
  TempDir local;
  velmora::Run run;
  // The reference must be declared after run, because members are initialized in declaration order
  // and run.Connection() needs a constructed run.
  TAS400Connection& connection = run.Connection();
};

TEST_F(PutFilesOnHost, CreatesLibraryAndSourceFileAndSetsTypeAndDescription) {
  // The 120-character line checks that the host keeps only the first 100 characters of each
  // record.
  const std::string long_line(120, 'X');
  // The lower-case name reaches the host as MBR(ord001). The host stores it as ORD001 with type
  // RPGLE, and ord001.TEXT is found beside it as its description.
  local.Write("src/ord001.rpgle", "     H DFTACTGRP(*NO)\r\n" + long_line + "\r\n");
  local.Write("src/ord001.TEXT", "Test it's done\r\n");
  local.Write("src/CUST.V2.CLLE", "PGM\r\nENDPGM\r\n");
  Put({Src("ord001.rpgle"), Src("CUST.V2.CLLE")});

  // A source record keeps 112 - 12 characters of text.
  EXPECT_EQ(Member("NEWLIB", "ORD001"),
            "     H DFTACTGRP(*NO)\n" + long_line.substr(0, 100) + "\n");
  // A member name with a dot is stored under that name.
  EXPECT_EQ(Member("NEWLIB", "CUST.V2"), "PGM\nENDPGM\n");
  const std::string json = FileDescription("NEWLIB");
  EXPECT_NE(json.find(R"("rcdlen":112)"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("ORD001":{"srctype":"RPGLE","text":"Test it's done")"), std::string::npos)
      << json;
  // CUST.V2 has no .TEXT, so its CHGPFM carried a single blank, and the host keeps an empty
  // description.
  EXPECT_NE(json.find(R"("CUST.V2":{"srctype":"CLLE","text":"")"), std::string::npos) << json;
}

TEST_F(PutFilesOnHost, WarnsOfLongLinesBeforeSendingAndTheHostCutsThemTo100) {
  const std::string long_line(120, 'L');
  // LONG has two lines over 100 characters (120 and 101), which the warning counts. The line of
  // exactly 100 in FITS is not long.
  local.Write("src/LONG.RPGLE", "SHORT\r\n" + long_line + "\r\n" + std::string(101, 'M') + "\r\n");
  local.Write("src/FITS.RPGLE", std::string(100, 'F') + "\r\n");
  std::vector<Progress> progress;
  Strings sent_when_warned;
  PutFiles(run, {host.Address(), "TESTER", "SECRET"}, {Src("LONG.RPGLE"), Src("FITS.RPGLE")},
           "NEWLIB", "QRPGLESRC", {}, [&](const Progress& event) {
             progress.push_back(event);
             // A copy of the transcript is taken at the moment of the warning, so it can be
             // checked for an upload that had already started.
             if (event.step == ProgressStep::kLongLines) sent_when_warned = Sent();
           });
  // The long-line warning comes after the file's Sending event and before its upload, carrying the
  // 2 for its two long lines. FITS gets no warning.
  EXPECT_EQ(progress, (std::vector<Progress>{{ProgressStep::kConnecting, host.Address()},
                                             {ProgressStep::kSending, "LONG.RPGLE", 1, 2},
                                             {ProgressStep::kLongLines, "LONG.RPGLE", 0, 2},
                                             {ProgressStep::kSending, "FITS.RPGLE", 2, 2}}));
  // The warning comes before the upload of the file, which still goes.
  EXPECT_TRUE(std::none_of(sent_when_warned.begin(), sent_when_warned.end(),
                           [](const std::string& line) { return line.starts_with("STOR "); }));
  // Each long line is stored cut to its first 100 characters, and the rest of the file arrives
  // unchanged.
  EXPECT_EQ(Member("NEWLIB", "LONG"),
            "SHORT\n" + long_line.substr(0, 100) + "\n" + std::string(100, 'M') + "\n");
  EXPECT_EQ(Member("NEWLIB", "FITS"), std::string(100, 'F') + "\n");
}

// A file that another program cuts or rewrites between its first read and
// the end of its upload is a failure naming it: what the host received may
// be neither the old file nor the new one. The change here is made when the
// warning of its long line comes, after the first read, before the upload.
TEST_F(PutFilesOnHost, FileChangedWhileItIsSentFailsNamingIt) {
  // The 120-character line makes the long-line warning fire, and the callback then changes the
  // file at that moment. The first line takes 122 bytes with its CRLF.
  const std::string lines = std::string(120, 'L') + "\r\n" + std::string(5000, 'X') + "\r\n";
  // The file is changed in two ways: cut short, or rewritten at its old size with one byte
  // changed. The second way means the size alone cannot reveal the change, and the later
  // modification time is set in both.
  for (const bool cut : {true, false}) {
    SCOPED_TRACE(cut ? "cut" : "rewritten at the same size");
    local.Write("src/A.RPGLE", lines);
    try {
      // The path is given twice and the list keeps it once, so the failure comes at the only item,
      // with none done.
      PutFiles(run, {host.Address(), "TESTER", "SECRET"}, {Src("A.RPGLE"), Src("A.RPGLE")},
               "NEWLIB", "QRPGLESRC", {}, [&](const Progress& event) {
                 if (event.step != ProgressStep::kLongLines) return;
                 std::string changed = lines;
                 if (cut) {
                   // 130 bytes keep the 122-byte first line and 8 X with no line end.
                   changed.resize(130);
                 } else {
                   // Offset 200 lies inside the run of X, because the first line ends at byte 122,
                   // so the size stays the same.
                   changed[200] = 'Z';
                 }
                 local.Write("src/A.RPGLE", changed);
                 // A later time whatever the file system's clock steps.
                 std::filesystem::last_write_time(
                     Src("A.RPGLE"),
                     std::filesystem::last_write_time(Src("A.RPGLE")) + std::chrono::seconds(2));
               });
      // This line is reached only if PutFiles returns instead of throwing.
      ADD_FAILURE() << "no failure";
    } catch (const ItemFailedError& stopped) {
      EXPECT_EQ(std::string(stopped.what()),
                "A.RPGLE changed while it was sent; the member on the host may now be incomplete.");
      EXPECT_EQ(stopped.Done(), 0u);
      EXPECT_EQ(stopped.At(), "A.RPGLE");
    }
  }
}

// LIB/FILE/* from a shell names the temporary files a killed run left, and
// the member folder's state folder may be named too: neither is a source.
TEST_F(PutFilesOnHost, VelmoraWorkFilesAreNotSent) {
  local.Write("src/A.RPGLE", "A\r\n");
  // This is a leftover temporary file whose name begins with A.RPGLE. If it were sent, it would
  // become a member named A.RPGLE.
  local.Write("src/A.RPGLE.~30243-2.tmp", "PART\r\n");
  // Not a record either: warned of, and replaced by the record of this run.
  local.Write("src/.velmora/record", "x\r\n");
  std::vector<Progress> warnings;
  const PutFilesResult result =
      PutFiles(run, {host.Address(), "TESTER", "SECRET"},
               {Src("A.RPGLE.~30243-2.tmp"), Src("A.RPGLE"), Src(".velmora/record")}, "NEWLIB",
               "QRPGLESRC", {}, [&](const Progress& event) {
                 if (IsWarning(event.step)) warnings.push_back(event);
               });
  // Only the real source becomes a member.
  EXPECT_EQ(result.members, Strings{"NEWLIB/QRPGLESRC.A"});
  // Both work files are reported as not sent, in list order. The unreadable record then gets its
  // own warning.
  EXPECT_EQ(warnings,
            (std::vector<Progress>{{ProgressStep::kWorkFileNotSent, Src("A.RPGLE.~30243-2.tmp")},
                                   {ProgressStep::kWorkFileNotSent, Src(".velmora/record")},
                                   {ProgressStep::kRecordUnusable, Src(".velmora/record")}}));
  EXPECT_FALSE(std::filesystem::exists(host.Root() + "NEWLIB/QRPGLESRC/A.RPGLE.MBR"));
  EXPECT_FALSE(std::filesystem::exists(host.Root() + "NEWLIB/QRPGLESRC/record.MBR"));
  // After the run, the record starts with a header naming NEWLIB/QRPGLESRC, then a line for member
  // A with its file, separated by tabs.
  EXPECT_TRUE(local.Read("src/.velmora/record")
                  .starts_with("velmora-record 1 NEWLIB/QRPGLESRC\nA\tA.RPGLE\t"))
      << local.Read("src/.velmora/record");
}

// A folder chosen whole names each member's description with its source:
// M.TEXT beside another file of M goes as M's description only, whether
// that file is chosen or not; an M.TEXT alone is a member of type TEXT.
TEST_F(PutFilesOnHost, DescriptionFilesAreNotSentOverTheirMembers) {
  local.Write("src/ORD001.RPGLE", "ORD001 SOURCE\r\n");
  local.Write("src/ORD001.TEXT", "Order entry\r\n");
  local.Write("src/CUST.CLLE", "CUST SOURCE\r\n");
  local.Write("src/CUST.TEXT", "Customer\r\n");
  // NOTES.TEXT has no other file with its stem, so it is sent as member NOTES of type TEXT. Its
  // own first line becomes its description.
  local.Write("src/NOTES.TEXT", "Release notes\r\nline 2\r\n");
  local.Write("other/CUST.TEXT", "Alone here\r\n");
  std::vector<Progress> warnings;
  const PutFilesResult result =
      PutFiles(run, {host.Address(), "TESTER", "SECRET"},
               {Src("ORD001.RPGLE"), Src("ORD001.TEXT"), Src("CUST.TEXT"), Src("NOTES.TEXT")},
               "NEWLIB", "QRPGLESRC", {}, [&](const Progress& event) {
                 if (IsWarning(event.step)) warnings.push_back(event);
               });
  // Two members are sent, and the two description files make skipped_count 2.
  EXPECT_EQ(result.members, (Strings{"NEWLIB/QRPGLESRC.ORD001", "NEWLIB/QRPGLESRC.NOTES"}));
  EXPECT_EQ(result.skipped_count, 2);
  EXPECT_EQ(warnings, (std::vector<Progress>{{.step = ProgressStep::kDescriptionNotSent,
                                              .subject = "ORD001.TEXT",
                                              .file = "ORD001.RPGLE",
                                              .other = "ORD001"},
                                             {.step = ProgressStep::kDescriptionNotSent,
                                              .subject = "CUST.TEXT",
                                              .file = "CUST.CLLE",
                                              .other = "CUST"}}));
  EXPECT_EQ(Member("NEWLIB", "ORD001"), "ORD001 SOURCE\n");
  EXPECT_EQ(Member("NEWLIB", "NOTES"), "Release notes\nline 2\n");
  // Nothing creates CUST, because neither of its files was sent.
  EXPECT_FALSE(std::filesystem::exists(host.Root() + "NEWLIB/QRPGLESRC/CUST.MBR"));
  const std::string json = FileDescription("NEWLIB");
  EXPECT_NE(json.find(R"("ORD001":{"srctype":"RPGLE","text":"Order entry")"), std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("NOTES":{"srctype":"TEXT","text":"Release notes")"), std::string::npos)
      << json;

  // Alone in its folder, CUST.TEXT is a source.
  EXPECT_EQ(Put({local.Path() + "other/CUST.TEXT"}).members, Strings{"NEWLIB/QRPGLESRC.CUST"});
  // In a folder without another CUST file, the .TEXT goes as the source of member CUST.
  EXPECT_EQ(Member("NEWLIB", "CUST"), "Alone here\n");
}

TEST_F(PutFilesOnHost, ExistingLibraryAndFileDoNoHarm) {
  local.Write("src/A.RPGLE", "FIRST\r\n");
  // The first run creates the library and file. In the second run, the CRTLIB and CRTSRCPF that
  // fail because these already exist are passed over.
  Put({Src("A.RPGLE")});
  local.Write("src/A.RPGLE", "SECOND\r\n");
  local.Write("src/B.RPGLE", "OTHER\r\n");
  local.Write("src/B.TEXT", "Second member\r\n");
  Put({Src("A.RPGLE"), Src("B.RPGLE")});

  // The member is replaced by the second run's content.
  EXPECT_EQ(Member("NEWLIB", "A"), "SECOND\n");
  EXPECT_EQ(Member("NEWLIB", "B"), "OTHER\n");
  EXPECT_NE(FileDescription("NEWLIB").find(R"("B":{"srctype":"RPGLE","text":"Second member")"),
            std::string::npos);
}

TEST_F(PutFilesOnHost, UnreadableFileStopsTheListAndLeavesNoEmptyMember) {
  local.Write("src/A.RPGLE", "SENT\r\n");
  local.Write("src/C.RPGLE", "NOT SENT\r\n");
  // B.RPGLE is never written, so opening it fails with ENOENT.
  const std::string missing = Src("B.RPGLE");
  try {
    Put({Src("A.RPGLE"), missing, Src("C.RPGLE")});
    ADD_FAILURE() << "no failure";
  } catch (const ItemFailedError& stopped) {
    // The message quotes the full path and adds the system's text for the error.
    EXPECT_EQ(std::string(stopped.what()),
              "Cannot open file \"" + missing + "\". " + SystemErrorText(ENOENT));
    // Done counts the members sent before the failure: 1 of 3. At names the failing file by its
    // base name.
    EXPECT_EQ(stopped.Done(), 1u);
    EXPECT_EQ(stopped.Total(), 3u);
    EXPECT_EQ(stopped.At(), "B.RPGLE");
  }

  EXPECT_EQ(Member("NEWLIB", "A"), "SENT\n");
  const Strings sent = Sent();
  ASSERT_FALSE(sent.empty());
  // The local file is read before its source file and member are created.
  EXPECT_EQ(BeforeReportReadAgain(sent).back(),
            "RCMD CHGPFM FILE(NEWLIB/QRPGLESRC) MBR(A) SRCTYPE(RPGLE) TEXT(' ')");
  EXPECT_FALSE(std::filesystem::exists(host.Root() + "NEWLIB/QRPGLESRC/B.MBR"));
  EXPECT_FALSE(std::filesystem::exists(host.Root() + "NEWLIB/QRPGLESRC/C.MBR"));
}

// Every name, type and description of the list goes into CL commands: one
// the host cannot take is refused before connecting, even after good files,
// with the same message whatever the number of connections.
TEST_F(PutFilesOnHost, ANameTypeOrDescriptionCommandsCannotCarryIsRefusedBeforeConnecting) {
  struct Case {
    // The bad file sits between a good file and C, so the check covers the whole list before
    // anything is sent.
    std::string file;  // between GOOD.RPGLE and C.RPGLE
    std::string message;
  };
  local.Write("src/GOOD.RPGLE", "GOOD\r\n");
  local.Write("src/C.RPGLE", "NOT SENT\r\n");
  local.Write("src/1BAD.RPGLE", "NOT SENT\r\n");
  local.Write("src/BAD.RPGLE", "NOT SENT\r\n");
  // The length is given explicitly so that the NUL stays in the description file.
  local.Write("src/BAD.TEXT", std::string("Half\0Half\r\n", 11));
  // A name is refused before its file is read, so the others need not exist.
  const std::vector<Case> cases = {
      {"1BAD.RPGLE", "Member \"1BAD" + std::string(kNameRule)},
      {"A) AUT(*ALL.RPGLE", "Member \"A) AUT(*ALL" + std::string(kNameRule)},
      {"M1.RPGLE) SHARE(*YES", "Source type \"RPGLE) SHARE(*YES" + std::string(kNameRule)},
      {"BAD.RPGLE",
       "Description of BAD.RPGLE refused: it holds a NUL, CR or LF character, which a host "
       "command cannot carry."},
  };
  for (const Case& c : cases) {
    // The same refusal and message must hold with one connection and with three.
    for (int connections : {1, 3}) {
      SCOPED_TRACE(c.file + " over " + std::to_string(connections));
      ConnectionProfile login{host.Address(), "TESTER", "SECRET"};
      login.connections = connections;
      std::vector<Progress> progress;
      EXPECT_THROW_MSG(
          PutFiles(run, login, {Src("GOOD.RPGLE"), Src(c.file), Src("C.RPGLE")}, "NEWLIB",
                   "QRPGLESRC", {}, [&](const Progress& event) { progress.push_back(event); }),
          Error, c.message);
      // No progress event at all, not even Connecting, reaches the callback.
      EXPECT_TRUE(progress.empty());
      EXPECT_FALSE(connection.Connected());
    }
  }
  // No case reached the host: its transcript stays empty, and no library folder appears.
  EXPECT_EQ(host.TranscriptLines(), Strings{});
  EXPECT_FALSE(std::filesystem::exists(host.Root() + "NEWLIB"));
}

TEST(PutFilesRefusedUpload, StopsTheListAndKeepsTheConnection) {
  TempDir local;
  local.Write("A.RPGLE", "SENT\r\n");
  local.Write("B.RPGLE", "REFUSED\r\n");
  local.Write("C.RPGLE", "NOT SENT\r\n");
  ScriptedPeer peer([](PeerSession& session) {
    session.Login();
    AcceptCommand(session, "RCMD CRTLIB LIB(NEWLIB)");
    AcceptCommand(session, "RCMD CRTSRCPF FILE(NEWLIB/QRPGLESRC) MBR(A) RCDLEN(112)");
    session.ExpectType("TYPE A");
    TakeUpload(session, "STOR NEWLIB/QRPGLESRC.A");
    AcceptCommand(session, "RCMD CHGPFM FILE(NEWLIB/QRPGLESRC) MBR(A) SRCTYPE(RPGLE) TEXT(' ')");
    AcceptCommand(session, "RCMD CRTSRCPF FILE(NEWLIB/QRPGLESRC) MBR(B) RCDLEN(112)");
    // The second upload has no TYPE A; it starts directly with PORT.
    session.ExpectPort();
    session.Expect("STOR NEWLIB/QRPGLESRC.B");
    // STOR is refused before any data flows. The exchange after the last member still follows, as
    // the next line shows.
    session.Reply("550 Member B in file QRPGLESRC in library NEWLIB is in use.");
    AcceptReportReadAgain(session, "NEWLIB/QRPGLESRC");
    // The peer also expects this CHKOBJ, which the test sends itself after the failure to prove
    // that the control connection still works.
    AcceptCommand(session, "RCMD CHKOBJ OBJ(NEWLIB) OBJTYPE(*LIB)");
    session.WaitForClose();
  });
  velmora::Run run;
  TAS400Connection& connection = run.Connection();
  EXPECT_THROW_MSG(
      PutFiles(run, {peer.Address(), "devuser", "secret"},
               {local.Path() + "A.RPGLE", local.Path() + "B.RPGLE", local.Path() + "C.RPGLE"},
               "NEWLIB", "QRPGLESRC"),
      ItemFailedError, "Member B in file QRPGLESRC in library NEWLIB is in use.\r\n");
  // The control connection stays usable after a refused upload.
  EXPECT_TRUE(connection.Connected());
  connection.RemoteCommand("CHKOBJ OBJ(NEWLIB) OBJTYPE(*LIB)");
  connection.Disconnect();
  EXPECT_PEER_OK(peer);
  // Only A's data reached the peer. B was refused before its transfer, and C was never sent.
  EXPECT_EQ(peer.ReceivedData(), "SENT\r\n");
}

TEST_F(PutFilesOnHost, SameFileTwiceIsSentOnce) {
  local.Write("src/A.RPGLE", "ONCE\r\n");
  local.Write("src/B.RPGLE", "B\r\n");
  std::vector<Progress> warnings;
  PutFilesResult result = PutFiles(run, {host.Address(), "TESTER", "SECRET"},
                                   {Src("A.RPGLE"), Src("B.RPGLE"), Src("A.RPGLE")}, "NEWLIB",
                                   "QRPGLESRC", {}, [&](const Progress& event) {
                                     if (IsWarning(event.step)) warnings.push_back(event);
                                   });
  EXPECT_EQ(result.members, (Strings{"NEWLIB/QRPGLESRC.A", "NEWLIB/QRPGLESRC.B"}));
  // A repeated path is dropped quietly. It does not count as skipped and gives no warning.
  EXPECT_EQ(result.skipped_count, 0);
  EXPECT_EQ(warnings, std::vector<Progress>{});
  const Strings sent = Sent();
  // The member of the repeated file is uploaded once.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "STOR NEWLIB/QRPGLESRC.A"), 1);
}

// Two files of one member would race to be it on the host, and the record
// would then keep one of them for what the host holds: the list is refused
// before connecting, whatever the number of connections.
TEST_F(PutFilesOnHost, TwoFilesOfOneMemberAreRefusedBeforeConnecting) {
  local.Write("src/A.RPGLE", "A\r\n");
  local.Write("src/A.CLLE", "A\r\n");
  // On a file system that tells case apart, a.rpgle is a separate file, yet its member is the same
  // A.
  local.Write("src/a.rpgle", "a\r\n");
  local.Write("src/B.RPGLE", "B\r\n");
  local.Write("other/A.RPGLE", "A\r\n");
  struct Case {
    Strings files;
    std::string first, second, member;
  };
  // The cases are two types for one member, the same name in two cases, and the same name in two
  // folders. The message names both paths in list order and the member in upper case.
  const std::vector<Case> cases = {
      {{Src("A.RPGLE"), Src("B.RPGLE"), Src("A.CLLE")}, Src("A.RPGLE"), Src("A.CLLE"), "A"},
      {{Src("a.rpgle"), Src("A.RPGLE")}, Src("a.rpgle"), Src("A.RPGLE"), "A"},
      {{Src("A.RPGLE"), local.Path() + "other/A.RPGLE"},
       Src("A.RPGLE"),
       local.Path() + "other/A.RPGLE",
       "A"},
  };
  for (const Case& c : cases) {
    for (int connections : {1, 3}) {
      SCOPED_TRACE(c.second + " over " + std::to_string(connections));
      ConnectionProfile login{host.Address(), "TESTER", "SECRET"};
      login.connections = connections;
      EXPECT_THROW_MSG(PutFiles(run, login, c.files, "NEWLIB", "QRPGLESRC"), Error,
                       c.first + " and " + c.second + " are both member " + c.member +
                           " of NEWLIB/QRPGLESRC: choose one of them. Nothing was sent.");
      // The refusal comes before connecting, whatever the number of connections.
      EXPECT_FALSE(connection.Connected());
    }
  }
  // The host's transcript stays empty in all six runs.
  EXPECT_EQ(host.TranscriptLines(), Strings{});
}

// A cancel once the first file is on its way: it goes whole, its CHGPFM
// included, and the list ends there.
TEST_F(PutFilesOnHost, CancelWhileAFileIsSentEndsTheListOnceItIsWhole) {
  local.Write("src/A.RPGLE", "A\r\n");
  local.Write("src/B.RPGLE", "B\r\n");
  EXPECT_THROW_MSG(PutFiles(run, {host.Address(), "TESTER", "SECRET"},
                            {Src("A.RPGLE"), Src("B.RPGLE")}, "NEWLIB", "QRPGLESRC", {},
                            [&](const Progress& event) {
                              // The cancel is asked for at the first Sending event, that of A.
                              if (event.step == ProgressStep::kSending) run.Cancel();
                            }),
                   CancelledError, "Operation cancelled.");
  // A is complete on the host even though the cancel came while it was being sent.
  EXPECT_EQ(Member("NEWLIB", "A"), "A\n");
  // A's CHGPFM was still sent, and it is the last command before the closing exchange.
  EXPECT_EQ(BeforeReportReadAgain(Sent()).back(),
            "RCMD CHGPFM FILE(NEWLIB/QRPGLESRC) MBR(A) SRCTYPE(RPGLE) TEXT(' ')");
  // B was never created, so the list ended after A.
  EXPECT_FALSE(std::filesystem::exists(host.Root() + "NEWLIB/QRPGLESRC/B.MBR"));
}

TEST(PutFilesRoundTrip, GetPutGetGivesTheSameTree) {
  // The demo host provides DEMOLIB with the four members named below.
  HostSim host(HostSimOptions{.demo = true});
  const ConnectionProfile login{host.Address(), "TESTER", "SECRET"};
  const Strings members = {"ORD001", "CUSTINQ", "CUSTBAL", "DATEUTIL"};
  velmora::Run run;
  TempDir first;
  GetFilesResult fetched = GetFiles(run, login, first.Path(), "DEMOLIB", "QRPGLESRC", members);

  Strings sources;
  // Only sources are passed. Each .TEXT sits beside its source and is read from there as its
  // description.
  for (const std::string& path : fetched.files) {
    if (!path.ends_with(".TEXT")) sources.push_back(path);
  }
  ASSERT_EQ(sources.size(), members.size());
  PutFiles(run, login, sources, "COPYLIB", "QRPGLESRC");

  TempDir second;
  GetFiles(run, login, second.Path(), "COPYLIB", "QRPGLESRC", members);
  // TreeUnder maps each file under the folder to its bytes, so the comparison covers names, types
  // and descriptions.
  const auto before = testing::TreeUnder(first.Path() + "DEMOLIB/QRPGLESRC");
  EXPECT_EQ(testing::TreeUnder(second.Path() + "COPYLIB/QRPGLESRC"), before);
  // Types as extensions and descriptions in .TEXT files made the trip.
  EXPECT_EQ(before.at("ORD001.TEXT"), "Order entry\r\n");
  // The apostrophe survives the trip, doubled inside TEXT('...') on the way up.
  EXPECT_EQ(before.at("CUSTBAL.TEXT"), "Customer's balance report\r\n");
  EXPECT_EQ(before.count("CUSTBAL.SQLRPGLE"), 1u);
}

TEST(PutFilesCommand, SendsFilesWithALinePerFile) {
  HostSim host;
  TempDir local;
  local.Write("src/A.RPGLE", "A\r\n");
  local.Write("src/B.CLLE", "B\r\n");
  ProgramResult result = RunProgram(
      VELMORA_CLI_PATH,
      {"--host", host.Address(), "--user", "TESTER", "--work-dir", local.Path(), "putfiles",
       "NEWLIB", "QSRC", local.Path() + "src/A.RPGLE", local.Path() + "src/B.CLLE"},
      {{"VELMORA_PASSWORD", "SECRET"}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // Progress lines go to standard error, ending with a summary of the library, the file and the
  // member count.
  EXPECT_EQ(result.err, "Connecting to " + host.Address() +
                            "...\nSending A.RPGLE (1/2)...\nSending B.CLLE (2/2)...\n"
                            "PutFiles -> NEWLIB/QSRC (2 members)\n");
  // The member of the second file shows that the whole list was sent.
  EXPECT_EQ(testing::ReadFileBytes(host.Root() + "NEWLIB/QSRC/B.MBR"), "B\n");
}

TEST(PutFilesCommand, WarnsOfLongLinesAndTheTraceShowsTheHostCuttingThem) {
  HostSim host;
  TempDir local;
  local.Write("src/A.RPGLE", std::string(120, 'A') + "\r\n");
  ProgramResult result =
      RunProgram(VELMORA_CLI_PATH,
                 {"--host", host.Address(), "--user", "TESTER", "--work-dir", local.Path(),
                  "--trace", "putfiles", "NEWLIB", "QSRC", local.Path() + "src/A.RPGLE"},
                 {{"VELMORA_PASSWORD", "SECRET"}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const std::string warning =
      "Warning: A.RPGLE has 1 line longer than 100 characters; the host cuts them\n";
  const std::size_t warned = result.err.find(warning);
  ASSERT_NE(warned, std::string::npos) << result.err;
  const std::size_t cut = result.err.find(
      "< 226-Data truncated: 1 records received for NEWLIB/QSRC.A were longer than its records.\n");
  ASSERT_NE(cut, std::string::npos) << result.err;
  // The warning comes before the upload's STOR appears in the trace, whose sent lines carry ">".
  EXPECT_LT(warned, result.err.find("> STOR NEWLIB/QSRC.A"));
  EXPECT_EQ(testing::ReadFileBytes(host.Root() + "NEWLIB/QSRC/A.MBR"),
            std::string(100, 'A') + "\n");
}

// A shell's LIB/FILE/* names every member's .TEXT beside its source.
TEST(PutFilesCommand, AFolderSentWholeSendsDescriptionsWithTheirMembers) {
  HostSim host;
  TempDir local;
  local.Write("DEVLIB/QRPGLESRC/ORD001.RPGLE", "A\r\n");
  local.Write("DEVLIB/QRPGLESRC/ORD001.TEXT", "Order entry\r\n");
  const std::string folder = local.Path() + "DEVLIB/QRPGLESRC/";
  ProgramResult result = RunProgram(
      VELMORA_CLI_PATH,
      {"--host", host.Address(), "--user", "TESTER", "--work-dir", local.Path(), "putfiles",
       "DEVLIB", "QRPGLESRC", folder + "ORD001.RPGLE", folder + "ORD001.TEXT"},
      {{"VELMORA_PASSWORD", "SECRET"}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // The description warning comes before Connecting, and the summary adds the count of skipped
  // files.
  EXPECT_EQ(result.err,
            "Warning: ORD001.TEXT not sent: beside ORD001.RPGLE it is the description of member "
            "ORD001, not a source\nConnecting to " +
                host.Address() +
                "...\nSending ORD001.RPGLE (1/1)...\n"
                "PutFiles -> DEVLIB/QRPGLESRC (1 members, 1 skipped)\n");
  EXPECT_EQ(testing::ReadFileBytes(host.Root() + "DEVLIB/QRPGLESRC/ORD001.MBR"), "A\n");
}

TEST(PutFilesCommand, FailureEndsWithItsMessage) {
  HostSim host;
  TempDir local;
  const std::string missing = local.Path() + "A.RPGLE";
  ProgramResult result = RunProgram(VELMORA_CLI_PATH,
                                    {"--host", host.Address(), "--user", "TESTER", "--work-dir",
                                     local.Path(), "putfiles", "NEWLIB", "QSRC", missing},
                                    {{"VELMORA_PASSWORD", "SECRET"}});
  // The failed open ends the program with exit code 1.
  EXPECT_EQ(result.exit_code, 1);
  // Connecting and Sending are printed before the open fails. Then come the stop summary and the
  // error message, which ends with a full stop.
  EXPECT_EQ(result.err, "Connecting to " + host.Address() + "...\nSending A.RPGLE (1/1)...\n" +
                            "0 of 1 files sent, stopped at A.RPGLE\nCannot open file \"" + missing +
                            "\". " + SystemErrorText(ENOENT) + ".\n");
}

#endif

}  // namespace
}  // namespace velmora
