// The member report read the plain way, from a whole Lines list one line at
// a time with the marker and column rules of Lines and text_rules: what the
// streaming MemberReportParser must give for the same bytes however they are
// split. Header only, for the fuzz targets as well.
#pragma once

#include <string>
#include <string_view>

#include "operations/member_report.h"
#include "text/lines.h"
#include "text/text_rules.h"

namespace velmora::testing {

inline MemberReport ReportByLines(const Lines& report) {
  MemberReport tables;
  std::string member;
  const auto value = [](std::string_view line, std::size_t width) {
    return Trim(FixedField(line, 61, width));
  };
  const auto add = [&](Lines& table, std::string_view entry_value) {
    table.Add(member + "=" + std::string(entry_value));
  };
  const auto has = [](std::string_view line, std::string_view marker) {
    return MarkerPos(line, marker) != 0;
  };
  for (int i = 0; i < report.Count(); ++i) {
    const std::string_view line = report.Get(i);
    if (has(line, ": MBR")) {
      member = value(line, 15);
      tables.names.Add(member);
    }
    if (member.empty()) continue;
    if (has(line, ": TEXT")) add(tables.texts, value(line, 50));
    if (has(line, "Tipo origine") || has(line, "Source type")) add(tables.types, value(line, 10));
    if (has(line, "Numero totale di record") || has(line, "Total number of records")) {
      const std::string_view records = value(line, 15);
      add(tables.records,
          records.find_first_not_of("0123456789") == std::string_view::npos ? records : "");
    }
    const bool italian_changed =
        has(line, "Data ultima modifica") || has(line, "Data/ora ultima modifica");
    const bool italian_updated = has(line, "Data/ora ultimo aggiornamento origine");
    const bool day_first = italian_changed || italian_updated;
    if (italian_changed || has(line, "Last change date")) {
      add(tables.changed, ReportStamp(value(line, 20), day_first));
    }
    if (italian_updated || has(line, "Last source update date/time")) {
      add(tables.updated, ReportStamp(value(line, 20), day_first));
    }
  }
  return tables;
}

}  // namespace velmora::testing
