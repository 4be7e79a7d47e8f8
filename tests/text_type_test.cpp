// The CCSID of the local files on the wire: every operation's text transfers
// run under TYPE C ccsid where they would run under TYPE A, at the first
// transfer of a run and at the end of every later login, and the bytes go
// both ways as they are. Against the scripted peer, for the exact dialogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/as400_connection.h"
#include "operations/data_transfer.h"
#include "operations/get_files.h"
#include "operations/progress.h"
#include "operations/put_files.h"
#include "tests/support/expect_throw_msg.h"
#include "tests/support/host_scripts.h"
#include "tests/support/layout_peer.h"
#include "tests/support/report_read_again.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/temp_dir.h"
#include "text/error.h"
#include "text/text_rules.h"

namespace velmora {
namespace {

using testing::AcceptAnyCommand;
using testing::AcceptReportReadAgain;
using testing::CharacterLayout;
using testing::LoginThenType;
using testing::PeerSession;
using testing::ReportCommands;
using testing::ReportLine;
using testing::ScriptedPeer;
using testing::SendMember;
using testing::ServeLayout;
using testing::TakeUpload;
using testing::TempDir;
using Strings = std::vector<std::string>;

struct CcsidCase {
  std::string text;
  std::uint16_t ccsid;
};

class CcsidText : public ::testing::TestWithParam<CcsidCase> {};

TEST_P(CcsidText, IsEmptyOrAWholeNumber) {
  EXPECT_EQ(ParseCcsid(GetParam().text), GetParam().ccsid);
}

INSTANTIATE_TEST_SUITE_P(Accepted, CcsidText,
                         ::testing::Values(CcsidCase{"", 0}, CcsidCase{"  ", 0},
                                           CcsidCase{"1208", 1208}, CcsidCase{" 1252\t", 1252},
                                           CcsidCase{"1", 1}, CcsidCase{"65533", 65533}));

TEST(CcsidText, RefusesAnythingElseNamingIt) {
  for (const std::string bad : {"0", "65534", "65535", "70000", "-1208", "+1208", "12a",
                                "1208 UTF-8", "12.0", "0x4B8", "99999999999999999999"}) {
    EXPECT_THROW_MSG(ParseCcsid(bad), Error,
                     "The CCSID \"" + bad + "\" must be a whole number from 1 to 65533.");
  }
}

ConnectionProfile LoginAt(const ScriptedPeer& peer, const std::string& ccsid) {
  return {
      .host = peer.Address(), .user = "DEVUSER", .password = "SECRET", .ccsid = ParseCcsid(ccsid)};
}

// GetData and SetData read the file's fields first: their transfer is the
// first of the session, with its TYPE line (empty: none, as after a login
// that ends with it).
void ServeCustomersLayout(PeerSession& session, const std::string& type) {
  ServeLayout(session, "MYLIB", "CUSTOMERS", CharacterLayout("CUSTOMERS", 80), type);
}

// Characters that no single 8-bit CCSID holds together, in UTF-8, and the
// host's substitution character: the client passes them on as bytes.
const std::string kUtf8Line = "// caff\xC3\xA8 \xE2\x82\xAC 5 \xE2\x80\x94 \x1A";

// One operation as the first of a run: what it runs, and the host's side of
// it after the login, given the TYPE line of its first text transfer.
struct Operation {
  std::string name;
  std::function<void(velmora::Run&, const ConnectionProfile&, TempDir&)> run;
  std::function<void(PeerSession&, const std::string& type)> script;
};

std::vector<Operation> Operations() {
  return {
      {"GetData",
       [](velmora::Run& run, const ConnectionProfile& login, TempDir& work) {
         GetData(run, login, work.Path(), "MYLIB", "CUSTOMERS");
         EXPECT_EQ(work.Read("MYLIB/CUSTOMERS.DATA"), kUtf8Line + "\r\n");
       },
       [](PeerSession& session, const std::string& type) {
         ServeCustomersLayout(session, type);
         SendMember(session, "RETR MYLIB/CUSTOMERS.CUSTOMERS", kUtf8Line + "\r\n");
       }},
      {"SetData",
       [](velmora::Run& run, const ConnectionProfile& login, TempDir& work) {
         work.Write("MYLIB/CUSTOMERS.DATA", kUtf8Line + "\r\n");
         SetData(run, login, work.Path(), "MYLIB", "CUSTOMERS");
       },
       [](PeerSession& session, const std::string& type) {
         ServeCustomersLayout(session, type);
         TakeUpload(session, "STOR MYLIB/CUSTOMERS.CUSTOMERS");
       }},
      {"GetFiles",
       [](velmora::Run& run, const ConnectionProfile& login, TempDir& work) {
         GetFiles(run, login, work.Path(), "DEVLIB", "QRPGLESRC", {"ORD001"});
         EXPECT_EQ(work.Read("DEVLIB/QRPGLESRC/ORD001.RPGLE"), kUtf8Line + "\r\n");
       },
       [](PeerSession& session, const std::string& type) {
         ReportCommands(session, "DEVLIB/QRPGLESRC");
         // The member report is the first text transfer.
         session.ExpectType(type);
         SendMember(session, "RETR QTEMP/FILE1.FILE1",
                    ReportLine("  Membro . . . . . : MBR", "ORD001") +
                        ReportLine("  Tipo origine . . :", "RPGLE"));
         SendMember(session, "RETR DEVLIB/QRPGLESRC.ORD001", kUtf8Line + "\r\n");
       }},
      {"PutFiles",
       [](velmora::Run& run, const ConnectionProfile& login, TempDir& work) {
         work.Write("ORD001", kUtf8Line + "\r\n");
         PutFiles(run, login, {work.Path() + "ORD001"}, "DEVLIB", "QRPGLESRC");
       },
       [](PeerSession& session, const std::string& type) {
         AcceptAnyCommand(session);
         AcceptAnyCommand(session);
         session.ExpectType(type);
         TakeUpload(session, "STOR DEVLIB/QRPGLESRC.ORD001");
         AcceptReportReadAgain(session, "DEVLIB/QRPGLESRC");
       }},
  };
}

struct WireCase {
  std::string ccsid;      // as the user gives it
  std::string type_line;  // what the text transfers run under
};

class TextTypeOnTheWire : public ::testing::TestWithParam<WireCase> {};

// Each operation as the first of a run, then GetData on the same connection:
// the first login sends TYPE I (the run starts binary), the first text
// transfer the text type; the second login ends with the text type, and its
// transfer sends no TYPE.
TEST_P(TextTypeOnTheWire, FirstTransferAndLaterLogin) {
  const WireCase& wire = GetParam();
  for (const Operation& operation : Operations()) {
    SCOPED_TRACE(operation.name);
    TempDir work;
    velmora::Run run;
    TAS400Connection& connection = run.Connection();
    ScriptedPeer first([&](PeerSession& session) {
      session.Login();
      operation.script(session, wire.type_line);
      session.WaitForClose();
    });
    operation.run(run, LoginAt(first, wire.ccsid), work);
    connection.Disconnect();
    EXPECT_PEER_OK(first);
    Strings types;
    for (const std::string& command : first.Commands()) {
      if (command.starts_with("TYPE ")) types.push_back(command);
    }
    EXPECT_EQ(types, (Strings{"TYPE I", wire.type_line}));

    ScriptedPeer later([&](PeerSession& session) {
      session.Login();
      ServeCustomersLayout(session, "");
      SendMember(session, "RETR MYLIB/CUSTOMERS.CUSTOMERS", kUtf8Line + "\r\n");
      session.WaitForClose();
    });
    GetData(run, LoginAt(later, wire.ccsid), work.Path(), "MYLIB", "CUSTOMERS");
    connection.Disconnect();
    EXPECT_PEER_OK(later);
    const Strings commands = later.Commands();
    ASSERT_EQ(commands.size(), 10u);
    EXPECT_EQ(commands[2], wire.type_line);
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](const std::string& c) { return c.starts_with("TYPE "); }),
              1);
  }
}

INSTANTIATE_TEST_SUITE_P(Ccsids, TextTypeOnTheWire,
                         ::testing::Values(WireCase{"", "TYPE A"}, WireCase{"1208", "TYPE C 1208"},
                                           WireCase{" 1252 ", "TYPE C 1252"}));

// What the client sends of a local file is its bytes with CR LF line ends,
// whatever the CCSID.
TEST(TextTypeOnTheWire, UploadSendsTheFileAsItIs) {
  TempDir work;
  work.Write("MYLIB/CUSTOMERS.DATA", kUtf8Line + "\n\xE0\r\n");
  ScriptedPeer peer([](PeerSession& session) {
    session.Login();
    ServeCustomersLayout(session, "TYPE C 1208");
    TakeUpload(session, "STOR MYLIB/CUSTOMERS.CUSTOMERS");
    session.WaitForClose();
  });
  velmora::Run run;
  TAS400Connection& connection = run.Connection();
  SetData(run, LoginAt(peer, "1208"), work.Path(), "MYLIB", "CUSTOMERS");
  connection.Disconnect();
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(peer.ReceivedData(), kUtf8Line + "\r\n\xE0\r\n");
}

// A host that knows no such CCSID refuses the TYPE, and its words end the
// operation before anything is transferred.
TEST(TextTypeOnTheWire, RefusedTypeEndsTheOperationWithTheHostsWords) {
  ScriptedPeer peer([](PeerSession& session) {
    session.Login();
    const std::string layout =
        "DSPFFD FILE(MYLIB/CUSTOMERS) OUTPUT(*OUTFILE) OUTFILE(QTEMP/VLMFFD) OUTMBR(*FIRST "
        "*REPLACE)";
    session.Expect("RCMD " + layout);
    session.Reply("250 Command " + layout + " successful.");
    session.Expect("TYPE C 4242");
    session.Reply("501 CCSID 4242 not valid.");
    session.WaitForClose();
  });
  TempDir work;
  velmora::Run run;
  TAS400Connection& connection = run.Connection();
  EXPECT_THROW_MSG(GetData(run, LoginAt(peer, "4242"), work.Path(), "MYLIB", "CUSTOMERS"), Error,
                   "CCSID 4242 not valid.\r\n");
  connection.Disconnect();
  EXPECT_PEER_OK(peer);
  EXPECT_FALSE(work.Exists("MYLIB"));
}

// Lines that hold the substitution character are counted per member: the
// host put it for characters the transfer's CCSID cannot hold.
TEST(CharacterWarnings, DownloadsCountTheLinesHoldingTheSubstitute) {
  const std::string euro = "prezzo 5 \x1A, citt\xE0 \x1A\r\n";
  ScriptedPeer data([&](PeerSession& session) {
    session.Login();
    ServeCustomersLayout(session, "TYPE A");
    SendMember(session, "RETR MYLIB/CUSTOMERS.CUSTOMERS", euro + "ok\r\n" + euro);
    session.WaitForClose();
  });
  ScriptedPeer source([&](PeerSession& session) {
    session.Login();
    ReportCommands(session, "DEVLIB/QRPGLESRC");
    SendMember(session, "RETR QTEMP/FILE1.FILE1", "");
    SendMember(session, "RETR DEVLIB/QRPGLESRC.A", euro);
    SendMember(session, "RETR DEVLIB/QRPGLESRC.B", "no substitute\r\n");
    session.WaitForClose();
  });
  TempDir work;
  velmora::Run run;
  TAS400Connection& connection = run.Connection();
  std::vector<Progress> warnings;
  const auto keep = [&](const Progress& event) {
    if (event.step == ProgressStep::kSubstituted) warnings.push_back(event);
  };
  GetData(run, LoginAt(data, ""), work.Path(), "MYLIB", "CUSTOMERS", keep);
  EXPECT_EQ(work.Read("MYLIB/CUSTOMERS.DATA"), euro + "ok\r\n" + euro);
  GetFiles(run, LoginAt(source, ""), work.Path(), "DEVLIB", "QRPGLESRC", {"A", "B"}, {}, keep);
  connection.Disconnect();
  EXPECT_PEER_OK(data);
  EXPECT_PEER_OK(source);
  EXPECT_EQ(warnings,
            (std::vector<Progress>{{ProgressStep::kSubstituted, "MYLIB/CUSTOMERS.CUSTOMERS", 0, 2},
                                   {ProgressStep::kSubstituted, "A", 0, 1}}));
}

// Under 1208 a local file that is not UTF-8 is named with its first such
// line before anything of it is sent, and is sent all the same; under any
// other CCSID its bytes are whatever that CCSID makes of them.
TEST(CharacterWarnings, UploadsUnder1208NameTheFirstLineThatIsNotUtf8) {
  for (const std::string ccsid : {"1208", "1252", ""}) {
    SCOPED_TRACE(ccsid);
    const std::string type = ccsid.empty() ? "TYPE A" : "TYPE C " + ccsid;
    TempDir work;
    work.Write("MYLIB/CUSTOMERS.DATA", "citt\xC3\xA0\r\ncitt\xE0\r\n\xFF\r\n");
    work.Write("ORD001", "ok\r\n\xE2\x82\xAC\r\n\xE2\x82\r\n");
    ScriptedPeer data([&](PeerSession& session) {
      session.Login();
      ServeCustomersLayout(session, type);
      TakeUpload(session, "STOR MYLIB/CUSTOMERS.CUSTOMERS");
      session.WaitForClose();
    });
    ScriptedPeer source([&](PeerSession& session) {
      session.Login();
      AcceptAnyCommand(session);
      AcceptAnyCommand(session);
      TakeUpload(session, "STOR DEVLIB/QRPGLESRC.ORD001");
      AcceptReportReadAgain(session, "DEVLIB/QRPGLESRC");
      session.WaitForClose();
    });
    velmora::Run run;
    TAS400Connection& connection = run.Connection();
    std::vector<Progress> warnings;
    // What the peer of the operation under way had received when a warning came.
    const ScriptedPeer* under_way = &data;
    Strings sent_before;
    const auto keep = [&](const Progress& event) {
      if (!IsWarning(event.step)) return;
      warnings.push_back(event);
      for (const std::string& command : under_way->Commands()) {
        if (command.starts_with("STOR ")) sent_before.push_back(command);
      }
    };
    SetData(run, LoginAt(data, ccsid), work.Path(), "MYLIB", "CUSTOMERS", keep);
    under_way = &source;
    PutFiles(run, LoginAt(source, ccsid), {work.Path() + "ORD001"}, "DEVLIB", "QRPGLESRC", {},
             keep);
    connection.Disconnect();
    EXPECT_PEER_OK(data);
    EXPECT_PEER_OK(source);
    EXPECT_EQ(sent_before, Strings());
    if (ccsid == "1208") {
      EXPECT_EQ(warnings,
                (std::vector<Progress>{
                    {ProgressStep::kNotUtf8, DataFilePath(work.Path(), "MYLIB", "CUSTOMERS"), 0, 2},
                    {ProgressStep::kNotUtf8, "ORD001", 0, 3}}));
    } else {
      EXPECT_EQ(warnings, std::vector<Progress>());
    }
    EXPECT_EQ(data.ReceivedData(), "citt\xC3\xA0\r\ncitt\xE0\r\n\xFF\r\n");
    EXPECT_EQ(source.ReceivedData(), "ok\r\n\xE2\x82\xAC\r\n\xE2\x82\r\n");
  }
}

}  // namespace
}  // namespace velmora
