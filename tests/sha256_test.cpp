// SHA-256 against the published test vectors, fed whole and in pieces cut at
// every place a block boundary can fall, and local files against what the
// system's sha256sum says of the same bytes.
#include "text/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "text/error.h"

#ifndef _WIN32
#include "tests/support/process.h"
#endif

namespace velmora {
namespace {

struct Vector {
  std::string message;
  const char* digest;
};

// FIPS 180-4's examples (one block, two blocks, the 896-bit message) and the
// empty and million-'a' messages of the NIST test vectors.
const std::vector<Vector>& Vectors() {
  static const std::vector<Vector> vectors = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  return vectors;
}

TEST(Sha256Test, PublishedVectors) {
  for (const Vector& vector : Vectors()) {
    EXPECT_EQ(Sha256Hex(vector.message), vector.digest) << vector.message.size() << " bytes";
  }
}

// The same digest however the message is cut: two pieces at every place,
// and a byte at a time.
TEST(Sha256Test, PiecesGiveTheDigestOfTheWhole) {
  const Vector& two_blocks = Vectors()[3];
  for (std::size_t cut = 0; cut <= two_blocks.message.size(); ++cut) {
    Sha256 digest;
    digest.Update(std::string_view(two_blocks.message).substr(0, cut));
    digest.Update(std::string_view(two_blocks.message).substr(cut));
    ASSERT_EQ(digest.FinishHex(), two_blocks.digest) << "cut at " << cut;
  }
  Sha256 bytewise;
  for (char c : two_blocks.message) bytewise.Update(std::string_view(&c, 1));
  EXPECT_EQ(bytewise.FinishHex(), two_blocks.digest);
}

// Every length around the padding's edges (55 bytes still fit the length in
// their block, 56 do not) gives the digest of its whole message when fed in
// pieces of every size up to two blocks.
TEST(Sha256Test, LengthsAroundThePaddingEdges) {
  for (std::size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 127u, 128u}) {
    std::string message;
    for (std::size_t i = 0; i < length; ++i) message.push_back(static_cast<char>(i * 7 + 1));
    const std::string whole = Sha256Hex(message);
    for (std::size_t piece = 1; piece <= 128; ++piece) {
      Sha256 digest;
      for (std::size_t at = 0; at < message.size(); at += piece) {
        digest.Update(std::string_view(message).substr(at, piece));
      }
      ASSERT_EQ(digest.FinishHex(), whole) << length << " bytes in pieces of " << piece;
    }
  }
}

#ifndef _WIN32
// Files of every padding edge and one larger than the reader's pieces, with
// every byte value, as sha256sum reads them.
TEST(Sha256AgainstSha256sum, FilesAsItReadsThem) {
  testing::TempDir folder;
  std::vector<std::pair<std::string, std::string>> files;
  for (std::size_t length : {0u, 1u, 55u, 56u, 64u, 65u, 200000u}) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>((i * 131) % 256));
    files.emplace_back("file" + std::to_string(length), bytes);
    folder.Write(files.back().first, bytes);
  }
  for (const auto& [name, bytes] : files) {
    const std::string path = folder.Path() + name;
    const testing::ProgramResult sum = testing::RunProgram("/usr/bin/sha256sum", {path});
    ASSERT_EQ(sum.exit_code, 0) << sum.err;
    const FileDigest digest = DigestOfFile(path);
    EXPECT_EQ(digest.sha256, sum.out.substr(0, 64)) << name;
    EXPECT_EQ(digest.size, bytes.size()) << name;
  }
}
#endif

TEST(Sha256Test, AMissingFileIsAFileError) {
  testing::TempDir folder;
  EXPECT_THROW(DigestOfFile(folder.Path() + "missing"), FileError);
}

// Enough files that several threads read them: each digest lands in the
// place of its path.
TEST(Sha256Test, DigestsOfManyFilesInTheOrderOfTheirPaths) {
  testing::TempDir folder;
  std::vector<std::string> paths;
  for (int i = 0; i < 1000; ++i) {
    paths.push_back(folder.Path() + "M" + std::to_string(i));
    folder.Write("M" + std::to_string(i),
                 std::string(static_cast<std::size_t>(i % 97), 'x') + std::to_string(i));
  }
  const std::vector<FileDigest> digests = DigestsOfFiles(paths);
  ASSERT_EQ(digests.size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const FileDigest alone = DigestOfFile(paths[i]);
    EXPECT_EQ(digests[i].sha256, alone.sha256) << paths[i];
    EXPECT_EQ(digests[i].size, alone.size) << paths[i];
  }
  EXPECT_TRUE(DigestsOfFiles({}).empty());
}

// Whichever thread meets it first, the error is the one of the first path
// that cannot be read.
TEST(Sha256Test, DigestsOfFilesFailOnTheFirstMissingPath) {
  testing::TempDir folder;
  std::vector<std::string> paths;
  for (int i = 0; i < 1000; ++i) {
    paths.push_back(folder.Path() + "M" + std::to_string(i));
    if (i != 400 && i != 900) folder.Write("M" + std::to_string(i), "x");
  }
  try {
    DigestsOfFiles(paths);
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find(paths[400]), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace velmora
