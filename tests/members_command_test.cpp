// velmora-cli members end to end: the list of an Italian and of an English
// substitute host, a file without members, and a scripted host whose member
// report cannot be had; and the list that the sample reports give.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "operations/member_list.h"
#include "tests/source_file_seed.h"
#include "tests/support/host_scripts.h"
#include "tests/support/host_sim.h"
#include "tests/support/process.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/temp_dir.h"
#include "text/byte_blocks.h"
#include "text/program_version.h"

namespace velmora {
namespace {

using testing::HostSim;
using testing::HostSimOptions;
using testing::JsonString;
using testing::ProgramResult;
using testing::RunProgram;
using testing::TempDir;
using Strings = std::vector<std::string>;

struct StoredMember {
  std::string name;
  std::string type;
  std::string text;
  std::string changed;  // ISO date and time of the last change
  std::string records;  // LF after each
};

// JsonString, with a tab written as JSON requires it.
std::string Json(const std::string& text) {
  std::string json;
  for (char c : JsonString(text)) json += c == '\t' ? std::string("\\t") : std::string(1, c);
  return json;
}

// DEVLIB/QRPGLESRC with members whose last change the store records.
void SeedMembers(const std::string& root, const std::vector<StoredMember>& members) {
  std::string json = R"({"type": "*SRC", "rcdlen": 112, "text": "Sorgenti", "members": {)";
  for (std::size_t i = 0; i < members.size(); ++i) {
    const StoredMember& member = members[i];
    json += (i == 0 ? "" : ", ") + Json(member.name) + ": {\"srctype\": " + Json(member.type) +
            ", \"text\": " + Json(member.text) +
            ", \"created\": \"2020-01-01T08:00:00\", \"changed\": \"" + member.changed + "\"}";
    testing::WriteFileBytes(root + "DEVLIB/QRPGLESRC/" + member.name + ".MBR", member.records);
  }
  testing::WriteFileBytes(root + "DEVLIB/QRPGLESRC/file.json", json + "}}");
}

ProgramResult Members(const std::string& address, const std::string& lib = "DEVLIB") {
  TempDir work;
  return RunProgram(VELMORA_CLI_PATH,
                    {"--host", address, "--user", "DEVUSER", "--work-dir", work.Path(), "members",
                     lib, "QRPGLESRC"},
                    {{"VELMORA_PASSWORD", "Secret1"}});
}

class MembersCommand : public ::testing::TestWithParam<std::string> {};

// The host prints its report in its language, dates in its order; the list is
// the same: report order (the host's is by name), a member without type, one
// without description, one with a tab in its description shown as an escape
// so that the columns hold, Latin-1 letters passed through.
TEST_P(MembersCommand, ListsEveryMemberWithTypeRecordsDateAndDescription) {
  HostSim host(HostSimOptions{.users = {"DEVUSER:Secret1"}, .language = GetParam()});
  SeedMembers(host.Root(),
              {{"ORD001", "RPGLE", "Order entry", "2026-03-14T09:12:00", "A\nB\n"},
               {"NOTES", "", "Appunti: citt\xE0", "1999-12-31T23:59:00", "x\n\n\n"},
               {"CUSTBAL", "SQLRPGLE", "Saldo\tclienti", "2024-02-29T10:00:00", "1\n2\n3\n4\n"},
               {"DATEUTIL", "RPGLE", "", "2039-01-01T00:00:00", ""}});
  const ProgramResult result = Members(host.Address());
  ASSERT_EQ(result.exit_code, 0) << result.err << host.Log();
  EXPECT_EQ(result.out,
            "CUSTBAL\tSQLRPGLE\t4\t2024-02-29\tSaldo\\x09clienti\n"
            "DATEUTIL\tRPGLE\t0\t2039-01-01\t\n"
            "NOTES\t\t3\t1999-12-31\tAppunti: citt\xE0\n"
            "ORD001\tRPGLE\t2\t2026-03-14\tOrder entry\n");
  EXPECT_NE(result.err.find("Reading the member descriptions of DEVLIB/QRPGLESRC...\n"),
            std::string::npos)
      << result.err;
  // The report is fetched as Get Files fetches it, and no member comes down.
  Strings retrieved;
  for (const std::string& line : host.TranscriptLines()) {
    if (line.starts_with("RETR ") || line.starts_with("RCMD DSPFD")) retrieved.push_back(line);
  }
  EXPECT_EQ(retrieved, (Strings{"RCMD DSPFD FILE(DEVLIB/QRPGLESRC) TYPE(*MBR) OUTPUT(*PRINT)",
                                "RETR QTEMP/FILE1.FILE1"}));
}

INSTANTIATE_TEST_SUITE_P(HostLanguages, MembersCommand, ::testing::Values("it", "en"));

// Output that cannot be written is a failure with the system's words, for
// the list, the help and the version alike.
TEST(MembersCommandFailure, StandardOutputThatCannotBeWrittenIsAFailure) {
  HostSim host(HostSimOptions{.users = {"DEVUSER:Secret1"}});
  SeedMembers(host.Root(), {{"ORD001", "RPGLE", "Order entry", "2026-03-14T09:12:00", "A\n"}});
  TempDir work;
  const std::string to_full = "exec \"$0\" \"$@\" > /dev/full";
  for (const Strings& args : {Strings{"--host", host.Address(), "--user", "DEVUSER", "--work-dir",
                                      work.Path(), "members", "DEVLIB", "QRPGLESRC"},
                              Strings{"--help"}, Strings{"--version"}}) {
    Strings shell = {"-c", to_full, VELMORA_CLI_PATH};
    shell.insert(shell.end(), args.begin(), args.end());
    const ProgramResult result = RunProgram("/bin/sh", shell, {{"VELMORA_PASSWORD", "Secret1"}});
    EXPECT_EQ(result.exit_code, 1) << args.back();
    EXPECT_TRUE(result.err.ends_with("Cannot write to standard output. " +
                                     std::generic_category().message(ENOSPC) + ".\n"))
        << result.err;
  }
}

// The version alone, or before a command that then does not run, and
// nothing sent anywhere.
TEST(VersionOption, PrintsTheProgramsVersionAndRunsNothing) {
  for (const Strings& args : {Strings{"--version"}, Strings{"--version", "members", "A", "B"}}) {
    const ProgramResult result = RunProgram(VELMORA_CLI_PATH, args, {});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "velmora-cli " + std::string(ProgramVersion()) + "\n");
    EXPECT_EQ(result.err, "");
  }
  EXPECT_FALSE(ProgramVersion().empty());
}

TEST(MembersCommandFailure, AFileWithoutMembersIsAFailureNotAnEmptyList) {
  HostSim host(HostSimOptions{.users = {"DEVUSER:Secret1"}});
  SeedMembers(host.Root(), {});
  const ProgramResult result = Members(host.Address());
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Connecting to " + host.Address() +
                            "...\nReading the member descriptions of DEVLIB/QRPGLESRC...\n"
                            "The member report of DEVLIB/QRPGLESRC lists no members.\n");
}

// The printing left no spooled file to copy: the host's words for it, with
// their control characters shown as escapes, and nothing on standard output.
TEST(MembersCommandFailure, WithoutTheReportExitsWithTheHostsWords) {
  testing::ScriptedPeer peer([](testing::PeerSession& session) {
    session.Login();
    testing::ReportCommandsWithTheCopyRefused(session, "DEVLIB/QRPGLESRC");
    session.ExpectType("TYPE A");
    testing::SendMember(session, "RETR QTEMP/FILE1.FILE1", "");
    session.WaitForClose();
  });
  const ProgramResult result = Members(peer.Address());
  EXPECT_PEER_OK(peer);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("\nMember descriptions not available: Error occurred on command "
                            "CPYSPLF. CPF3309: No files named QPDSPFD are \\x1b[2Jactive.\n"),
            std::string::npos)
      << result.err;
}

TEST(MembersCommandFailure, ANameOutsideTheRuleIsRefusedBeforeConnecting) {
  const ProgramResult result = Members("127.0.0.1:1", "DEV LIB");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("Library"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("Connecting"), std::string::npos) << result.err;
}

std::vector<ListedMember> ListOf(const std::string& fixture) {
  MemberReportParser parser("DEVLIB/QRPGLESRC");
  parser.Feed(StreamToText(ReadWholeFile(std::string(VELMORA_FIXTURES_DIR) + fixture)));
  return MemberList(parser.Finish());
}

Strings Rows(const std::vector<ListedMember>& members) {
  Strings rows;
  for (const ListedMember& member : members) {
    rows.push_back(member.name + "|" + member.type + "|" + member.records + "|" + member.changed +
                   "|" + member.text);
  }
  return rows;
}

// The sample reports of an Italian and an English host give the same list.
TEST(MemberList, FromTheSampleReportsOfBothLanguages) {
  const Strings expected = {
      "CLSTART|CLLE|64|2026-12-15|Avvio sottosistema notturno",
      "COPYDEF||30|2026-12-15|Definizioni comuni per /COPY",
      "CUSTMNT|SQLRPGLE|2210|2025-11-03|Manutenzione anagrafica clienti, storico modifiche",
      "NOTE|TXT|12|1999-12-31|Appunti di sviluppo: citt\xE0 e qualit\xE0",
      "ORD001|RPGLE|120|2026-12-15|Immissione ordini",
      "ORD002|RPGLE|45|2026-12-15|",
      "PRTINV|RPGLE|310|2024-02-29|Stampa fatture del mese"};
  EXPECT_EQ(Rows(ListOf("member_report_it.txt")), expected);
  EXPECT_EQ(Rows(ListOf("member_report_en.txt")), expected);
}

// A member listed again is listed once, with its first values; an empty name
// is no member; a report without record and date lines leaves them empty.
TEST(MemberList, EachMemberOnceWithTheValuesOfItsFirstEntries) {
  EXPECT_EQ(Rows(ListOf("member_report_odd_it.txt")),
            (Strings{"ALFA|CLLE|||Prima descrizione di ALFA",
                     "BETA||||Descrizione di BETA dopo la nota"}));
}

}  // namespace
}  // namespace velmora
