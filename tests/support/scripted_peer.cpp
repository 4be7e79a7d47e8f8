// The scripted peer: one accepted control connection per peer, served by the
// script on the peer's thread; all records are shared with the test's thread
// under a mutex.
#include "tests/support/scripted_peer.h"

#include <algorithm>
#include <asio/ip/address_v4.hpp>
#include <cctype>
#include <charconv>
#include <mutex>
#include <system_error>

namespace velmora::testing {

namespace detail {

// This holds what the peer thread and the test thread share. It sits behind a unique_ptr so its
// address stays fixed for the thread, the session and each DataLink. io must be declared before
// acceptor, which is built on io's context.
struct PeerRecord {
  explicit PeerRecord(std::chrono::milliseconds limit) : io(limit), acceptor(io.Context()) {}

  void AddCommand(const std::string& command) {
    std::lock_guard lock(mutex);
    commands.push_back(command);
  }
  void AddData(std::string_view bytes) {
    std::lock_guard lock(mutex);
    data.append(bytes);
  }
  void AddFailure(std::string failure) {
    std::lock_guard lock(mutex);
    failures.push_back(std::move(failure));
  }

  BoundedIo io;
  asio::ip::tcp::acceptor acceptor;
  // The mutex guards commands, data and failures, which the peer thread appends to while the test
  // thread takes copies.
  mutable std::mutex mutex;
  std::vector<std::string> commands;
  std::string data;
  std::vector<std::string> failures;
};

}  // namespace detail

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// "PORT h1,h2,h3,h4,p1,p2" as an endpoint; nothing when malformed.
std::optional<asio::ip::tcp::endpoint> ParsePort(std::string_view command) {
  std::string_view rest = command.substr(5);
  unsigned values[6];
  for (int i = 0; i < 6; ++i) {
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), values[i]);
    if (error != std::errc() || values[i] > 255) return std::nullopt;
    rest.remove_prefix(end - rest.data());
    if (i < 5) {
      if (rest.empty() || rest.front() != ',') return std::nullopt;
      rest.remove_prefix(1);
    }
  }
  if (!rest.empty()) return std::nullopt;
  const asio::ip::address_v4 address(asio::ip::address_v4::bytes_type{
      static_cast<unsigned char>(values[0]), static_cast<unsigned char>(values[1]),
      static_cast<unsigned char>(values[2]), static_cast<unsigned char>(values[3])});
  return asio::ip::tcp::endpoint(address, static_cast<std::uint16_t>(values[4] * 256 + values[5]));
}

void CloseInOrder(asio::ip::tcp::socket& socket) {
  std::error_code ignored;
  // Sending FIN first lets the client read every byte sent so far and then end of data.
  socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  socket.close(ignored);
}

void CloseWithReset(asio::ip::tcp::socket& socket) {
  std::error_code ignored;
  // A zero linger time makes close send RST and drop unsent bytes, so the client sees a reset
  // instead of an orderly end.
  socket.set_option(asio::socket_base::linger(true, 0), ignored);
  socket.close(ignored);
}

}  // namespace

void DataLink::Send(std::string_view bytes) {
  record_->io.Write(socket_, bytes, "sending on the data connection");
}

std::string DataLink::ReceiveAll() {
  // One deadline covers the whole receive, not each read. Each chunk is recorded as it arrives, so
  // ReceivedData shows what came even if a later read throws.
  const auto deadline = record_->io.Deadline();
  std::string received;
  for (;;) {
    const std::size_t before = received.size();
    const bool more =
        record_->io.ReadSome(socket_, received, "receiving on the data connection", deadline);
    record_->AddData(std::string_view(received).substr(before));
    if (!more) return received;
  }
}

std::string DataLink::Receive(std::size_t count) {
  const auto deadline = record_->io.Deadline();
  std::string received;
  // Reading stops once count bytes are held or the connection ends, so the result can be shorter
  // than count.
  while (received.size() < count) {
    const std::size_t before = received.size();
    const bool more =
        record_->io.ReadSome(socket_, received, "receiving on the data connection", deadline);
    record_->AddData(std::string_view(received).substr(before));
    if (!more) break;
  }
  return received;
}

void DataLink::Close() {
  CloseInOrder(socket_);
}

void DataLink::Reset() {
  CloseWithReset(socket_);
}

void PeerSession::Send(std::string_view raw) {
  record_.io.Write(control_, raw, "sending a reply");
}

void PeerSession::Reply(std::string_view line) {
  Send(std::string(line).append(kLineEnd));
}

std::string PeerSession::ReadCommand() {
  const auto deadline = record_.io.Deadline();
  for (;;) {
    // pending_ keeps the bytes past one command, so commands the client sends together are handed
    // out one per call, each recorded before it is checked.
    const std::size_t end = pending_.find(kLineEnd);
    if (end != std::string::npos) {
      std::string command = pending_.substr(0, end);
      pending_.erase(0, end + kLineEnd.size());
      record_.AddCommand(command);
      // Every PORT is parsed here, whatever the script expected. A malformed one is recorded as a
      // failure and clears port_, so a later OpenData throws.
      if (command.starts_with("PORT ")) {
        port_ = ParsePort(command);
        if (!port_) Fail("malformed PORT command \"" + command + "\"");
      }
      return command;
    }
    if (!record_.io.ReadSome(control_, pending_, "reading a command", deadline)) {
      throw WaitFailed("reading a command: the client closed the control connection" +
                       (pending_.empty() ? std::string() : " after \"" + pending_ + "\""));
    }
  }
}

void PeerSession::Expect(std::string_view command) {
  const std::string received = ReadCommand();
  // A mismatch is recorded, not thrown, so the script goes on and Finish reports every mismatch
  // together.
  if (received != command) {
    Fail("expected \"" + std::string(command) + "\", received \"" + received + "\"");
  }
}

std::string PeerSession::ExpectPrefix(std::string_view prefix) {
  std::string received = ReadCommand();
  if (!received.starts_with(prefix)) {
    Fail("expected a command starting with \"" + std::string(prefix) + "\", received \"" +
         received + "\"");
  }
  return received;
}

void PeerSession::Login() {
  Reply("220-QTCP at VELMORA.DEMO.");
  Reply("220 Connection will close if idle more than 5 minutes.");
  std::string user = ExpectPrefix("USER ");
  user.erase(0, std::min<std::size_t>(5, user.size()));
  // The name is shown upper-cased in the 230 reply, so "USER tester" gets "230 TESTER logged on.".
  // The password is never checked.
  for (char& c : user) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Reply("331 Enter password.");
  ExpectPrefix("PASS ");
  Reply("230 " + user + " logged on.");
  // After the login the client must send a TYPE, then SYST, then SITE NAMEFMT 0, in exactly this
  // order.
  const std::string type = ReadCommand();
  if (!AnswerType(type)) {
    Fail("expected \"TYPE A\", \"TYPE C n\" or \"TYPE I\", received \"" + type + "\"");
  }
  Expect("SYST");
  Reply("215  OS/400 is the remote operating system. The TCP/IP version is \"V7R5M0\".");
  Expect("SITE NAMEFMT 0");
  Reply("250  Now using naming format \"0\".");
}

void PeerSession::ExpectType(std::string_view type) {
  const std::string received = ReadCommand();
  if (received != type) {
    Fail("expected \"" + std::string(type) + "\", received \"" + received + "\"");
  }
  // The type is answered even after a mismatch, so the client still gets a reply.
  AnswerType(received);
}

bool PeerSession::AnswerType(const std::string& type) {
  if (type == "TYPE A") {
    Reply("200 Representation type is ASCII nonprint.");
  } else if (type == "TYPE I") {
    Reply("200 Representation type is binary IMAGE.");
  } else if (type.starts_with("TYPE C ")) {
    // The CCSID is echoed as sent: "TYPE C 850" gets "200 Representation type is CCSID 850.".
    Reply("200 Representation type is CCSID " + type.substr(7) + ".");
  } else {
    Reply("501 Unknown type.");
    return false;
  }
  return true;
}

void PeerSession::ExpectPort() {
  ExpectPrefix("PORT ");
  Reply("200 PORT subcommand request successful.");
}

DataLink PeerSession::OpenData(const std::string& source_address) {
  if (!port_) throw std::logic_error("opening the data connection: no valid PORT command received");
  asio::ip::tcp::socket data(record_.io.Context());
  if (!source_address.empty()) {
    // A source address means binding that IPv4 address, with port 0 so the system picks the port,
    // before connecting to the PORT endpoint. The socket must be opened before bind.
    data.open(asio::ip::tcp::v4());
    data.bind({asio::ip::make_address_v4(source_address), 0});
  }
  record_.io.Connect(data, *port_, "opening the data connection");
  return DataLink(record_, std::move(data));
}

void PeerSession::ExpectPasv(std::string_view named_address) {
  Expect("PASV");
  // This opens a new loopback listener on a system-chosen port. The port goes out as high and low
  // byte, so 50000 appears as 195,80 after named_address, which is sent as given.
  passive_.emplace(record_.io.Context(),
                   asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  const std::uint16_t port = passive_->local_endpoint().port();
  Reply("227 Entering Passive Mode (" + std::string(named_address) + "," +
        std::to_string(port >> 8) + "," + std::to_string(port & 0xFF) + ").");
}

void PeerSession::ExpectEpsv(char delimiter) {
  Expect("EPSV");
  passive_.emplace(record_.io.Context(),
                   asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  const std::string d(3, delimiter);
  Reply("229 Entering Extended Passive Mode (" + d +
        std::to_string(passive_->local_endpoint().port()) + delimiter + ").");
}

DataLink PeerSession::AcceptData() {
  if (!passive_) throw std::logic_error("accepting the data connection: no PASV or EPSV received");
  asio::ip::tcp::socket data = record_.io.Accept(*passive_, "accepting the data connection");
  // Each PASV or EPSV serves one data connection, because the listener is dropped after its
  // accept.
  passive_.reset();
  return DataLink(record_, std::move(data));
}

void PeerSession::WaitForClose() {
  const auto deadline = record_.io.Deadline();
  for (;;) {
    // Commands still arriving are only recorded, not checked. The loop ends at end of stream, and
    // a reset from the client counts as that end.
    for (std::size_t end; (end = pending_.find(kLineEnd)) != std::string::npos;) {
      record_.AddCommand(pending_.substr(0, end));
      pending_.erase(0, end + kLineEnd.size());
    }
    bool more = false;
    try {
      more = record_.io.ReadSome(control_, pending_, "waiting for the client to close", deadline);
    } catch (const std::system_error& error) {
      if (error.code() != asio::error::connection_reset) throw;
    }
    if (!more) break;
  }
  if (!pending_.empty()) record_.AddCommand(pending_);
  pending_.clear();
  std::error_code ignored;
  control_.close(ignored);
}

void PeerSession::Drop() {
  std::error_code ignored;
  // Both directions are shut down before closing, which gives an orderly end, as against the RST
  // that Reset sends.
  control_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  control_.close(ignored);
}

void PeerSession::Reset() {
  CloseWithReset(control_);
}

void PeerSession::Stall(std::chrono::milliseconds duration) {
  record_.io.Sleep(duration);
}

void PeerSession::Fail(std::string message) {
  record_.AddFailure(std::move(message));
}

ScriptedPeer::ScriptedPeer(std::function<void(PeerSession&)> script,
                           std::chrono::milliseconds wait_limit)
    : record_(std::make_unique<detail::PeerRecord>(wait_limit)) {
  // Port 0 on loopback lets the system pick a free port. The acceptor listens before the thread
  // starts, so Address is usable and a client can connect as soon as the constructor returns.
  const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), 0);
  asio::ip::tcp::acceptor& acceptor = record_->acceptor;
  acceptor.open(endpoint.protocol());
  acceptor.bind(endpoint);
  acceptor.listen();
  port_ = acceptor.local_endpoint().port();

  std::promise<void> done;
  done_ = done.get_future();
  // The thread gets the raw record pointer; the destructor or Finish joins it before record_ is
  // freed.
  thread_ = std::thread(
      [record = record_.get(), script = std::move(script), done = std::move(done)]() mutable {
        try {
          asio::ip::tcp::socket control =
              record->io.Accept(record->acceptor, "waiting for the client to connect");
          std::error_code ignored;
          // Only one control connection is served, because the acceptor closes once it has
          // accepted.
          record->acceptor.close(ignored);
          PeerSession session(*record, std::move(control));
          script(session);
        } catch (const std::exception& error) {
          record->AddFailure(std::string("script stopped: ") + error.what());
        } catch (...) {
          record->AddFailure("script stopped by an exception of unknown type");
        }
        // This is reached whether the script returns or throws, so done becomes ready on both
        // paths.
        done.set_value();
      });
}

ScriptedPeer::~ScriptedPeer() {
  // A live thread remains here only when Finish was not called; io is aborted before the join.
  if (thread_.joinable()) {
    record_->io.Abort();
    thread_.join();
  }
}

std::string ScriptedPeer::Address() const {
  return "127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> ScriptedPeer::Commands() const {
  std::lock_guard lock(record_->mutex);
  return record_->commands;
}

std::string ScriptedPeer::ReceivedData() const {
  std::lock_guard lock(record_->mutex);
  return record_->data;
}

std::vector<std::string> ScriptedPeer::Finish() {
  if (thread_.joinable()) {
    // Each wait of the script is bounded by the limit; allow a script a few.
    const auto allowance = record_->io.Limit() * 6;
    if (done_.wait_for(allowance) != std::future_status::ready) {
      record_->AddFailure("the script did not end within " + std::to_string(allowance.count()) +
                          " ms");
      record_->io.Abort();
    }
    thread_.join();
  }
  std::lock_guard lock(record_->mutex);
  return record_->failures;
}

::testing::AssertionResult PeerFinishedOk(const char* expression, ScriptedPeer& peer) {
  // This is a predicate-format function for EXPECT_PRED_FORMAT1, where expression is the
  // argument's source text. A failure lists the peer's failures and then every command it
  // received.
  const std::vector<std::string> failures = peer.Finish();
  if (failures.empty()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult result = ::testing::AssertionFailure();
  result << expression << " reported:";
  for (const std::string& failure : failures) result << "\n  " << failure;
  result << "\ncommands received:";
  for (const std::string& command : peer.Commands()) result << "\n  " << command;
  return result;
}

}  // namespace velmora::testing
