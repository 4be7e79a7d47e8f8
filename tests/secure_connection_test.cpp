// Passive mode, explicit FTP over TLS and the naming format, end to end: the
// operations against the substitute host started with --passive-only, --tls
// and --namefmt 1, and against Debian's vsftpd with PASV and TLS (session
// reuse required, its default). Certificates come from a test CA made with
// the openssl command.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/as400_connection.h"
#include "host/host_error.h"
#include "operations/data_transfer.h"
#include "operations/get_files.h"
#include "operations/put_files.h"
#include "tests/support/expect_throw_msg.h"
#include "tests/support/host_sim.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"
#include "tests/support/vsftpd.h"

namespace velmora {
namespace {

using testing::HostSim;
using testing::HostSimOptions;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::TestCertificates;
using testing::WriteFileBytes;
using Commands = std::vector<std::string>;
using namespace std::chrono_literals;

bool Holds(const Commands& commands, const std::string& command) {
  return std::find(commands.begin(), commands.end(), command) != commands.end();
}

// The host's store with the data file MYLIB/CUSTOMERS and the source file
// MYLIB/QRPGLESRC of two members.
std::string SeededRoot(const TempDir& folder) {
  const std::string root = folder.Path() + "host/";
  WriteFileBytes(root + "MYLIB/CUSTOMERS/file.json", R"({"type": "*DATA", "rcdlen": 40})");
  WriteFileBytes(root + "MYLIB/CUSTOMERS/CUSTOMERS.MBR", "000001 ROSSI\n000002 VERDI\n");
  WriteFileBytes(
      root + "MYLIB/QRPGLESRC/file.json",
      R"({"type": "*SRC", "rcdlen": 112, "members": {"ORD001": {"srctype": "RPGLE",)"
      R"( "text": "Order entry"}, "ORD002": {"srctype": "RPGLE", "text": "Order list"}}})");
  WriteFileBytes(root + "MYLIB/QRPGLESRC/ORD001.MBR", "     H\n     C   EVAL X = 1\n");
  WriteFileBytes(root + "MYLIB/QRPGLESRC/ORD002.MBR", "     H DFTACTGRP(*NO)\n");
  return root;
}

class SubstituteHostModes : public ::testing::Test {
 protected:
  SubstituteHostModes() { std::filesystem::create_directories(Work()); }

  HostSimOptions Options() {
    HostSimOptions options;
    options.users = {"DEVUSER:Secret1"};
    options.root = SeededRoot(folder_);
    return options;
  }
  ConnectionProfile Login(const HostSim& host) const {
    return {.host = host.Address(), .user = "DEVUSER", .password = "Secret1"};
  }
  std::string Work() const { return folder_.Path() + "work/"; }

  TempDir folder_;
  velmora::Run run_;
  TAS400Connection& connection_ = run_.Connection();
};

TEST_F(SubstituteHostModes, PassiveModeWorksWhereActiveModeCannot) {
  HostSimOptions options = Options();
  options.passive_only = true;
  HostSim host(options);
  ConnectionProfile login = Login(host);
  EXPECT_THROW_MSG(GetData(run_, login, Work(), "MYLIB", "CUSTOMERS"), ReplyError,
                   "Unable to open data connection.\r\n");

  login.passive = true;
  EXPECT_EQ(GetData(run_, login, Work(), "MYLIB", "CUSTOMERS").line_count, 2);
  EXPECT_EQ(ReadFileBytes(Work() + "MYLIB/CUSTOMERS.DATA"), "000001 ROSSI\r\n000002 VERDI\r\n");
  GetFilesResult files = GetFiles(run_, login, Work(), "MYLIB", "QRPGLESRC", {"ORD001", "ORD002"});
  EXPECT_EQ(files.member_count, 2);
  EXPECT_EQ(ReadFileBytes(Work() + "MYLIB/QRPGLESRC/ORD001.RPGLE"),
            "     H\r\n     C   EVAL X = 1\r\n");
  EXPECT_EQ(ReadFileBytes(Work() + "MYLIB/QRPGLESRC/ORD002.TEXT"), "Order list\r\n");
  EXPECT_TRUE(Holds(host.TranscriptLines(), "PASV"));
}

// A host whose FTP server starts in naming format 1 takes LIB/FILE.MEMBER
// paths only after SITE NAMEFMT 0.
TEST_F(SubstituteHostModes, NamingFormatOneHostWorksAfterSiteNamefmt) {
  HostSimOptions options = Options();
  options.namefmt = "1";
  HostSim host(options);
  EXPECT_EQ(GetData(run_, Login(host), Work(), "MYLIB", "CUSTOMERS").line_count, 2);
  const Commands dialogue = host.TranscriptLines();
  ASSERT_GE(dialogue.size(), 5u);
  EXPECT_EQ(dialogue[3], "SYST");
  EXPECT_EQ(dialogue[4], "SITE NAMEFMT 0");
}

class SecureSubstituteHost : public SubstituteHostModes {
 protected:
  HostSimOptions TlsOptions() {
    HostSimOptions options = Options();
    options.tls_certificate = certificates_.ServerCertificate();
    options.tls_key = certificates_.ServerKey();
    options.tls_required = true;
    return options;
  }
  ConnectionProfile TlsLogin(const HostSim& host, bool passive) const {
    ConnectionProfile login = Login(host);
    login.tls = true;
    login.passive = passive;
    login.ca_file = certificates_.CaCertificate();
    return login;
  }

  TestCertificates certificates_;
};

TEST_F(SecureSubstituteHost, GetDataAndPutFilesOverTlsInBothModes) {
  HostSim host(TlsOptions());
  std::string trace;
  connection_.SetHooks({.trace = [&](std::string_view line) { trace.append(line).append("\n"); }});
  for (bool passive : {false, true}) {
    const ConnectionProfile login = TlsLogin(host, passive);
    EXPECT_EQ(GetData(run_, login, Work(), "MYLIB", "CUSTOMERS").line_count, 2);
    EXPECT_EQ(ReadFileBytes(Work() + "MYLIB/CUSTOMERS.DATA"), "000001 ROSSI\r\n000002 VERDI\r\n");
    const std::string source = Work() + "UPLOAD" + std::to_string(passive) + ".RPGLE";
    WriteFileBytes(source, "     H NOMAIN\r\n     P X   B\r\n");
    PutFilesResult put = PutFiles(run_, login, {source}, "NEWLIB", "QRPGLESRC");
    EXPECT_EQ(put.members.size(), 1u);
    EXPECT_EQ(
        ReadFileBytes(host.Root() + "NEWLIB/QRPGLESRC/UPLOAD" + std::to_string(passive) + ".MBR"),
        "     H NOMAIN\n     P X   B\n");
  }
  const Commands dialogue = host.TranscriptLines();
  ASSERT_GE(dialogue.size(), 4u);
  EXPECT_EQ(Commands(dialogue.begin(), dialogue.begin() + 4),
            (Commands{"AUTH TLS", "PBSZ 0", "PROT P", "USER DEVUSER"}));
  EXPECT_NE(trace.find("> AUTH TLS\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("* TLS TLSv1."), std::string::npos) << trace;
  EXPECT_NE(trace.find("> PASS ****\n"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("Secret1"), std::string::npos) << trace;
}

TEST_F(SecureSubstituteHost, UntrustedCertificateFailsBeforeUser) {
  HostSim host(TlsOptions());
  ConnectionProfile login = TlsLogin(host, false);
  login.ca_file.clear();
  EXPECT_THROW_MSG(GetData(run_, login, Work(), "MYLIB", "CUSTOMERS"), TlsError,
                   "The certificate of host \"127.0.0.1\" is not trusted: unable to get local "
                   "issuer certificate.");
  EXPECT_FALSE(connection_.Connected());
  EXPECT_EQ(host.TranscriptLines(), (Commands{"AUTH TLS"}));
  EXPECT_FALSE(std::filesystem::exists(Work() + "MYLIB/CUSTOMERS.DATA"));
}

TEST_F(SecureSubstituteHost, CertificateForAnotherAddressFailsBeforeUser) {
  TestCertificates other("127.0.0.2");
  HostSimOptions options = TlsOptions();
  options.tls_certificate = other.ServerCertificate();
  options.tls_key = other.ServerKey();
  HostSim host(options);
  ConnectionProfile login = TlsLogin(host, false);
  login.ca_file = other.CaCertificate();
  EXPECT_THROW_MSG(GetData(run_, login, Work(), "MYLIB", "CUSTOMERS"), TlsError,
                   "The certificate of host \"127.0.0.1\" is for another host: IP address "
                   "mismatch.");
  EXPECT_EQ(host.TranscriptLines(), (Commands{"AUTH TLS"}));
}

// A host without TLS never learns the user or the password: no fallback to
// plain FTP while TLS is asked for.
TEST_F(SecureSubstituteHost, PlainHostRefusingAuthGetsNoUser) {
  HostSim host(Options());
  EXPECT_THROW(GetData(run_, TlsLogin(host, false), Work(), "MYLIB", "CUSTOMERS"), TlsError);
  EXPECT_EQ(host.TranscriptLines(), (Commands{"AUTH TLS"}));
}

class VsftpdOverTls : public ::testing::Test {
 protected:
  VsftpdOverTls()
      : server_(testing::VsftpdTls{certificates_.ServerCertificate(), certificates_.ServerKey()}) {
    WriteFileBytes(server_.Root() + "MYLIB/CUSTOMERS.CUSTOMERS", "REC1  \nREC2\n");
    std::filesystem::permissions(server_.Root() + "MYLIB", std::filesystem::perms::all);
  }
  ConnectionProfile Login() const {
    return {.host = server_.Address(),
            .user = testing::Vsftpd::kUser,
            .password = "unused",
            .passive = true,
            .tls = true,
            .ca_file = certificates_.CaCertificate()};
  }

  TestCertificates certificates_;
  testing::Vsftpd server_;
  TempDir work_;
  velmora::Run run_;
  TAS400Connection& connection_ = run_.Connection();
};

TEST_F(VsftpdOverTls, GetAndSetDataInPassiveMode) {
  DataTransferResult got = GetData(run_, Login(), work_.Path(), "MYLIB", "CUSTOMERS");
  EXPECT_EQ(got.line_count, 2);
  EXPECT_EQ(ReadFileBytes(work_.Path() + "MYLIB/CUSTOMERS.DATA"), "REC1  \r\nREC2\r\n");
  WriteFileBytes(work_.Path() + "MYLIB/CUSTOMERS.DATA", "NEW1\r\nNEW2\r\nNEW3\r\n");
  SetData(run_, Login(), work_.Path(), "MYLIB", "CUSTOMERS");
  EXPECT_EQ(ReadFileBytes(server_.Root() + "MYLIB/CUSTOMERS.CUSTOMERS"), "NEW1\nNEW2\nNEW3\n");
  // vsftpd is no IBM i: it gets no SITE subcommand.
  const std::string log = server_.Log();
  EXPECT_NE(log.find("\"AUTH TLS\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"EPSV\""), std::string::npos) << log;
  EXPECT_EQ(log.find("\"SITE"), std::string::npos) << log;
}

TEST_F(VsftpdOverTls, UntrustedCertificateFailsBeforeUser) {
  ConnectionProfile login = Login();
  login.ca_file.clear();
  EXPECT_THROW_MSG(GetData(run_, login, work_.Path(), "MYLIB", "CUSTOMERS"), TlsError,
                   "The certificate of host \"127.0.0.1\" is not trusted: unable to get local "
                   "issuer certificate.");
  const std::string log = server_.Log();
  EXPECT_EQ(log.find("\"USER"), std::string::npos) << log;
}

// A CA file is read only when it is a regular file of at most 1 MiB, before
// the host is contacted: a FIFO that no one writes would block the open.
TEST(CaFile, OnlyASmallRegularFileIsReadAndBeforeConnecting) {
  TempDir folder;
  const std::string fifo = folder.Path() + "ca.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = folder.Path() + "large.pem";
  WriteFileBytes(large, std::string((std::size_t{1} << 20) + 1, 'A'));
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {fifo, "The certificate file cannot be read: Cannot open file \"" + fifo +
                 "\". Not a regular file."},
      {large, "The certificate file \"" + large + "\" cannot be read: it is larger than 1 MiB."},
  };
  for (const Case& c : cases) {
    // Nothing listens there: a connection attempt would be refused instead.
    velmora::Run run;
    TAS400Connection& connection = run.Connection();
    connection.Profile.host = "127.0.0.1:1";
    connection.Profile.tls = true;
    connection.Profile.ca_file = c.path;
    EXPECT_THROW_MSG(connection.Connect(1000ms), TlsError, c.message);
    EXPECT_FALSE(connection.Connected());
  }
}

// A stand-in for a host that refuses PBSZ after a good handshake: reports
// its port as hostsim does and keeps each command line it reads in the
// transcript, over TLS after AUTH TLS.
constexpr std::string_view kPbszRefusing = R"(import os, socket, ssl, sys
args = sys.argv[1:]
here = os.path.dirname(sys.argv[0])
transcript = open(args[args.index("--transcript") + 1], "w")
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen()
print("listening on 127.0.0.1:%d" % server.getsockname()[1], flush=True)
connection, _ = server.accept()
connection.sendall(b"220 ready\r\n")
line = b""
while not line.endswith(b"\n"):
    line += connection.recv(1)
transcript.write(line.decode().rstrip("\r\n") + "\n")
transcript.flush()
connection.sendall(b"234 AUTH TLS OK.\r\n")
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(os.path.join(here, "cert.pem"), os.path.join(here, "key.pem"))
tls = context.wrap_socket(connection, server_side=True)
lines = tls.makefile("rb")
for line in lines:
    transcript.write(line.decode().rstrip("\r\n") + "\n")
    transcript.flush()
    tls.sendall(b"500 PBSZ not supported.\r\n")
)";

TEST(SecureLogin, RefusedPbszSaysItWasPartOfSettingUpTls) {
  const TestCertificates certificates;
  TempDir scripts;
  scripts.Write("cert.pem", ReadFileBytes(certificates.ServerCertificate()));
  scripts.Write("key.pem", ReadFileBytes(certificates.ServerKey()));
  scripts.Write("refuse_pbsz.py", std::string(kPbszRefusing));
  HostSim host({.program = scripts.Path() + "refuse_pbsz.py"});
  velmora::Run run;
  TAS400Connection& connection = run.Connection();
  connection.Profile.host = host.Address();
  connection.Profile.user = "DEVUSER";
  connection.Profile.password = "Secret1";
  connection.Profile.tls = true;
  connection.Profile.ca_file = certificates.CaCertificate();
  EXPECT_THROW_MSG(connection.Connect(1000ms), TlsError,
                   "Host \"127.0.0.1\" refused PBSZ 0, a step of setting up TLS: PBSZ not "
                   "supported.");
  EXPECT_FALSE(connection.Connected());
  EXPECT_EQ(host.TranscriptLines(), (Commands{"AUTH TLS", "PBSZ 0"}));
}

}  // namespace
}  // namespace velmora
