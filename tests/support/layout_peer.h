// DSPFFD's outfile as a text transfer brings it, and the layout dialogue of
// GetData and SetData as the scripted peer plays the host's side of it.
#pragma once

#include <string>
#include <string_view>

#include "operations/field_layout.h"
#include "tests/support/scripted_peer.h"

namespace velmora::testing {

// One record of the outfile for field, number position in the record and
// count in all: the columns at the places QWHDRFFD gives them, counted in
// characters (a UTF-8 character of two bytes moves the bytes after it), a
// packed CCSID's bytes further on, trailing blanks dropped.
std::string OutfileRecord(const Field& field, int count, int position);
// Every field's record, each followed by CR LF.
std::string OutfileText(const FieldLayout& layout);
// What the host shows of a file without fields of its own: one character
// field named like the file, of the record length.
FieldLayout CharacterLayout(std::string_view file, int record_length);

// The host's side of the layout read: RCMD DSPFFD of lib/file answered 250,
// then type_line (the first transfer of a session sends its TYPE; empty:
// none), PORT and RETR of the outfile in QTEMP, whose data is layout's
// records.
void ServeLayout(PeerSession& session, std::string_view lib, std::string_view file,
                 const FieldLayout& layout, std::string_view type_line = "TYPE A");

}  // namespace velmora::testing
