// The commands that keep source sequence numbers and dates.
#include "operations/source_sql.h"

#include "operations/object_name.h"

namespace velmora {
namespace {

constexpr std::string_view kRemoteCommand = "RCMD ";

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A name that RequireObjectName has passed, as SQL takes it: an ordinary
// identifier (a letter, then letters, digits and _) in capitals, anything
// else ($ # @ or a period) delimited in double quotes, in capitals as the
// host keeps the object.
std::string SqlName(std::string_view name) {
  std::string upper;
  bool ordinary = !name.empty() && Upper(name.front()) >= 'A' && Upper(name.front()) <= 'Z';
  for (char c : name) {
    const char u = Upper(c);
    ordinary = ordinary && ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_');
    upper += u;
  }
  return ordinary ? upper : "\"" + upper + "\"";
}

// The name as an SQL string constant, compared with the catalog's names,
// which are in capitals.
std::string SqlString(std::string_view name) {
  std::string text = "'";
  for (char c : name) text += Upper(c);
  return text + "'";
}

std::string Qtemp(std::string_view object) {
  return "QTEMP/" + std::string(object);
}

std::string Within(std::string command) {
  if (kRemoteCommand.size() + command.size() > kMaxSubcommand) {
    throw Error("The host command for source dates would be " +
                std::to_string(kRemoteCommand.size() + command.size()) +
                " characters long, more than the " + std::to_string(kMaxSubcommand) +
                " that the host's FTP server takes.");
  }
  return command;
}

std::string RecordLength(const SourceShape& shape) {
  return std::to_string(shape.text_length + 12);
}

bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::optional<SourceShape> ParseShapeRecord(std::string_view record) {
  if (record.size() != 10 || !AllDigits(record)) return std::nullopt;
  const std::size_t length = std::stoul(std::string(record.substr(0, 5)));
  const unsigned long ccsid = std::stoul(std::string(record.substr(5)));
  if (length == 0 || length > kMaxSourceText || ccsid > 65535) return std::nullopt;
  return SourceShape{length, static_cast<std::uint16_t>(ccsid)};
}

std::string ShapeProblem(const SourceShape& shape) {
  if (shape.ccsid == 0) return "has a text column without a CCSID";
  if (shape.ccsid >= 65534) {
    return "has CCSID " + std::to_string(shape.ccsid) + ", whose text the host sends unconverted";
  }
  return {};
}

std::string RunSqlCommand(std::string_view statement) {
  std::string command = "RUNSQL SQL('";
  for (char c : statement) {
    command += c;
    if (c == '\'') command += '\'';
  }
  command += "') COMMIT(*NONE)";
  return Within(std::move(command));
}

std::string ShapeQueryCommand(std::string_view lib, std::string_view file) {
  RequireObjectName("Library", lib);
  RequireObjectName("File", file);
  return RunSqlCommand("CREATE TABLE " + Qtemp(kShapeTable) +
                       " AS (SELECT DIGITS(DEC(LENGTH, 5, 0)) CONCAT"
                       " DIGITS(DEC(COALESCE(CCSID, 0), 5, 0)) AS L FROM QSYS2/SYSCOLUMNS"
                       " WHERE SYSTEM_TABLE_SCHEMA = " +
                       SqlString(lib) + " AND SYSTEM_TABLE_NAME = " + SqlString(file) +
                       " AND SYSTEM_COLUMN_NAME = 'SRCDTA') WITH DATA");
}

std::string CreateAliasCommand(std::string_view lib, std::string_view file,
                               std::string_view member) {
  RequireObjectName("Library", lib);
  RequireObjectName("File", file);
  RequireObjectName("Member", member);
  return RunSqlCommand("CREATE ALIAS " + Qtemp(kMemberAlias) + " FOR " + SqlName(lib) + "/" +
                       SqlName(file) + "(" + SqlName(member) + ")");
}

std::string CreateDatedTableCommand(const SourceShape& shape) {
  return RunSqlCommand(
      "CREATE TABLE " + Qtemp(kDatedTable) +
      " AS (SELECT CAST(DIGITS(SRCSEQ) CONCAT DIGITS(SRCDAT) CONCAT SRCDTA AS CHAR(" +
      RecordLength(shape) + ") CCSID " + std::to_string(shape.ccsid) + ") AS L FROM " +
      Qtemp(kMemberAlias) + " A ORDER BY RRN(A)) WITH DATA");
}

std::string CreateUploadTableCommand(const SourceShape& shape) {
  return RunSqlCommand("CREATE TABLE " + Qtemp(kUploadTable) + " (L CHAR(" + RecordLength(shape) +
                       ") CCSID " + std::to_string(shape.ccsid) + " NOT NULL)");
}

std::string CreateSourceCopyCommand(const SourceShape& shape) {
  return Within("CRTSRCPF FILE(" + Qtemp(kSourceCopy) + ") RCDLEN(" + RecordLength(shape) +
                ") MBR(" + std::string(kSourceCopy) + ") CCSID(" + std::to_string(shape.ccsid) +
                ")");
}

std::string InsertDatedLinesCommand() {
  return RunSqlCommand("INSERT INTO " + Qtemp(kSourceCopy) +
                       " (SRCSEQ, SRCDAT, SRCDTA) SELECT DEC(SUBSTR(L, 1, 6), 6, 0) * 0.01,"
                       " DEC(SUBSTR(L, 7, 6), 6, 0), SUBSTR(L, 13) FROM " +
                       Qtemp(kUploadTable) + " U ORDER BY RRN(U)");
}

std::string ReplaceMemberCommand(std::string_view lib, std::string_view file,
                                 std::string_view member) {
  RequireObjectName("Library", lib);
  RequireObjectName("File", file);
  RequireObjectName("Member", member);
  return Within("CPYF FROMFILE(" + Qtemp(kSourceCopy) + ") TOFILE(" + std::string(lib) + "/" +
                std::string(file) + ") FROMMBR(" + std::string(kSourceCopy) + ") TOMBR(" +
                std::string(member) + ") MBROPT(*REPLACE)");
}

std::string DropTableCommand(std::string_view table) {
  RequireObjectName("Table", table);
  return RunSqlCommand("DROP TABLE " + Qtemp(table));
}

std::string DropAliasCommand() {
  return RunSqlCommand("DROP ALIAS " + Qtemp(kMemberAlias));
}

std::string DeleteSourceCopyCommand() {
  return Within("DLTF FILE(" + Qtemp(kSourceCopy) + ")");
}

}  // namespace velmora
