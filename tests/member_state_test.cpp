// Which side changed: the decision for one member on every pair of host and
// local changes, with and without a record or a report; the states of a
// whole member folder, its members matched to their local files; and the
// folder's source files.
#include "operations/member_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

const std::string kWritten(64, 'a');
const std::string kEdited(64, 'e');
constexpr char kThen[] = "2026-03-14 10:15:20";
constexpr char kLater[] = "2026-03-15 08:00:00";

const RecordEntry kRecord{"ORD001", "ORD001.RPGLE", kThen, "64", kWritten, 2210};

struct OneMember {
  const char* what;
  bool have_report;
  std::optional<HostFacts> host;
  bool recorded;
  std::optional<FileDigest> local;
  std::optional<MemberState> state;
};

void PrintTo(const OneMember& one, std::ostream* out) {
  *out << one.what;
}

class StateOfOneMember : public ::testing::TestWithParam<OneMember> {};

TEST_P(StateOfOneMember, Is) {
  const OneMember& one = GetParam();
  EXPECT_EQ(StateOf(one.have_report, one.host, one.recorded ? &kRecord : nullptr, one.local),
            one.state)
      << one.what;
}

const HostFacts kHostAsRecorded{kThen, "64"};
const FileDigest kLocalAsRecorded{kWritten, 2210};

INSTANTIATE_TEST_SUITE_P(
    Table, StateOfOneMember,
    ::testing::Values(
        // Every pair of host and local change, with a record.
        OneMember{"neither changed", true, kHostAsRecorded, true, kLocalAsRecorded,
                  MemberState::kSame},
        OneMember{"host's last source update moved", true, HostFacts{kLater, "64"}, true,
                  kLocalAsRecorded, MemberState::kChangedOnHost},
        OneMember{"host's record count changed alone", true, HostFacts{kThen, "65"}, true,
                  kLocalAsRecorded, MemberState::kChangedOnHost},
        OneMember{"host gives no last source update", true, HostFacts{"", "64"}, true,
                  kLocalAsRecorded, MemberState::kChangedOnHost},
        OneMember{"local content changed", true, kHostAsRecorded, true, FileDigest{kEdited, 2210},
                  MemberState::kChangedLocally},
        OneMember{"local size changed", true, kHostAsRecorded, true, FileDigest{kWritten, 2211},
                  MemberState::kChangedLocally},
        OneMember{"both changed", true, HostFacts{kLater, "70"}, true, FileDigest{kEdited, 2300},
                  MemberState::kChangedOnBoth},
        OneMember{"host without last source update and local changed", true, HostFacts{"", "64"},
                  true, FileDigest{kEdited, 2210}, MemberState::kChangedOnBoth},
        // One side missing.
        OneMember{"on the host only, with a record", true, kHostAsRecorded, true, std::nullopt,
                  MemberState::kOnlyOnHost},
        OneMember{"on the host only, never fetched", true, kHostAsRecorded, false, std::nullopt,
                  MemberState::kOnlyOnHost},
        OneMember{"local only, with a record", true, std::nullopt, true, kLocalAsRecorded,
                  MemberState::kOnlyLocal},
        OneMember{"local only, never sent", true, std::nullopt, false, kLocalAsRecorded,
                  MemberState::kOnlyLocal},
        OneMember{"on neither side", true, std::nullopt, true, std::nullopt, std::nullopt},
        // Missing record.
        OneMember{"both sides, no record", true, kHostAsRecorded, false, kLocalAsRecorded,
                  MemberState::kUnknown},
        OneMember{"both sides changed, no record", true, HostFacts{kLater, "1"}, false,
                  FileDigest{kEdited, 1}, MemberState::kUnknown},
        // Missing report: nothing is known of the host.
        OneMember{"no report, local as recorded", false, std::nullopt, true, kLocalAsRecorded,
                  MemberState::kUnknown},
        OneMember{"no report, local changed", false, std::nullopt, true, FileDigest{kEdited, 5},
                  MemberState::kUnknown},
        OneMember{"no report, no record", false, std::nullopt, false, kLocalAsRecorded,
                  MemberState::kUnknown},
        OneMember{"no report, no local file", false, std::nullopt, true, std::nullopt,
                  std::nullopt}));

TEST(StateWords, AreTheUsersWords) {
  const std::vector<std::pair<MemberState, std::string>> words = {
      {MemberState::kSame, "uguale"},
      {MemberState::kChangedOnHost, "modificato sull'host"},
      {MemberState::kChangedLocally, "modificato in locale"},
      {MemberState::kChangedOnBoth, "modificato su entrambi"},
      {MemberState::kOnlyOnHost, "solo sull'host"},
      {MemberState::kOnlyLocal, "solo in locale"},
      {MemberState::kUnknown, "sconosciuto"}};
  for (const auto& [state, word] : words) EXPECT_EQ(StateWord(state), word);
}

// One row of FolderStates as the status command prints it.
std::vector<std::string> Rows(const std::vector<MemberStatus>& states) {
  std::vector<std::string> rows;
  for (const MemberStatus& status : states) {
    rows.push_back(std::string(StateWord(status.state)) + "|" + status.member + "|" +
                   status.local_file + "|" + status.host_moment);
  }
  return rows;
}

HostMember Member(std::string name, std::string file, std::string updated = kThen,
                  std::string records = "64") {
  return {std::move(name), std::move(file), {std::move(updated), std::move(records)}};
}

RecordEntry Recorded(std::string member, std::string file, std::string digest = kWritten) {
  return {std::move(member), std::move(file), kThen, "64", std::move(digest), 100};
}

// Local files and their contents' digests; every file has size 100.
class Folder {
 public:
  explicit Folder(std::map<std::string, std::string> digests) : digests_(std::move(digests)) {}

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& [name, digest] : digests_) names.push_back(name);
    return names;
  }

  std::function<std::vector<FileDigest>(const std::vector<std::string>&)> DigestOf() {
    return [this](const std::vector<std::string>& names) {
      std::vector<FileDigest> digests;
      for (const std::string& name : names) {
        asked_.push_back(name);
        digests.push_back({digests_.at(name), 100});
      }
      return digests;
    };
  }

  const std::vector<std::string>& Asked() const { return asked_; }

 private:
  std::map<std::string, std::string> digests_;
  std::vector<std::string> asked_;
};

// The everyday case: fetched, then one file edited locally, another member
// changed on the host, a member added on the host and a file added locally;
// a conflict, and descriptions beside their sources.
TEST(FolderStatesTest, EverySideOfAFolderAfterWork) {
  const std::vector<HostMember> report = {
      Member("ORD001", "ORD001.RPGLE"), Member("CUSTINQ", "CUSTINQ.RPGLE", kLater),
      Member("NEWPGM", "NEWPGM.CLLE"), Member("DATEUTIL", "DATEUTIL.RPGLE"),
      Member("CUSTBAL", "CUSTBAL.SQLRPGLE", kLater)};
  const std::vector<RecordEntry> record = {
      Recorded("ORD001", "ORD001.RPGLE"), Recorded("CUSTINQ", "CUSTINQ.RPGLE"),
      Recorded("DATEUTIL", "DATEUTIL.RPGLE"), Recorded("CUSTBAL", "CUSTBAL.SQLRPGLE")};
  Folder folder({{"ORD001.RPGLE", kWritten},
                 {"ORD001.TEXT", "d"},
                 {"CUSTINQ.RPGLE", kWritten},
                 {"DATEUTIL.RPGLE", kEdited},
                 {"CUSTBAL.SQLRPGLE", kEdited},
                 {"LOCAL.CLLE", "l"},
                 {"LOCAL.TEXT", "d"}});
  EXPECT_EQ(
      Rows(FolderStates(report, record, folder.Names(), FileNameRule::kExact, folder.DigestOf())),
      (std::vector<std::string>{
          "uguale|ORD001|ORD001.RPGLE|2026-03-14 10:15:20",
          "modificato sull'host|CUSTINQ|CUSTINQ.RPGLE|2026-03-15 08:00:00",
          "solo sull'host|NEWPGM||2026-03-14 10:15:20",
          "modificato in locale|DATEUTIL|DATEUTIL.RPGLE|2026-03-14 10:15:20",
          "modificato su entrambi|CUSTBAL|CUSTBAL.SQLRPGLE|2026-03-15 08:00:00",
          "solo in locale|LOCAL|LOCAL.CLLE|"}));
  // Contents are read only where a record can tell a change.
  EXPECT_EQ(folder.Asked(), (std::vector<std::string>{"ORD001.RPGLE", "CUSTINQ.RPGLE",
                                                      "DATEUTIL.RPGLE", "CUSTBAL.SQLRPGLE"}));
}

TEST(FolderStatesTest, WithoutARecordEveryLocalFileIsUnknown) {
  const std::vector<HostMember> report = {Member("ORD001", "ORD001.RPGLE"),
                                          Member("NEWPGM", "NEWPGM.CLLE")};
  Folder folder({{"ORD001.RPGLE", kWritten}, {"LOCAL.CLLE", "l"}});
  EXPECT_EQ(Rows(FolderStates(report, std::nullopt, folder.Names(), FileNameRule::kExact,
                              folder.DigestOf())),
            (std::vector<std::string>{"sconosciuto|ORD001|ORD001.RPGLE|2026-03-14 10:15:20",
                                      "solo sull'host|NEWPGM||2026-03-14 10:15:20",
                                      "solo in locale|LOCAL|LOCAL.CLLE|"}));
  EXPECT_TRUE(folder.Asked().empty());
}

TEST(FolderStatesTest, WithoutAReportEveryLocalSourceIsUnknown) {
  Folder folder({{"ORD001.RPGLE", kWritten}, {"ORD001.TEXT", "d"}, {"NOTE.TEXT", "n"}});
  EXPECT_EQ(
      Rows(FolderStates(std::nullopt, std::vector<RecordEntry>{Recorded("ORD001", "ORD001.RPGLE")},
                        folder.Names(), FileNameRule::kExact, folder.DigestOf())),
      (std::vector<std::string>{"sconosciuto|NOTE|NOTE.TEXT|",
                                "sconosciuto|ORD001|ORD001.RPGLE|"}));
  EXPECT_TRUE(folder.Asked().empty());
}

// Members matched to local files: the record's file first (a type changed
// on the host keeps the file it was written to), Get Files' name, then a
// file of the member's name in any letter case; a record entry that names
// another file does not count; a member of type TEXT keeps its source; a
// member whose source is gone leaves its description out; a member saved
// without type whose name holds a dot.
TEST(FolderStatesTest, MembersFindTheirLocalFiles) {
  const std::vector<HostMember> report = {Member("RETYPED", "RETYPED.SQLRPGLE", kLater),
                                          Member("LOWER", "LOWER.RPGLE"),
                                          Member("RENAMED", "RENAMED.RPGLE"),
                                          Member("NOTE", "NOTE.TEXT"),
                                          Member("GONE", "GONE.RPGLE"),
                                          Member("CUST.V2", "CUST.V2")};
  const std::vector<RecordEntry> record = {
      Recorded("RETYPED", "RETYPED.RPGLE"), Recorded("RENAMED", "RENAMED.CLLE"),
      Recorded("NOTE", "NOTE.TEXT"), Recorded("GONE", "GONE.RPGLE")};
  Folder folder({{"RETYPED.RPGLE", kWritten},
                 {"lower.rpgle", "x"},
                 {"RENAMED.RPGLE", kWritten},
                 {"NOTE.TEXT", kWritten},
                 {"GONE.TEXT", "d"},
                 {"CUST.V2", "c"}});
  EXPECT_EQ(
      Rows(FolderStates(report, record, folder.Names(), FileNameRule::kExact, folder.DigestOf())),
      (std::vector<std::string>{"modificato sull'host|RETYPED|RETYPED.RPGLE|2026-03-15 08:00:00",
                                "sconosciuto|LOWER|lower.rpgle|2026-03-14 10:15:20",
                                "sconosciuto|RENAMED|RENAMED.RPGLE|2026-03-14 10:15:20",
                                "uguale|NOTE|NOTE.TEXT|2026-03-14 10:15:20",
                                "solo sull'host|GONE||2026-03-14 10:15:20",
                                "sconosciuto|CUST.V2|CUST.V2|2026-03-14 10:15:20"}));
}

// As Windows tells file names apart, a record entry finds its file in any
// letter case; byte for byte, it does not.
TEST(FolderStatesTest, FileNamesComparedAsTheRuleSays) {
  const std::vector<HostMember> report = {Member("ORD001", "ORD001.RPGLE")};
  const std::vector<RecordEntry> record = {Recorded("ORD001", "ORD001.RPGLE")};
  Folder folder({{"ord001.rpgle", kWritten}});
  EXPECT_EQ(
      Rows(FolderStates(report, record, folder.Names(), FileNameRule::kWindows, folder.DigestOf())),
      (std::vector<std::string>{"uguale|ORD001|ord001.rpgle|2026-03-14 10:15:20"}));
  EXPECT_EQ(
      Rows(FolderStates(report, record, folder.Names(), FileNameRule::kExact, folder.DigestOf())),
      (std::vector<std::string>{"sconosciuto|ORD001|ord001.rpgle|2026-03-14 10:15:20"}));
}

// A local file the host no longer lists keeps the member its record names;
// a description with no source left is a source of its own.
TEST(FolderStatesTest, LocalOnlyFilesKeepTheirRecordedMember) {
  const std::vector<RecordEntry> record = {Recorded("CUST.V2", "CUST.V2")};
  Folder folder({{"CUST.V2", kWritten}, {"ALONE.TEXT", "a"}, {"B.RPGLE", "b"}});
  EXPECT_EQ(
      Rows(FolderStates(std::vector<HostMember>{}, record, folder.Names(), FileNameRule::kExact,
                        folder.DigestOf())),
      (std::vector<std::string>{"solo in locale|ALONE|ALONE.TEXT|", "solo in locale|B|B.RPGLE|",
                                "solo in locale|CUST.V2|CUST.V2|"}));
}

// A second local file of a member the host has (a copy being renamed, the
// member in two letter cases) has no record of its own: its member is not
// local only, so it is unknown, with the member's moment.
TEST(FolderStatesTest, AnotherFileOfAMemberOnTheHostIsUnknown) {
  const std::vector<HostMember> report = {Member("ORD001", "ORD001.RPGLE", kLater)};
  const std::vector<RecordEntry> record = {Recorded("ORD001", "ORD001.RPGLE")};
  Folder folder({{"ORD001.RPGLE", kWritten}, {"ORD001.SQLRPGLE", "s"}, {"ord001.rpgle", "l"}});
  EXPECT_EQ(
      Rows(FolderStates(report, record, folder.Names(), FileNameRule::kExact, folder.DigestOf())),
      (std::vector<std::string>{"modificato sull'host|ORD001|ORD001.RPGLE|2026-03-15 08:00:00",
                                "sconosciuto|ORD001|ORD001.SQLRPGLE|2026-03-15 08:00:00",
                                "sconosciuto|ORD001|ord001.rpgle|2026-03-15 08:00:00"}));
}

// Only the members wanted are in the states, and only their contents read;
// the others still keep their files from the local-only rows.
TEST(FolderStatesTest, OnlyTheWantedMembers) {
  const std::vector<HostMember> report = {Member("ORD001", "ORD001.RPGLE"),
                                          Member("ORD002", "ORD002.RPGLE")};
  const std::vector<RecordEntry> record = {Recorded("ORD001", "ORD001.RPGLE"),
                                           Recorded("ORD002", "ORD002.RPGLE")};
  Folder folder({{"ORD001.RPGLE", kWritten}, {"ORD002.RPGLE", kEdited}, {"NEW.CLLE", "n"}});
  EXPECT_EQ(
      Rows(FolderStates(report, record, folder.Names(), FileNameRule::kExact, folder.DigestOf(),
                        [](std::string_view member) { return member == "ORD002"; })),
      (std::vector<std::string>{"modificato in locale|ORD002|ORD002.RPGLE|2026-03-14 10:15:20",
                                "solo in locale|NEW|NEW.CLLE|"}));
  EXPECT_EQ(folder.Asked(), std::vector<std::string>{"ORD002.RPGLE"});
}

struct GetCase {
  std::optional<MemberState> state;
  GetAction plain, overwrite, changed_only, both;
};

// Every state under each pair of options: a local change is kept unless
// overwritten, a file without a record compared unless overwritten, and only
// changed_only leaves a member that is the same on both sides.
TEST(SyncActions, GetFilesOnEveryStateAndOption) {
  using enum GetAction;
  const GetCase cases[] = {
      {std::nullopt, kFetch, kFetch, kFetch, kFetch},
      {MemberState::kSame, kFetch, kFetch, kUpToDate, kUpToDate},
      {MemberState::kChangedOnHost, kFetch, kFetch, kFetch, kFetch},
      {MemberState::kChangedLocally, kKeepLocalEdit, kFetch, kKeepLocalEdit, kFetch},
      {MemberState::kChangedOnBoth, kKeepLocalEdit, kFetch, kKeepLocalEdit, kFetch},
      {MemberState::kOnlyOnHost, kFetch, kFetch, kFetch, kFetch},
      {MemberState::kOnlyLocal, kFetchAndCompare, kFetch, kFetchAndCompare, kFetch},
      {MemberState::kUnknown, kFetchAndCompare, kFetch, kFetchAndCompare, kFetch},
  };
  for (const GetCase& c : cases) {
    SCOPED_TRACE(c.state ? std::string(StateWord(*c.state)) : "no local file");
    EXPECT_EQ(GetActionFor(c.state, {}), c.plain);
    EXPECT_EQ(GetActionFor(c.state, {.overwrite = true}), c.overwrite);
    EXPECT_EQ(GetActionFor(c.state, {.changed_only = true}), c.changed_only);
    EXPECT_EQ(GetActionFor(c.state, {.overwrite = true, .changed_only = true}), c.both);
  }
}

struct PutCase {
  MemberState state;
  PutAction plain, overwrite, changed_only, both;
};

TEST(SyncActions, PutFilesOnEveryStateAndOption) {
  using enum PutAction;
  const PutCase cases[] = {
      {MemberState::kSame, kSend, kSend, kUnchanged, kUnchanged},
      {MemberState::kChangedOnHost, kKeepHostChange, kSend, kKeepHostChange, kUnchanged},
      {MemberState::kChangedLocally, kSend, kSend, kSend, kSend},
      {MemberState::kChangedOnBoth, kKeepHostChange, kSend, kKeepHostChange, kSend},
      {MemberState::kOnlyLocal, kSend, kSend, kSend, kSend},
      {MemberState::kUnknown, kSend, kSend, kUnchanged, kUnchanged},
  };
  for (const PutCase& c : cases) {
    SCOPED_TRACE(std::string(StateWord(c.state)));
    EXPECT_EQ(PutActionFor(c.state, {}), c.plain);
    EXPECT_EQ(PutActionFor(c.state, {.overwrite = true}), c.overwrite);
    EXPECT_EQ(PutActionFor(c.state, {.changed_only = true}), c.changed_only);
    EXPECT_EQ(PutActionFor(c.state, {.overwrite = true, .changed_only = true}), c.both);
  }
}

struct DescriptionCase {
  const char* what;
  std::optional<std::string> local, recorded;
  DescriptionAction plain;
};

// Get Files keeps a local description that changed since the record, and
// one it cannot tell unchanged that differs from the host's; overwrite
// writes every one.
TEST(SyncActions, DescriptionFileOnEveryRecordAndLocalFile) {
  using enum DescriptionAction;
  const std::string host(64, 'h');
  const DescriptionCase cases[] = {
      {"no local file", std::nullopt, kWritten, kWrite},
      {"no local file, no digest recorded", std::nullopt, std::nullopt, kWrite},
      {"unchanged since the record", kWritten, kWritten, kWrite},
      {"changed since the record", kEdited, kWritten, kKeepEdit},
      {"made since a record of none", kEdited, "", kKeepEdit},
      {"changed to the host's description", host, kWritten, kWrite},
      {"no digest recorded, differs from the host's", kEdited, std::nullopt, kKeepUnrecorded},
      {"no digest recorded, the host's", host, std::nullopt, kWrite},
  };
  for (const DescriptionCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DescriptionActionFor(c.local, c.recorded, host, false), c.plain);
    EXPECT_EQ(DescriptionActionFor(c.local, c.recorded, host, true), kWrite);
  }
}

// M.TEXT beside another file of member M is M's description; alone, or
// beside files of other members only, it is a source of type TEXT.
TEST(DescriptionBeside, MTextIsADescriptionOnlyBesideAnotherFileOfM) {
  struct Case {
    const char* name;
    std::vector<std::string> folder;
    FileNameRule rule;
    std::optional<std::string> source;
  };
  const std::vector<Case> cases = {
      {"ORD001.TEXT", {"ORD001.RPGLE", "ORD001.TEXT"}, FileNameRule::kExact, "ORD001.RPGLE"},
      {"ORD001.TEXT", {"ORD001.TEXT"}, FileNameRule::kExact, std::nullopt},
      {"ORD001.TEXT", {"ORD002.RPGLE", "ORD001.TEXT"}, FileNameRule::kExact, std::nullopt},
      // The member's other files, whatever their type; the first in name order.
      {"A.TEXT", {"A.TEXT", "A.RPGLE", "A.CLLE", "A"}, FileNameRule::kExact, "A"},
      // The host's member names ignore letter case.
      {"A.TEXT", {"a.rpgle", "A.TEXT"}, FileNameRule::kExact, "a.rpgle"},
      {"CUST.V2.TEXT", {"CUST.V2.CLLE", "CUST.V2.TEXT"}, FileNameRule::kExact, "CUST.V2.CLLE"},
      // Only .TEXT names a description, in the letter case the file system tells apart.
      {"A.text", {"A.text", "A.RPGLE"}, FileNameRule::kExact, std::nullopt},
      {"A.text", {"A.text", "A.RPGLE"}, FileNameRule::kWindows, "A.RPGLE"},
      {"A.RPGLE", {"A.RPGLE", "A.TEXT"}, FileNameRule::kExact, std::nullopt},
      {".TEXT", {".TEXT", "X"}, FileNameRule::kExact, std::nullopt},
      // A.TEXT.TEXT describes member A.TEXT, not A.
      {"A.TEXT.TEXT", {"A.TEXT.TEXT", "A.RPGLE"}, FileNameRule::kExact, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (" in " + ::testing::PrintToString(c.folder)));
    EXPECT_EQ(DescribedSourceBeside(c.name, c.folder, c.rule), c.source);
  }
}

TEST(SourceFileNamesTest, RegularFilesWithoutStateOrHiddenOnes) {
  testing::TempDir folder;
  folder.Write("ORD001.RPGLE", "a");
  folder.Write("ORD001.TEXT", "b");
  folder.Write("A", "c");
  folder.Write(".velmora/record", "d");
  folder.Write(".gitignore", "e");
  folder.Write("sub/inner.RPGLE", "f");
  folder.Write("ORD001.RPGLE.~123-4.tmp", "g");
  EXPECT_EQ(SourceFileNames(folder.Path()),
            (std::vector<std::string>{"A", "ORD001.RPGLE", "ORD001.TEXT"}));
  EXPECT_EQ(SourceFileNames(folder.Path() + "missing" + kPathSeparator),
            std::vector<std::string>{});
}

}  // namespace
}  // namespace velmora
