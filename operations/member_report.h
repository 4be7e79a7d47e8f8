// The member description report that the host prints for DSPFD TYPE(*MBR),
// read by fixed column and marker text into member names, descriptions and
// source types.
#pragma once

#include "text/lines.h"

namespace velmora {

// The report's labelled lines carry their value from column 61 (the colon is
// at column 48, the keyword at 50); the member and description lines have the
// keyword after the colon. A few lines of a member's block as an English host
// prints them (an Italian host labels the source type "Tipo origine"):
//
//    Member  . . . . . . . . . . . . . . . . . . : MBR        ORD001
//      Member level identifier . . . . . . . . . :            1261215101522
//      Member creation date  . . . . . . . . . . :            26-12-15
//      Text 'description'  . . . . . . . . . . . : TEXT       Order entry
//      ...
//      Source type . . . . . . . . . . . . . . . :            RPGLE
//
// The source type comes late in a block of about 50 lines and often on the
// next page, after a page header that holds none of the markers.
//
// For each line, in order, and every test on every line:
// - ": MBR": the 15 characters at column 61, trimmed, become the current
//   member (even when empty) and are appended to member_names;
// - ": TEXT" with a current member: member=value (50 characters, a whole
//   description) appended to member_texts;
// - "Tipo origine" or "Source type" with a current member: member=value (10
//   characters) appended to member_types.
// Markers match with exact case. Entries are never removed: a member listed
// twice has two, and look-ups find the first. Never fails.
void ParseMemberReport(const Lines& report, Lines& member_names, Lines& member_texts,
                       Lines& member_types);

}  // namespace velmora
