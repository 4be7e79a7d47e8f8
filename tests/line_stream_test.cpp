// The streaming paths of text against Lines: a table of inputs, each split at
// every byte boundary, must give through the streaming splitter, the file
// writer and the file reader exactly the bytes that Lines gives for the whole
// input. And the local files under them: a replaced file that keeps its old
// bytes until the new ones are complete, and a reader that refuses what is
// not a regular file.
#include "text/line_stream.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/expect_throw_msg.h"
#include "tests/support/temp_dir.h"
#include "text/error.h"
#include "text/lines.h"
#include "text/local_file.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace velmora {
namespace {

using namespace std::string_literals;
using testing::TempDir;

struct TextCase {
  std::string text;
  std::string written;  // every line followed by CR LF
};

// The names in a folder, to see that no temporary file is left.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Streamed(const std::vector<std::string_view>& pieces) {
  CrLfText text;
  std::string out;
  auto append = [&](std::string_view bytes) { out.append(bytes); };
  for (std::string_view piece : pieces) text.Feed(piece, append);
  text.Finish(append);
  return out;
}

class StreamingMatchesLines : public ::testing::TestWithParam<TextCase> {};

TEST_P(StreamingMatchesLines, AtEveryReadBoundary) {
  const std::string& text = GetParam().text;
  Lines whole;
  whole.SetText(text);
  ASSERT_EQ(whole.GetText(), GetParam().written);

  std::vector<std::string_view> bytes;
  for (std::size_t i = 0; i < text.size(); ++i)
    bytes.push_back(std::string_view(text).substr(i, 1));
  EXPECT_EQ(Streamed(bytes), GetParam().written) << "one byte a read";

  TempDir folder;
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    const std::string_view head = std::string_view(text).substr(0, cut);
    const std::string_view tail = std::string_view(text).substr(cut);
    EXPECT_EQ(Streamed({head, tail}), GetParam().written) << "cut at " << cut;

    // Lines itself over a download that arrived in two blocks.
    MemoryStream stream(cut);
    stream.Write(text);
    Lines adopted;
    adopted.SetText(std::move(stream));
    EXPECT_EQ(adopted.GetText(), GetParam().written) << "blocks cut at " << cut;

    TextFileWriter writer(folder.Path() + "OUT.DATA");
    writer.Write(head);
    writer.Write(tail);
    // The digest and size of the file as it will stand, before it does.
    const FileDigest finished = writer.Finish();
    EXPECT_EQ(finished.sha256, Sha256Hex(GetParam().written)) << "file cut at " << cut;
    EXPECT_EQ(finished.size, std::string_view(GetParam().written).size());
    writer.Commit();
    EXPECT_EQ(folder.Read("OUT.DATA"), GetParam().written) << "file cut at " << cut;
    EXPECT_EQ(writer.LineCount(), static_cast<std::uint64_t>(whole.Count()));
  }

  folder.Write("IN.DATA", text);
  TextFileReader reader(folder.Path() + "IN.DATA");
  std::string read;
  char buffer[3];
  while (std::size_t count = reader.Read(buffer)) read.append(buffer, count);
  EXPECT_EQ(read, GetParam().written);
  EXPECT_EQ(reader.LineCount(), static_cast<std::uint64_t>(whole.Count()));
}

// A long run of whole lines goes to the file without the buffer; the digest
// still covers every byte, in order, and a writer never committed leaves
// nothing behind.
TEST(TextFileWriterDigest, CoversLargeRunsAndSmallPiecesAlike) {
  TempDir folder;
  std::string lines;
  for (int i = 0; i < 100000; ++i) lines += "line " + std::to_string(i) + "\r\n";
  {
    TextFileWriter writer(folder.Path() + "BIG.DATA");
    writer.Write("head");
    writer.Write("\r\n" + lines);
    writer.Write("tail");
    const FileDigest finished = writer.Finish();
    writer.Commit();
    const std::string written = folder.Read("BIG.DATA");
    EXPECT_EQ(written, "head\r\n" + lines + "tail\r\n");
    EXPECT_EQ(finished.sha256, Sha256Hex(written));
    EXPECT_EQ(finished.size, written.size());
  }
  {
    TextFileWriter abandoned(folder.Path() + "GONE.DATA");
    abandoned.Write(lines);
    abandoned.Finish();
  }
  EXPECT_EQ(RegularFileNames(folder.Path()), std::vector<std::string>{"BIG.DATA"});
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StreamingMatchesLines,
    ::testing::Values(TextCase{"", ""}, TextCase{"\r\n", "\r\n"}, TextCase{"a", "a\r\n"},
                      TextCase{"a\r\nb", "a\r\nb\r\n"}, TextCase{"a\r\n\r\n", "a\r\n\r\n"},
                      TextCase{"a\n\rb", "a\r\n\r\nb\r\n"}, TextCase{"a\rb\nc", "a\r\nb\r\nc\r\n"},
                      TextCase{"a\r\r\nb", "a\r\n\r\nb\r\n"}, TextCase{"\n\n", "\r\n\r\n"},
                      TextCase{"\r", "\r\n"}, TextCase{"\r\r", "\r\n\r\n"},
                      TextCase{"\n\r", "\r\n\r\n"}, TextCase{"ab\r", "ab\r\n"},
                      TextCase{"a\0b\r\nc"s, "a\0b\r\nc\r\n"s}, TextCase{"\0"s, "\0\r\n"s},
                      TextCase{"\r\0\n"s, "\r\n\0\r\n"s}, TextCase{"\0\r\n\0"s, "\0\r\n\0\r\n"s},
                      TextCase{"REC 1  \xe0\xff\t\r\nREC 2", "REC 1  \xe0\xff\t\r\nREC 2\r\n"}));

// The file reader takes the file 256 KiB at a time: a CR ending one piece and
// its LF starting the next are one line end.
TEST(TextFileReader, CrEndingOnePieceAndLfStartingTheNext) {
  TempDir folder;
  const std::string text = std::string(256 * 1024 - 1, 'x') + "\r\nB\n\rC";
  folder.Write("IN.DATA", text);
  TextFileReader reader(folder.Path() + "IN.DATA");
  std::string read;
  std::vector<char> buffer(32768);
  while (std::size_t count = reader.Read(buffer)) read.append(buffer.data(), count);
  Lines lines;
  lines.SetText(text);
  EXPECT_EQ(read, lines.GetText());
  EXPECT_EQ(reader.LineCount(), 4u);
}

TEST(ReplacingFile, KeepsTheOldFileUntilCommitAndLeavesNoTemporary) {
  TempDir folder;
  folder.Write("CUST.DATA", "old\r\n");
  const std::string path = folder.Path() + "CUST.DATA";
  {
    ReplacingFile file(path);
    file.Write("new, half written");
    EXPECT_EQ(folder.Read("CUST.DATA"), "old\r\n");
  }
  EXPECT_EQ(folder.Read("CUST.DATA"), "old\r\n");
  EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"CUST.DATA"});

  ReplacingFile file(path);
  file.Write("new\r\n");
  file.Commit();
  EXPECT_EQ(folder.Read("CUST.DATA"), "new\r\n");
  EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"CUST.DATA"});
}

TEST(ReplacingFile, AFolderInTheWayIsNotReplaced) {
  TempDir folder;
  std::filesystem::create_directories(folder.Path() + "M1");
  const std::string path = folder.Path() + "M1";
#ifdef _WIN32
  const std::string reason = SystemErrorText(ERROR_ACCESS_DENIED);
#else
  const std::string reason = "Is a directory";
#endif
  EXPECT_THROW_MSG(ReplacingFile file(path), FileError,
                   "Cannot create file \"" + path + "\". " + reason);
  EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"M1"});
}

#ifndef _WIN32
// A FIFO would block the reader until a writer comes, a device would never
// end; both are refused at once.
TEST(FileReader, OpensOnlyRegularFiles) {
  TempDir folder;
  const std::string fifo = folder.Path() + "PIPE.DATA";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    EXPECT_THROW_MSG(FileReader reader(path), FileError,
                     "Cannot open file \"" + path + "\". Not a regular file.");
  }
  EXPECT_THROW_MSG(FileReader reader(folder.Path()), FileError,
                   "Cannot open file \"" + folder.Path() + "\". Is a directory");
  EXPECT_THROW_MSG(FileReader reader(folder.Path() + "NONE"), FileError,
                   "Cannot open file \"" + folder.Path() + "NONE\". No such file or directory");
}
#endif

}  // namespace
}  // namespace velmora
