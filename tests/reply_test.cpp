// The reply reader on byte strings: single and multi-line replies, line ends,
// incomplete input and the line length limit.
#include "host/reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/as400_connection.h"
#include "host/host_error.h"
#include "text/error.h"

namespace velmora {
namespace {

struct ReplyCase {
  std::string bytes;
  int code;
  std::vector<std::string> lines;
  std::string text;
  std::size_t consumed;
};

class ScanReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ScanReplyTest, CutsOneReply) {
  const ReplyCase& c = GetParam();
  ReplyScan scan = ScanReply(c.bytes);
  ASSERT_TRUE(scan.reply.has_value());
  EXPECT_EQ(scan.reply->code, c.code);
  EXPECT_EQ(scan.reply->lines, c.lines);
  EXPECT_EQ(scan.reply->Text(), c.text);
  EXPECT_EQ(scan.consumed, c.consumed);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ScanReplyTest,
    ::testing::Values(
        ReplyCase{
            "331 Enter password.\r\n", 331, {"331 Enter password."}, "Enter password.\r\n", 21},
        ReplyCase{"200 ok\nnext", 200, {"200 ok"}, "ok\r\n", 7},
        ReplyCase{"215  OS/400 is the remote operating system.\r\n",
                  215,
                  {"215  OS/400 is the remote operating system."},
                  " OS/400 is the remote operating system.\r\n",
                  45},
        ReplyCase{"220-QTCP at HOST.\r\n220 Connection will close if idle more than 5 minutes.\r\n",
                  220,
                  {"220-QTCP at HOST.", "220 Connection will close if idle more than 5 minutes."},
                  "QTCP at HOST.\r\nConnection will close if idle more than 5 minutes.\r\n",
                  75},
        ReplyCase{"550-Error occurred on command DLTF.\r\n550 CPF2105: Object not found.\r\n",
                  550,
                  {"550-Error occurred on command DLTF.", "550 CPF2105: Object not found."},
                  "Error occurred on command DLTF.\r\nCPF2105: Object not found.\r\n",
                  69},
        // Lines inside a multi-line reply need not carry the code; a line
        // with another code, or "nnn-", does not end it.
        ReplyCase{"250-first\r\n  inner\r\n226 other\r\n250-more\r\n250\r\n",
                  250,
                  {"250-first", "  inner", "226 other", "250-more", "250"},
                  "first\r\n  inner\r\n226 other\r\nmore\r\n\r\n",
                  46},
        ReplyCase{"230\r\n", 230, {"230"}, "\r\n", 5}));

TEST(ScanReply, WaitsForMoreBytes) {
  for (std::string partial : {"", "22", "220 ready", "220-one\r\n", "220-one\r\n220 two"}) {
    EXPECT_FALSE(ScanReply(partial).reply.has_value()) << partial;
  }
}

TEST(ScanReply, RefusesOverlongLines) {
  const std::string longest(kMaxReplyLine - 4, 'x');
  EXPECT_TRUE(ScanReply("200 " + longest + "\r\n").reply.has_value());
  const std::string too_long(kMaxReplyLine - 3, 'x');
  EXPECT_THROW(ScanReply("200 " + too_long + "\r\n"), ProtocolError);
  try {
    ScanReply("200 " + too_long);
    FAIL() << "an unfinished over-long line must raise too";
  } catch (const ProtocolError& error) {
    EXPECT_STREQ(error.what(), "Max line length exceeded.");
  }
}

// A read may end between the CR and the LF of the longest line allowed.
TEST(ScanReply, LongestLineWithItsCrStillToBeEnded) {
  const std::string longest = "200 " + std::string(kMaxReplyLine - 4, 'x');
  EXPECT_FALSE(ScanReply(longest + "\r").reply.has_value());
  EXPECT_TRUE(ScanReply(longest + "\r\n").reply.has_value());
}

TEST(ScanReply, RefusesALineWithoutCode) {
  EXPECT_THROW(ScanReply("hello\r\n"), ProtocolError);
}

struct HostCase {
  std::string text;
  std::string name;
  std::uint16_t port;
};

class HostAddressTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostAddressTest, TakesAnOptionalPort) {
  HostAddress address = ParseHostAddress(GetParam().text, 21);
  EXPECT_EQ(address.name, GetParam().name);
  EXPECT_EQ(address.port, GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostAddressTest,
                         ::testing::Values(HostCase{"as400.example", "as400.example", 21},
                                           HostCase{"10.1.2.3", "10.1.2.3", 21},
                                           HostCase{"127.0.0.1:2121", "127.0.0.1", 2121},
                                           HostCase{"PUB400.COM:65535", "PUB400.COM", 65535},
                                           HostCase{"", "", 21}));

// The reader over pieces gives what ScanReply gives over the whole, however
// the bytes are cut.
TEST(ReplyReader, AgreesWithScanReplyAtEveryCut) {
  const std::string bytes =
      "220-QTCP at HOST.\r\n220 ready\r\n331 Enter password.\n250-first\r\n  inner\r\n"
      "226 other\r\n250\r\n";
  std::vector<Reply> expected;
  for (std::string_view rest = bytes; !rest.empty();) {
    ReplyScan scan = ScanReply(rest);
    ASSERT_TRUE(scan.reply.has_value());
    expected.push_back(*scan.reply);
    rest.remove_prefix(scan.consumed);
  }
  for (std::size_t piece = 1; piece <= bytes.size(); ++piece) {
    ReplyReader reader;
    std::vector<Reply> taken;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      reader.Append(std::string_view(bytes).substr(at, piece));
      while (std::optional<Reply> reply = reader.Take()) taken.push_back(std::move(*reply));
    }
    ASSERT_EQ(taken.size(), expected.size()) << piece;
    for (std::size_t i = 0; i < taken.size(); ++i) {
      EXPECT_EQ(taken[i].code, expected[i].code) << piece;
      EXPECT_EQ(taken[i].lines, expected[i].lines) << piece;
    }
    EXPECT_TRUE(reader.Empty());
  }
}

TEST(ReplyReader, CapsAWholeReply) {
  ReplyReader reader;
  reader.Append("220-start\r\n");
  const std::string line = std::string(1000, 'x') + "\r\n";
  std::size_t added = 0;
  try {
    for (; added < 2 * kMaxReply; added += line.size()) {
      reader.Append(line);
      EXPECT_FALSE(reader.Take().has_value());
    }
    FAIL() << "an endless reply was taken";
  } catch (const ProtocolError& error) {
    EXPECT_STREQ(error.what(), "The host's reply is longer than 1 MiB.");
  }
  EXPECT_LE(added, kMaxReply);
}

TEST(PassivePort, TakesTheLastTwoNumbers) {
  EXPECT_EQ(PassivePort({227, {"227 Entering Passive Mode (10,1,2,3,19,137)."}}), 5001);
  EXPECT_EQ(PassivePort({227, {"227 =127,0,0,1,0,21"}}), 21);
  for (std::string bad : {"227 Entering Passive Mode.", "227 (1,2,3,4,5)", "227 (1,2,3,4,256,1)",
                          "227 (1,2,3,4,0,0)"}) {
    EXPECT_FALSE(PassivePort({227, {bad}}).has_value()) << bad;
  }
}

TEST(ExtendedPassivePort, TakesThePortBetweenAnyPrintableDelimiters) {
  struct Case {
    std::string line;
    std::optional<std::uint16_t> port;
  };
  const Case cases[] = {
      {"229 Entering Extended Passive Mode (|||6446|)", 6446},
      {"229 Entering Extended Passive Mode (!!!5001!)", 5001},
      {"229 (###65535#).", 65535},
      {"229 Entering Extended Passive Mode (|||0|)", std::nullopt},
      {"229 Entering Extended Passive Mode (|||65536|)", std::nullopt},
      {"229 Entering Extended Passive Mode (|||6446!)", std::nullopt},
      {"229 Entering Extended Passive Mode (||6446|)", std::nullopt},
      {"229 Entering Extended Passive Mode (|||6446|", std::nullopt},
      {"229 Entering Extended Passive Mode (|||-1|)", std::nullopt},
      {"229 Entering Extended Passive Mode (111222|)", std::nullopt},
      {"229 Entering Extended Passive Mode (   21 )", std::nullopt},
      {"229 Entering Extended Passive Mode", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtendedPassivePort({229, {c.line}}), c.port) << c.line;
}

TEST(HostAddress, TakesIpv6InBracketsOrBare) {
  struct Case {
    std::string text;
    std::string name;
    std::uint16_t port;
  };
  const Case cases[] = {
      {"[::1]:2121", "::1", 2121},
      {"[::1]", "::1", 21},
      {"::1", "::1", 21},
      {"fe80::1:2", "fe80::1:2", 21},
      {"[2001:db8::7]:990", "2001:db8::7", 990},
      {"host.example:2121", "host.example", 2121},
      {"10.1.2.3", "10.1.2.3", 21},
  };
  for (const Case& c : cases) {
    const HostAddress address = ParseHostAddress(c.text, 21);
    EXPECT_EQ(address.name, c.name) << c.text;
    EXPECT_EQ(address.port, c.port) << c.text;
  }
  for (std::string bad : {"[::1]:", "[::1]x", "[::1", "[::1]:0", "[]:21"}) {
    EXPECT_THROW(ParseHostAddress(bad, 21), Error) << bad;
  }
}

TEST(HostAddress, RefusesABadPort) {
  for (std::string bad : {"host:", "host:0", "host:65536", "host:21x", "host:-1"}) {
    EXPECT_THROW(ParseHostAddress(bad, 21), Error) << bad;
  }
  try {
    ParseHostAddress("host:ftp", 21);
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(),
                 "The port in the host address \"host:ftp\" must be a number from 1 to 65535.");
  }
}

TEST(MemberPath, JoinsAsGiven) {
  EXPECT_EQ(MemberPath("mylib", "QRPGLESRC", "Ord001"), "mylib/QRPGLESRC.Ord001");
  EXPECT_EQ(MemberPath("LIB", "FILE", ""), "LIB/FILE.");
}

}  // namespace
}  // namespace velmora
