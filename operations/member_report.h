// The member description report that the host prints for DSPFD TYPE(*MBR),
// read by fixed column and marker text into member names, descriptions and
// source types.
#pragma once

#include "text/lines.h"

namespace velmora {

// The report's labelled lines carry their value from column 61; the member
// and description lines have the keyword after the colon:
//
//    Membro . . . . . . . . . . . . . . . . . . . : MBR       ORD001
//      Identificativo livello membro  . . . . . . :           1261215101522
//    Testo 'descrizione'  . . . . . . . . . . . . : TEXT      Immissione ordini
//    Tipo origine . . . . . . . . . . . . . . . . :           RPGLE
//    Numero totale di record  . . . . . . . . . . :           120
//
// For each line, in order, and every test on every line:
// - ": MBR": the 15 characters at column 61, trimmed, become the current
//   member (even when empty) and are appended to member_names;
// - ": TEXT" with a current member: member=value (40 characters) appended to
//   member_texts;
// - "Tipo origine" with a current member: member=value (10 characters)
//   appended to member_types.
// Markers match with exact case. The source-type label is the Italian host's,
// so a report in another language gives no types. Entries are never removed:
// a member listed twice has two, and look-ups find the first. Never fails.
void ParseMemberReport(const Lines& report, Lines& member_names, Lines& member_texts,
                       Lines& member_types);

}  // namespace velmora
