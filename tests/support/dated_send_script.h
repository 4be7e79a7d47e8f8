// The host's side of a send with source dates that the host refuses half-way,
// as the scripted peer plays it: the upload of the dated lines into QTEMP
// taken, the INSERT of those lines into the source copy refused because the
// copy is in use, then the clean-up of QTEMP that the client must send before
// it closes. Header only: it speaks the operations' own commands.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "operations/source_sql.h"
#include "tests/support/scripted_peer.h"

namespace velmora::testing {

// From the PORT of the upload on: `uploaded` is what the client must send,
// the dated lines as the host's upload table takes them.
inline void RefuseDatedInsert(PeerSession& session, std::string_view uploaded) {
  session.ExpectPort();
  session.Expect("STOR QTEMP/VLMU.VLMU");
  session.Reply("150 Sending file to member VLMU in file VLMU in library QTEMP.");
  EXPECT_EQ(session.OpenData().ReceiveAll(), uploaded);
  session.Reply("226 File transfer completed successfully.");
  session.Expect("RCMD " + InsertDatedLinesCommand());
  session.Reply("550-Error occurred on command RUNSQL.");
  session.Reply("550 SQL0913: Row or object VLMS in QTEMP type *FILE in use.");
  session.Expect("RCMD " + DropTableCommand(kUploadTable));
  session.Expect("RCMD " + DeleteSourceCopyCommand());
  session.WaitForClose();
}

}  // namespace velmora::testing
