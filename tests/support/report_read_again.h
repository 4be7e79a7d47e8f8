// The member report that Put Files reads again once its files have gone, so
// that its record holds the host's facts of each member it sent: a scripted
// peer's part of that dialogue, and the commands a host got before it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/host_scripts.h"
#include "tests/support/scripted_peer.h"

namespace velmora::testing {

// DSPFD of lib_file and the four commands of the spooled report accepted,
// and an empty report sent over an active data connection: the connection
// is already in its text type.
inline void AcceptReportReadAgain(PeerSession& session, const std::string& lib_file) {
  ReportCommands(session, lib_file);
  SendMember(session, "RETR QTEMP/FILE1.FILE1", "");
}

// The commands before the last DSPFD, which must be followed by the
// report's download.
inline std::vector<std::string> BeforeReportReadAgain(const std::vector<std::string>& commands) {
  const auto dspfd = std::find_if(commands.rbegin(), commands.rend(), [](const std::string& line) {
    return line.starts_with("RCMD DSPFD ");
  });
  if (dspfd == commands.rend()) {
    ADD_FAILURE() << "the member report was not read again";
    return commands;
  }
  EXPECT_EQ(commands.back(), "RETR QTEMP/FILE1.FILE1");
  return {commands.begin(), dspfd.base() - 1};
}

}  // namespace velmora::testing
