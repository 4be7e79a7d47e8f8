// The numbered local sources that Put Files tests send, and what Get Files
// and Put Files leave behind when one member or file of the list fails: the
// demo library's members written to the work folder, and the members a Put
// Files left on the substitute host, each typed by its CHGPFM.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/host_sim.h"
#include "tests/support/temp_dir.h"

namespace velmora::testing {

// ORD001, CUSTINQ and CUSTBAL of DEMOLIB/QRPGLESRC, in that order, as far as
// each has its source and its description under work_folder; a member with
// one of them and not the other is a test failure.
inline std::vector<std::string> DemoMembersWritten(const std::string& work_folder) {
  const std::string folder = work_folder + "DEMOLIB/QRPGLESRC/";
  std::vector<std::string> written;
  for (const std::string member : {"ORD001", "CUSTINQ", "CUSTBAL"}) {
    const std::string source = member + (member == "CUSTBAL" ? ".SQLRPGLE" : ".RPGLE");
    const bool has_source = std::filesystem::exists(folder + source);
    EXPECT_EQ(std::filesystem::exists(folder + member + ".TEXT"), has_source) << member;
    if (has_source) written.push_back(member);
  }
  return written;
}

// src/F1.RPGLE to src/F<count>.RPGLE in work, file i holding the one line
// "LINE i", all but F<missing> when one is given; the full paths in order.
inline std::vector<std::string> NumberedSources(const TempDir& work, int count, int missing = 0) {
  std::vector<std::string> paths;
  for (int i = 1; i <= count; ++i) {
    const std::string name = "src/F" + std::to_string(i) + ".RPGLE";
    if (i != missing) work.Write(name, "LINE " + std::to_string(i) + "\r\n");
    paths.push_back(work.Path() + name);
  }
  return paths;
}

// The members of lib/QRPGLESRC on the host in name order; one without
// exactly one CHGPFM in the host's transcript is a test failure.
inline std::vector<std::string> MembersSent(const HostSim& host, const std::string& lib) {
  std::vector<std::string> sent;
  const std::string folder = host.Root() + lib + "/QRPGLESRC/";
  if (!std::filesystem::exists(folder)) return sent;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".MBR") sent.push_back(entry.path().stem().string());
  }
  std::sort(sent.begin(), sent.end());
  const std::vector<std::string> transcript = host.TranscriptLines();
  for (const std::string& member : sent) {
    const std::string change = "RCMD CHGPFM FILE(" + lib + "/QRPGLESRC) MBR(" + member + ") ";
    EXPECT_EQ(std::count_if(transcript.begin(), transcript.end(),
                            [&](const std::string& line) { return line.starts_with(change); }),
              1)
        << member;
  }
  return sent;
}

}  // namespace velmora::testing
