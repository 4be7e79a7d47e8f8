// IPv6: GetData and SetData against Debian's vsftpd listening on ::1, in
// active mode (EPRT) and passive mode (EPSV), with the host field as
// "[::1]:PORT"; and the order in which a name's addresses are tried.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/as400_connection.h"
#include "host/control_connection.h"
#include "operations/data_transfer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vsftpd.h"

namespace velmora {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::Vsftpd;
using testing::WriteFileBytes;

TEST(ConnectOrder, Ipv4AddressesFirstThenIpv6EachOnceInTheResolversOrder) {
  const auto a = [](const char* text) { return asio::ip::make_address(text); };
  EXPECT_EQ(
      InConnectOrder({a("2001:db8::1"), a("192.0.2.7"), a("::1"), a("192.0.2.1"), a("192.0.2.7")}),
      (std::vector<asio::ip::address>{a("192.0.2.7"), a("192.0.2.1"), a("2001:db8::1"), a("::1")}));
  EXPECT_EQ(InConnectOrder({a("::1")}), (std::vector<asio::ip::address>{a("::1")}));
  EXPECT_TRUE(InConnectOrder({}).empty());
}

TEST(Ipv6Connection, GetAndSetDataAgainstVsftpdOnIpv6Loopback) {
  struct Case {
    bool passive;
    const char* data_command;
  };
  for (const Case& c : {Case{false, "\"EPRT |2|::1|"}, Case{true, "\"EPSV\""}}) {
    SCOPED_TRACE(c.passive ? "passive" : "active");
    Vsftpd server(std::nullopt, Vsftpd::Family::kIpv6);
    std::filesystem::create_directories(server.Root() + "MYLIB");
    std::filesystem::permissions(server.Root() + "MYLIB", std::filesystem::perms::all);
    WriteFileBytes(server.Root() + "MYLIB/CUSTOMERS.CUSTOMERS", "REC1  \nREC2\n");
    TempDir work;
    velmora::Run run;
    TAS400Connection& connection = run.Connection();
    const ConnectionProfile login{
        .host = server.Address(), .user = Vsftpd::kUser, .passive = c.passive};
    EXPECT_EQ(GetData(run, login, work.Path(), "MYLIB", "CUSTOMERS").line_count, 2);
    EXPECT_EQ(ReadFileBytes(work.Path() + "MYLIB/CUSTOMERS.DATA"), "REC1  \r\nREC2\r\n");
    WriteFileBytes(work.Path() + "MYLIB/CUSTOMERS.DATA", "NEW1\r\nNEW2\r\n");
    SetData(run, login, work.Path(), "MYLIB", "CUSTOMERS");
    EXPECT_EQ(ReadFileBytes(server.Root() + "MYLIB/CUSTOMERS.CUSTOMERS"), "NEW1\nNEW2\n");
    connection.Disconnect();
    const std::string log = server.Log();
    EXPECT_NE(log.find(c.data_command), std::string::npos) << log;
    EXPECT_EQ(log.find("\"PORT"), std::string::npos) << log;
    EXPECT_EQ(log.find("\"PASV"), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace velmora
