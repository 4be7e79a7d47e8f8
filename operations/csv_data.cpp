// The CSV form of a physical file's data.
#include "operations/csv_data.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "operations/csv_pieces.h"

namespace velmora {
namespace {

// Large enough that a system call moves many records, small enough that
// memory stays a constant.
constexpr std::size_t kFilePiece = 256 * 1024;

// The delimited form both copy commands use; RMVBLANK is each one's own.
constexpr std::string_view kDelimited =
    " DTAFMT(*DLM) STRDLM(*DBLQUOTE) STRESCCHR(*STRDLM) RCDDLM(*EOR) FLDDLM(';')"
    " DECPNT(*PERIOD)";
constexpr std::string_view kIsoDates = " DATFMT(*ISO) TIMFMT(*ISO)";

std::string Qualified(std::string_view lib, std::string_view name) {
  std::string qualified(lib);
  qualified.append("/").append(name);
  return qualified;
}

std::string InQtemp(std::string_view name) {
  return Qualified("QTEMP", name);
}

std::string_view WithoutBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::string LayoutCommand(std::string_view lib, std::string_view file) {
  return "DSPFFD FILE(" + Qualified(lib, file) + ") OUTPUT(*OUTFILE) OUTFILE(" +
         InQtemp(kLayoutFile) + ") OUTMBR(*FIRST *REPLACE)";
}

std::string CreateWorkFileCommand(std::string_view name, int record_length) {
  return "CRTPF FILE(" + InQtemp(name) + ") RCDLEN(" + std::to_string(record_length) + ")";
}

std::string DeleteWorkFileCommand(std::string_view name) {
  return "DLTF FILE(" + InQtemp(name) + ")";
}

std::string ExportCommand(std::string_view lib, std::string_view file) {
  return "CPYTOIMPF FROMFILE(" + Qualified(lib, file) + " " + std::string(file) + ") TOFILE(" +
         InQtemp(kDelimitedFile) + ") MBROPT(*REPLACE)" + std::string(kDelimited) +
         " RMVBLANK(*TRAILING)" + std::string(kIsoDates);
}

std::string DuplicateCommand(std::string_view lib, std::string_view file) {
  // Without the file's constraints and triggers: records put into the copy
  // must not run the file's trigger programs nor wait on its relations.
  return "CRTDUPOBJ OBJ(" + std::string(file) + ") FROMLIB(" + std::string(lib) +
         ") OBJTYPE(*FILE) TOLIB(QTEMP) NEWOBJ(" + std::string(kCopyFile) +
         ") DATA(*NO) CST(*NO) TRG(*NO)";
}

std::string ImportCommand(std::string_view file) {
  return "CPYFRMIMPF FROMFILE(" + InQtemp(kDelimitedFile) + ") TOFILE(" + InQtemp(kCopyFile) + " " +
         std::string(file) + ") MBROPT(*REPLACE)" + std::string(kDelimited) + " RMVBLANK(*NONE)" +
         std::string(kIsoDates) + " ERRRCDFILE(" + InQtemp(kErrorFile) + ")";
}

std::string CopyBackCommand(std::string_view lib, std::string_view file) {
  return "CPYF FROMFILE(" + InQtemp(kCopyFile) + ") TOFILE(" + Qualified(lib, file) + ") FROMMBR(" +
         std::string(file) + ") TOMBR(" + std::string(file) + ") MBROPT(*REPLACE)";
}

std::string ClearCommand(std::string_view lib, std::string_view file) {
  return "CLRPFM FILE(" + Qualified(lib, file) + ") MBR(" + std::string(file) + ")";
}

CsvDownloadText::CsvDownloadText(const FieldLayout& layout, std::string member_path)
    : layout_(layout), member_path_(std::move(member_path)) {
  for (std::size_t i = 0; i < layout_.size(); ++i) {
    if (i > 0) header_ += kCsvSeparator;
    AppendCsvField(header_, layout_[i].name, false);
  }
  header_ += kCsvRecordEnd;
}

std::string_view CsvDownloadText::Line(const CsvRecord& record) {
  if (record.fields.size() != layout_.size()) {
    throw Error("Record " + std::to_string(records_ + 1) + " of the delimited copy of " +
                member_path_ + " has " + std::to_string(record.fields.size()) + " values for its " +
                std::to_string(layout_.size()) + " fields.");
  }
  line_.clear();
  for (std::size_t i = 0; i < layout_.size(); ++i) {
    if (i > 0) line_ += kCsvSeparator;
    AppendCsvField(line_, record.fields[i].value, IsCharacterType(layout_[i].type));
  }
  line_ += kCsvRecordEnd;
  ++records_;
  return line_;
}

std::uint64_t CheckCsvFile(const std::string& csv_path, const FieldLayout& layout,
                           const std::string& file, const std::string& csv_name, bool utf8,
                           FirstLineNotUtf8* characters) {
  // Four threads check most of a file in a fraction of the time one takes,
  // in a few pieces' memory each.
  const unsigned threads = std::min(std::thread::hardware_concurrency(), 4u);
  if (threads > 1) {
    if (const auto records = CheckCsvFileInPieces(csv_path, layout, file, csv_name, utf8,
                                                  characters, {.threads = threads})) {
      return *records;
    }
    // The check in order finds the first fault and its line, reading the
    // file anew.
    if (characters) *characters = FirstLineNotUtf8{};
  }
  FileReader reader(csv_path);
  CsvReader csv;
  CsvFileCheck check(layout, file, csv_name, utf8);
  const CsvReader::RecordSink sink = [&](const CsvRecord& record) { check.Check(record); };
  const auto input = std::make_unique<char[]>(kFilePiece);
  try {
    while (const std::size_t got = reader.Read(std::span<char>(input.get(), kFilePiece))) {
      const std::string_view piece(input.get(), got);
      if (characters) characters->Feed(piece);
      csv.Feed(piece, sink);
    }
    csv.Finish(sink);
  } catch (const CsvError& error) {
    throw CsvCheckError("Line " + std::to_string(error.Line()) + " of " + csv_name + ": " +
                        error.Problem() + ".");
  }
  check.Finish();
  return check.RecordCount();
}

CsvUploadText::CsvUploadText(const std::string& csv_path, const FieldLayout& layout)
    : file_(csv_path), layout_(layout) {}

void CsvUploadText::Add(const CsvRecord& record, std::string& pending) {
  if (!header_seen_) {
    header_seen_ = true;
    return;
  }
  if (record.EmptyLine()) return;
  const std::size_t count = std::min(layout_.size(), record.fields.size());
  // The record is written in place, in room for the most it can take: every
  // value in quotes with each byte a doubled quote, a separator before it.
  std::size_t most = kCsvRecordEnd.size();
  for (std::size_t i = 0; i < count; ++i) most += 2 * record.fields[i].value.size() + 4;
  const std::size_t start = pending.size();
  pending.resize(start + most);
  char* out = pending.data() + start;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) *out++ = kCsvSeparator;
    const std::string_view value = record.fields[i].value;
    if (!IsCharacterType(layout_[i].type)) {
      // The reader ends an unquoted value at the first byte that would need
      // quotes: only a quoted one can hold such a byte, and is searched.
      const std::string_view number = WithoutBlanks(value);
      if (record.fields[i].quoted) {
        out = PutCsvField(out, number, false);
      } else {
        std::memcpy(out, number.data(), number.size());
        out += number.size();
      }
      continue;
    }
    const std::string_view kept = value.substr(0, value.find_last_not_of(' ') + 1);
    out = PutCsvField(out, kept.empty() ? " " : kept, true);
  }
  std::memcpy(out, kCsvRecordEnd.data(), kCsvRecordEnd.size());
  out += kCsvRecordEnd.size();
  pending.resize(static_cast<std::size_t>(out - pending.data()));
  ++records_;
}

std::size_t CsvUploadText::Read(std::span<char> buffer) {
  return file_.Read(buffer, [this](std::string_view piece, std::string& pending) {
    const CsvReader::RecordSink sink = [this, &pending](const CsvRecord& record) {
      Add(record, pending);
    };
    if (piece.empty()) {
      reader_.Finish(sink);
    } else {
      reader_.Feed(piece, sink);
    }
  });
}

}  // namespace velmora
