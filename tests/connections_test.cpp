// Get Files and Put Files over several connections against the substitute
// host: the same local files and host members as with one connection, the
// progress, trace and idle hook heard on the caller's thread, a failure that
// ends the run naming its member, Esc with every connection under way, and
// velmora-cli's --connections and the Connessioni setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "host/host_error.h"
#include "operations/connection_pool.h"
#include "operations/get_files.h"
#include "operations/put_files.h"
#include "tests/list_results.h"
#include "tests/source_file_seed.h"
#include "tests/support/expect_throw_msg.h"
#include "tests/support/host_sim.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "text/local_file.h"

namespace velmora {
namespace {

using testing::HostSim;
using testing::HostSimOptions;
using testing::ProgramResult;
using testing::RunProgram;
using testing::SeedMember;
using testing::TempDir;
using testing::TreeUnder;
using Strings = std::vector<std::string>;
using Tree = std::map<std::string, std::string>;

// The members of a file of the substitute host, by file name: its records
// (MEMBER.MBR) alone, without the sequence numbers and dates beside them.
Tree HostMembers(const std::string& folder) {
  Tree members = TreeUnder(folder);
  std::erase_if(members, [](const auto& entry) { return !entry.first.ends_with(".MBR"); });
  return members;
}

// The seed's four members and 26 more, some with descriptions and types.
std::vector<SeedMember> ManyMembers() {
  std::vector<SeedMember> members = testing::SeedMembers();
  for (int i = 1; i <= 26; ++i) {
    const std::string name = "SRC" + std::to_string(i);
    members.push_back({name, i % 3 == 0 ? "" : "CLLE", i % 2 == 0 ? "" : "Programma " + name,
                       std::string(static_cast<std::size_t>(i), 'L') + " " + name + "\n\n" +
                           std::string(static_cast<std::size_t>(i * 40), 'x') + "\n"});
  }
  return members;
}

ConnectionProfile Login(const HostSim& host, int connections) {
  ConnectionProfile login{host.Address(), "DEVUSER", "SECRET"};
  login.connections = connections;
  return login;
}

// The ItemFailedError that run throws; a test failure when it throws none.
template <typename Run>
std::optional<ItemFailedError> StoppedBy(const Run& run) {
  try {
    run();
  } catch (const ItemFailedError& stopped) {
    return stopped;
  }
  ADD_FAILURE() << "no ItemFailedError";
  return std::nullopt;
}

std::size_t CountOf(const Strings& lines, std::string_view start) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(),
                    [&](const std::string& line) { return line.starts_with(start); }));
}

class SeveralConnections : public ::testing::Test {
 protected:
  explicit SeveralConnections(int reply_delay_ms = 0)
      : host_(HostSimOptions{.users = {"DEVUSER:SECRET"}, .reply_delay_ms = reply_delay_ms}) {}

  void SetUp() override { testing::SeedSourceFile(host_.Root(), ManyMembers()); }

  GetFilesResult Get(int connections, const std::string& work_folder, const Strings& members,
                     const ProgressSink& progress = {}) {
    std::filesystem::create_directories(work_folder);
    velmora::Run run;
    return GetFiles(run, Login(host_, connections), work_folder, "DEVLIB", "QRPGLESRC", members, {},
                    progress);
  }

  HostSim host_;
  TempDir work_;
};

TEST_F(SeveralConnections, GetFilesGivesTheSameFilesAsOneConnection) {
  const GetFilesResult one = Get(1, work_.Path() + "one/", {"*ALL"});
  const Strings one_transcript = host_.TranscriptLines();
  const GetFilesResult three = Get(3, work_.Path() + "three/", {"*ALL"});
  ASSERT_EQ(one.member_count, 30);
  EXPECT_EQ(three.member_count, one.member_count);
  EXPECT_EQ(TreeUnder(work_.Path() + "three/"), TreeUnder(work_.Path() + "one/"));
  // The same files in the same order: the list's, not the order they came in.
  Strings relative;
  for (const std::string& path : three.files)
    relative.push_back(path.substr(work_.Path().size() + 6));
  Strings relative_one;
  for (const std::string& path : one.files)
    relative_one.push_back(path.substr(work_.Path().size() + 4));
  EXPECT_EQ(relative, relative_one);
  // Each member once, over three logins of their own.
  Strings transcript = host_.TranscriptLines();
  transcript.erase(transcript.begin(),
                   transcript.begin() + static_cast<std::ptrdiff_t>(one_transcript.size()));
  EXPECT_EQ(CountOf(one_transcript, "PASS "), 1u);
  EXPECT_EQ(CountOf(transcript, "PASS "), 3u);
  EXPECT_EQ(CountOf(transcript, "RETR DEVLIB/QRPGLESRC."), 30u);
  EXPECT_EQ(CountOf(transcript, "RCMD DSPFD "), 1u);
}

TEST_F(SeveralConnections, ProgressTraceAndIdleHookAreHeardOnTheCallersThread) {
  const std::thread::id caller = std::this_thread::get_id();
  bool elsewhere = false;
  Strings traced;
  std::vector<Progress> receiving;
  std::size_t written = 0;
  bool idle = false;
  velmora::Run run(
      [&] {
        idle = true;
        elsewhere |= std::this_thread::get_id() != caller;
      },
      [&](std::string_view line) {
        elsewhere |= std::this_thread::get_id() != caller;
        traced.emplace_back(line);
      });
  const GetFilesResult result =
      GetFiles(run, Login(host_, 3), work_.Path(), "DEVLIB", "QRPGLESRC", {"*ALL"}, {},
               [&](const Progress& progress) {
                 elsewhere |= std::this_thread::get_id() != caller;
                 if (progress.step == ProgressStep::kReceiving && progress.bytes == 0) {
                   receiving.push_back(progress);
                 }
                 if (progress.step == ProgressStep::kWritten) ++written;
               });
  EXPECT_FALSE(elsewhere);
  EXPECT_EQ(written, result.files.size());
  // Members done of the total, counted as they are done.
  ASSERT_EQ(receiving.size(), 30u);
  for (std::size_t i = 0; i < receiving.size(); ++i) {
    EXPECT_EQ(receiving[i].count, 30u);
    EXPECT_GE(receiving[i].index, 1u);
    EXPECT_LE(receiving[i].index, i + 1);
    if (i > 0) {
      EXPECT_GE(receiving[i].index, receiving[i - 1].index);
    }
  }
  // The other connections' dialogue, each line marked with its connection.
  EXPECT_EQ(CountOf(traced, "> PASS ****"), 1u);
  EXPECT_EQ(CountOf(traced, "[2] > PASS ****"), 1u);
  EXPECT_EQ(CountOf(traced, "[3] > PASS ****"), 1u);
  EXPECT_EQ(CountOf(traced, "[4] "), 0u);
  EXPECT_TRUE(idle);
}

TEST_F(SeveralConnections, PutFilesGivesTheSameMembersAsOneConnection) {
  const GetFilesResult source = Get(1, work_.Path(), {"*ALL"});
  Strings paths;
  for (const std::string& path : source.files) {
    if (!path.ends_with(".TEXT")) paths.push_back(path);
  }
  ASSERT_EQ(paths.size(), 30u);
  const Strings before = host_.TranscriptLines();
  velmora::Run run;
  const PutFilesResult one = PutFiles(run, Login(host_, 1), paths, "ONE", "QRPGLESRC");
  const PutFilesResult three = PutFiles(run, Login(host_, 3), paths, "THREE", "QRPGLESRC");
  Strings one_members = one.members;
  for (std::string& member : one_members) member.replace(0, 3, "THREE");
  EXPECT_EQ(three.members, one_members);

  const Tree members_one = HostMembers(host_.Root() + "ONE/QRPGLESRC/");
  const Tree members_three = HostMembers(host_.Root() + "THREE/QRPGLESRC/");
  EXPECT_EQ(members_three.size(), 30u);
  EXPECT_EQ(members_three, members_one);
  // Types and descriptions as the host reports them.
  std::filesystem::create_directories(work_.Path() + "back/");
  velmora::Run reader;
  GetFiles(reader, Login(host_, 1), work_.Path() + "back/", "ONE", "QRPGLESRC", {"*ALL"});
  GetFiles(reader, Login(host_, 1), work_.Path() + "back/", "THREE", "QRPGLESRC", {"*ALL"});
  const Tree back_three = TreeUnder(work_.Path() + "back/THREE/");
  EXPECT_EQ(back_three.size(), 60u);
  EXPECT_EQ(back_three, TreeUnder(work_.Path() + "back/ONE/"));

  Strings transcript = host_.TranscriptLines();
  transcript.erase(transcript.begin(),
                   transcript.begin() + static_cast<std::ptrdiff_t>(before.size()));
  EXPECT_EQ(CountOf(transcript, "RCMD CRTLIB LIB(THREE)"), 1u);
  EXPECT_EQ(CountOf(transcript, "RCMD CRTSRCPF FILE(THREE/QRPGLESRC)"), 30u);
  EXPECT_EQ(CountOf(transcript, "STOR THREE/QRPGLESRC."), 30u);
}

TEST_F(SeveralConnections, AFailureEndsTheRunNamingItsMemberAndTheOthersFinishTheirs) {
  Strings members;
  for (int i = 1; i <= 26; ++i) members.push_back("SRC" + std::to_string(i));
  members.push_back("MISSING");
  const std::optional<ItemFailedError> stopped = StoppedBy([&] { Get(3, work_.Path(), members); });
  ASSERT_TRUE(stopped);
  EXPECT_EQ(std::string(stopped->what()),
            "Specified member MISSING not found in file QRPGLESRC in library DEVLIB.\r\n");
  // Every member before it was taken first, so each was finished and counts.
  EXPECT_EQ(stopped->Done(), 26u);
  EXPECT_EQ(stopped->Total(), 27u);
  EXPECT_EQ(stopped->At(), "MISSING");
  EXPECT_EQ(stopped->Rest(), Strings{"MISSING"});
  // Every member before it was under way or done: each finished, and whole.
  const Tree written = TreeUnder(work_.Path() + "DEVLIB/QRPGLESRC/");
  members.pop_back();
  EXPECT_EQ(Get(1, work_.Path() + "whole/", members).member_count, 26);
  EXPECT_EQ(written, TreeUnder(work_.Path() + "whole/DEVLIB/QRPGLESRC/"));
}

TEST_F(SeveralConnections, AFileThatCannotBeReadEndsPutFilesNamingIt) {
  work_.Write("src/A.RPGLE", "A\r\n");
  work_.Write("src/B.RPGLE", "B\r\n");
  const std::string missing = work_.Path() + "src/NONE.RPGLE";
  velmora::Run run;
  const std::optional<ItemFailedError> stopped = StoppedBy([&] {
    PutFiles(run, Login(host_, 3),
             {work_.Path() + "src/A.RPGLE", work_.Path() + "src/B.RPGLE", missing}, "NEWLIB",
             "QRPGLESRC");
  });
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(std::string(stopped->what()).starts_with("Cannot open file \"" + missing + "\"."))
      << stopped->what();
  EXPECT_EQ(stopped->Done(), 2u);
  EXPECT_EQ(stopped->Total(), 3u);
  EXPECT_EQ(stopped->At(), "NONE.RPGLE");
  // What a run that resumes the list is given: the file's full path.
  EXPECT_EQ(stopped->Rest(), Strings{missing});
  EXPECT_EQ(testing::ReadFileBytes(host_.Root() + "NEWLIB/QRPGLESRC/A.MBR"), "A\n");
  EXPECT_EQ(testing::ReadFileBytes(host_.Root() + "NEWLIB/QRPGLESRC/B.MBR"), "B\n");
  EXPECT_FALSE(std::filesystem::exists(host_.Root() + "NEWLIB/QRPGLESRC/NONE.MBR"));
}

// A member that is not fetched (its file is another's) is settled in its
// turn: the steps count it as one connection does, the result never as a
// member written.
TEST_F(SeveralConnections, ASkippedMemberCountsTowardTheStepsAsWithOneConnection) {
  const Strings members = {"ORD001", "ORD001", "CUSTBAL", "DATEUTIL", "NOTES"};
  for (int connections : {1, 3}) {
    SCOPED_TRACE(connections);
    std::vector<std::size_t> places;
    const GetFilesResult result =
        Get(connections, work_.Path() + std::to_string(connections) + "/", members,
            [&](const Progress& progress) {
              if (progress.step == ProgressStep::kReceiving && progress.bytes == 0) {
                EXPECT_EQ(progress.count, 5u);
                places.push_back(progress.index);
              }
            });
    EXPECT_EQ(result.member_count, 4);
    EXPECT_EQ(result.skipped_count, 1);
    if (connections == 1) {
      EXPECT_EQ(places, (std::vector<std::size_t>{1, 3, 4, 5}));
    } else {
      ASSERT_EQ(places.size(), 4u);
      EXPECT_TRUE(std::is_sorted(places.begin(), places.end()));
      EXPECT_GE(places.front(), 1u);
      EXPECT_LE(places.back(), 5u);
    }
  }
}

// What is left of a list that a member ended: the failed one first, then
// those not taken, never one passed over (a resumed run would fetch it
// without the member whose file it is, and write over that file).
TEST_F(SeveralConnections, TheRestOfAStoppedListLeavesOutWhatWasDoneOrPassedOver) {
  const std::optional<ItemFailedError> stopped = StoppedBy([&] {
    Get(1, work_.Path(), {"ORD001", "CUSTBAL", "ORD001", "MISSING", "NOTES", "DATEUTIL"});
  });
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->Done(), 2u);
  EXPECT_EQ(stopped->Rest(), (Strings{"MISSING", "NOTES", "DATEUTIL"}));
}

// A host 100 ms away: a member takes several times that, so the run is
// still far from its end when Esc comes.
class SeveralConnectionsAtADistance : public SeveralConnections {
 protected:
  SeveralConnectionsAtADistance() : SeveralConnections(100) {}
};

TEST_F(SeveralConnectionsAtADistance, EscCancelsEveryConnection) {
  bool first_written = false;
  // As the window's Esc: a cancel of the run, from its idle hook.
  velmora::Run run([&] {
    if (first_written) run.Cancel();
  });
  std::optional<ListCancelledError> cancelled;
  try {
    GetFiles(run, Login(host_, 3), work_.Path(), "DEVLIB", "QRPGLESRC", {"*ALL"}, {},
             [&](const Progress& progress) {
               if (progress.step == ProgressStep::kWritten) first_written = true;
             });
  } catch (const ListCancelledError& error) {
    cancelled = error;
  }
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(std::string(cancelled->what()), "Operation cancelled.");
  // Files written stay, each whole; no temporary file is left.
  Tree expected;
  for (const SeedMember& member : ManyMembers()) {
    expected[member.type.empty() ? member.name : member.name + "." + member.type] =
        testing::Crlf(member.records);
    expected[member.name + ".TEXT"] = member.text + "\r\n";
  }
  const Tree written = TreeUnder(work_.Path() + "DEVLIB/QRPGLESRC/");
  EXPECT_FALSE(written.empty());
  EXPECT_LT(written.size(), expected.size());
  for (const auto& [name, bytes] : written) {
    ASSERT_TRUE(expected.contains(name)) << name;
    EXPECT_EQ(bytes, expected.at(name)) << name;
  }
  // The rest is every member whose files were not written, in the list's
  // order, which is the report's: by name.
  Strings rest;
  for (const SeedMember& member : ManyMembers()) {
    if (!written.contains(member.type.empty() ? member.name : member.name + "." + member.type)) {
      rest.push_back(member.name);
    }
  }
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(cancelled->Rest(), rest);
  EXPECT_EQ(cancelled->Done() + rest.size(), cancelled->Total());
}

// Esc as the first file starts, from the caller's thread: every connection
// finishes the file it has taken and no other is sent.
TEST_F(SeveralConnectionsAtADistance, EscInPutFilesLetsEachConnectionFinishItsFile) {
  const Strings paths = testing::NumberedSources(work_, 12);
  velmora::Run run;
  EXPECT_THROW_MSG(PutFiles(run, Login(host_, 3), paths, "NEWLIB", "QRPGLESRC", {},
                            [&](const Progress& progress) {
                              if (progress.step == ProgressStep::kSending) run.Cancel();
                            }),
                   CancelledError, "Operation cancelled.");
  const Tree members = HostMembers(host_.Root() + "NEWLIB/QRPGLESRC/");
  ASSERT_GE(members.size(), 1u);
  EXPECT_LE(members.size(), 3u);
  for (const auto& [name, bytes] : members) {
    EXPECT_EQ(bytes, "LINE " + name.substr(1, name.find('.') - 1) + "\n") << name;
  }
}

TEST_F(SeveralConnectionsAtADistance, ACancelInPutFilesLetsTheOtherConnectionsFinishTheirFile) {
  const Strings paths = testing::NumberedSources(work_, 12);
  bool sent = false;
  velmora::Run run([&] {
    if (sent) run.Cancel();
  });
  EXPECT_THROW_MSG(PutFiles(run, Login(host_, 3), paths, "NEWLIB", "QRPGLESRC", {},
                            [&](const Progress& progress) {
                              if (progress.step == ProgressStep::kSending && progress.index > 1) {
                                sent = true;
                              }
                            }),
                   CancelledError, "Operation cancelled.");
  const Tree members = HostMembers(host_.Root() + "NEWLIB/QRPGLESRC/");
  EXPECT_LT(members.size(), paths.size());
  // Whole members of the files the other connections had taken.
  ASSERT_GE(members.size(), 1u);
  for (const auto& [name, bytes] : members) {
    EXPECT_EQ(bytes, "LINE " + name.substr(1, name.find('.') - 1) + "\n") << name;
  }
}

// A host that refuses the third and fourth connection: the two further ones
// it refuses are dropped, every member goes over the two it accepted, and
// the warning gives the host's words; no member is blamed for a login. The
// same in Put Files, whose third and fourth connection are the run's
// seventh and eighth.
TEST(RefusedConnections, TheRunGoesOnOverTheConnectionsTheHostAccepted) {
  HostSim host(HostSimOptions{.users = {"DEVUSER:SECRET"}, .refused_connections = {3, 4, 7, 8}});
  testing::SeedSourceFile(host.Root(), ManyMembers());
  TempDir work;
  const auto refusal = [](const Progress& event) {
    return event.step == ProgressStep::kConnectionsRefused;
  };
  std::vector<Progress> warnings;
  velmora::Run run;
  const GetFilesResult fetched = GetFiles(run, Login(host, 4), work.Path(), "DEVLIB", "QRPGLESRC",
                                          {"*ALL"}, {}, [&](const Progress& event) {
                                            if (refusal(event)) warnings.push_back(event);
                                          });
  EXPECT_EQ(fetched.member_count, static_cast<int>(ManyMembers().size())) << host.Log();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].index, 2u);
  EXPECT_EQ(warnings[0].count, 4u);
  EXPECT_EQ(warnings[0].subject, "There are too many connections from your internet address.");
  EXPECT_EQ(CountOf(host.TranscriptLines(), "PASS "), 2u);

  Strings paths;
  for (const std::string& path : fetched.files) {
    if (!path.ends_with(".TEXT")) paths.push_back(path);
  }
  warnings.clear();
  const PutFilesResult sent =
      PutFiles(run, Login(host, 4), paths, "COPY", "QRPGLESRC", {}, [&](const Progress& event) {
        if (refusal(event)) warnings.push_back(event);
      });
  EXPECT_EQ(sent.members.size(), paths.size());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].index, 2u);
  EXPECT_EQ(HostMembers(host.Root() + "COPY/QRPGLESRC/").size(), paths.size());
}

// velmora-cli stopped by a signal in the middle of a run over four
// connections ends as Esc ends the window's: the files written are whole,
// no temporary file is left, the exit status is the signal's, and the line
// before the interruption says how far the list came.
TEST_F(SeveralConnectionsAtADistance, ASignalCancelsTheRunAndLeavesNoTemporaryFile) {
  struct Case {
    int signal;
    const char* name;
    int status;
  };
  for (const Case& c :
       {Case{SIGTERM, "SIGTERM", 143}, Case{SIGINT, "SIGINT", 130}, Case{SIGHUP, "SIGHUP", 129}}) {
    SCOPED_TRACE(c.name);
    TempDir work;
    const std::string folder = work.Path() + "DEVLIB/QRPGLESRC/";
    testing::ChildProcess cli(
        VELMORA_CLI_PATH,
        {"--host", host_.Address(), "--user", "DEVUSER", "--work-dir", work.Path(), "--connections",
         "4", "getfiles", "DEVLIB", "QRPGLESRC", "*ALL"},
        work.Path() + "out", work.Path() + "err", {{"VELMORA_PASSWORD", "SECRET"}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (TreeUnder(folder).empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(TreeUnder(folder).empty()) << work.Read("err");
    cli.Signal(c.signal);
    EXPECT_EQ(cli.WaitForExit(std::chrono::seconds(60)), c.status) << work.Read("err");
    const std::string err = work.Read("err");
    EXPECT_TRUE(err.ends_with(std::string("Interrupted by ") + c.name + ".\n")) << err;
    const std::regex how_far("(^|\n)[0-9]+ of " + std::to_string(ManyMembers().size()) +
                             " members written\nInterrupted by ");
    EXPECT_TRUE(std::regex_search(err, how_far)) << err;
    const Tree written = TreeUnder(folder);
    EXPECT_LT(written.size(), 2 * ManyMembers().size());
    for (const auto& [name, bytes] : written) {
      EXPECT_FALSE(IsVelmoraWorkFile(name)) << name;
      EXPECT_TRUE(bytes.ends_with("\r\n")) << name;
    }
  }
}

TEST(ConnectionCount, OutsideOneToEightIsRefusedBeforeConnecting) {
  for (int connections : {0, 9, -1}) {
    ConnectionProfile login{"127.0.0.1:1", "DEVUSER", "SECRET"};
    login.connections = connections;
    velmora::Run run;
    const std::string message =
        "The setting Connessioni in Velmora.ini must be a number from 1 "
        "to 8, not \"" +
        std::to_string(connections) + "\".";
    EXPECT_THROW_MSG(GetFiles(run, login, "/nonexistent/", "DEVLIB", "QRPGLESRC", {"A"}), Error,
                     message);
    EXPECT_THROW_MSG(PutFiles(run, login, {}, "DEVLIB", "QRPGLESRC"), Error, message);
  }
}

// velmora-cli getfiles and putfiles with one member or file that fails, over
// one connection and over three, from a host at once and at a distance (its
// connections then interleave): the line before the failure's message counts
// exactly the members written or sent, a skipped one never, and names the
// one that failed.
TEST(FailedListCommand, CountsExactlyWhatWasDoneAndNamesTheFailedItem) {
  for (int delay : {0, 20}) {
    HostSim host(HostSimOptions{.demo = true, .reply_delay_ms = delay});
    for (const std::string connections : {"1", "3"}) {
      SCOPED_TRACE("delay " + std::to_string(delay) + ", connections " + connections);
      TempDir work;
      const auto run = [&](const Strings& command) {
        Strings args{"--host",     host.Address(), "--user",        "TESTER",
                     "--work-dir", work.Path(),    "--connections", connections};
        args.insert(args.end(), command.begin(), command.end());
        return RunProgram(VELMORA_CLI_PATH, args, {{"VELMORA_PASSWORD", "SECRET"}});
      };

      // The second ORD001 is skipped: its file is the first one's.
      const ProgramResult got = run(
          {"getfiles", "DEMOLIB", "QRPGLESRC", "ORD001", "CUSTINQ", "ORD001", "nosuch", "CUSTBAL"});
      EXPECT_EQ(got.exit_code, 1);
      const Strings written = testing::DemoMembersWritten(work.Path());
      if (connections == "1") {
        EXPECT_EQ(written, (Strings{"ORD001", "CUSTINQ"}));
      } else {
        // Taken before nosuch, both are finished; CUSTBAL may have been taken.
        EXPECT_TRUE(written == (Strings{"ORD001", "CUSTINQ"}) ||
                    written == (Strings{"ORD001", "CUSTINQ", "CUSTBAL"}))
            << ::testing::PrintToString(written);
      }
      EXPECT_TRUE(got.err.ends_with(
          "\n" + std::to_string(written.size()) +
          " of 5 members written, stopped at nosuch\nSpecified member NOSUCH not found in file "
          "QRPGLESRC in library DEMOLIB.\n"))
          << got.err;

      const Strings paths = testing::NumberedSources(work, 9, 5);
      const std::string lib = "PUT" + connections;
      Strings command{"putfiles", lib, "QRPGLESRC"};
      command.insert(command.end(), paths.begin(), paths.end());
      const ProgramResult put = run(command);
      EXPECT_EQ(put.exit_code, 1);
      const Strings sent = testing::MembersSent(host, lib);
      if (connections == "1") {
        EXPECT_EQ(sent, (Strings{"F1", "F2", "F3", "F4"}));
      } else {
        // Those taken before F5 are finished; some after it may have been taken.
        const Strings before = {"F1", "F2", "F3", "F4"};
        EXPECT_TRUE(std::includes(sent.begin(), sent.end(), before.begin(), before.end()))
            << ::testing::PrintToString(sent);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "F5"), 0);
      }
      EXPECT_TRUE(put.err.ends_with("\n" + std::to_string(sent.size()) +
                                    " of 9 files sent, stopped at F5.RPGLE\nCannot open file \"" +
                                    paths[4] + "\". " + SystemErrorText(ENOENT) + ".\n"))
          << put.err;
    }
  }
}

// velmora-cli getfiles with the connections from the flag or the setting.
class ConnectionsCommand : public SeveralConnections {
 protected:
  ProgramResult Run(const Strings& options) {
    Strings args{"--host", host_.Address(), "--user", "DEVUSER", "--work-dir", work_.Path()};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"getfiles", "DEVLIB", "QRPGLESRC", "*ALL"});
    return RunProgram(VELMORA_CLI_PATH, args, {{"VELMORA_PASSWORD", "SECRET"}});
  }
};

TEST_F(ConnectionsCommand, FlagAndSettingGiveTheLoginsAndTheSameFiles) {
  struct Case {
    const char* settings;  // Velmora.ini; nullptr: none
    Strings options;
    std::size_t logins;
  };
  const std::vector<Case> cases = {
      {nullptr, {}, 1},
      {"[PARAMS]\r\nConnessioni=\r\n", {}, 1},
      {"[PARAMS]\r\nConnessioni=1\r\n", {}, 1},
      {"[PARAMS]\r\nConnessioni=3\r\n", {}, 3},
      {"[PARAMS]\r\nConnessioni=1\r\n", {"--connections", "4"}, 4},
      // The flag wins, so a setting it overrides is not even read.
      {"[PARAMS]\r\nConnessioni=many\r\n", {"--connections", "2"}, 2},
  };
  Tree first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings ? c.settings : "no settings");
    std::filesystem::remove_all(work_.Path() + "DEVLIB");
    std::filesystem::remove(work_.Path() + "Velmora.ini");
    if (c.settings) work_.Write("Velmora.ini", c.settings);
    const std::size_t before = host_.TranscriptLines().size();
    const ProgramResult result = Run(c.options);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.err.find("(30 members, 60 files)\n"), std::string::npos) << result.err;
    Strings transcript = host_.TranscriptLines();
    transcript.erase(transcript.begin(), transcript.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(CountOf(transcript, "PASS "), c.logins);
    const Tree tree = TreeUnder(work_.Path() + "DEVLIB/");
    if (first.empty()) first = tree;
    EXPECT_EQ(tree, first);
  }
}

TEST_F(ConnectionsCommand, ABadSettingIsRefusedNamingTheKeyAndABadFlagIsBadUsage) {
  for (const char* value : {"0", "9", "2x", "-1", "tre"}) {
    SCOPED_TRACE(value);
    work_.Write("Velmora.ini", std::string("[PARAMS]\r\nConnessioni=") + value + "\r\n");
    const ProgramResult result = Run({});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, std::string("The setting Connessioni in Velmora.ini must be a number "
                                      "from 1 to 8, not \"") +
                              value + "\".\n");
  }
  EXPECT_TRUE(host_.TranscriptLines().empty());
  std::filesystem::remove(work_.Path() + "Velmora.ini");
  for (const char* value : {"0", "9", "x"}) {
    SCOPED_TRACE(value);
    const ProgramResult result = Run({"--connections", value});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.err.find("--connections"), std::string::npos) << result.err;
  }
  EXPECT_TRUE(host_.TranscriptLines().empty());
}

}  // namespace
}  // namespace velmora
