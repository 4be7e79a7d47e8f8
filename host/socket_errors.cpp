// Socket error numbers and texts.
#include "host/socket_errors.h"

#include <asio/error.hpp>

#include "host/host_error.h"

namespace velmora {
namespace {

struct KnownError {
  std::error_code error;
  int number;
  const char* text;
};

const KnownError* Find(const std::error_code& error) {
  static const KnownError known[] = {
      {asio::error::host_not_found, 11001, "Host not found."},
      {asio::error::host_not_found_try_again, 11002, "Non-authoritative response: Host not found."},
      {asio::error::no_data, 11004, "Valid name, no data record of requested type."},
      {asio::error::connection_refused, 10061, "Connection refused."},
      {asio::error::timed_out, 10060, "Connection timed out."},
      {asio::error::connection_reset, 10054, "Connection reset by peer."},
      {asio::error::broken_pipe, 10054, "Connection reset by peer."},
      {asio::error::connection_aborted, 10053, "Software caused connection abort."},
      {asio::error::network_down, 10050, "Network is down."},
      {asio::error::network_unreachable, 10051, "Network is unreachable."},
      {asio::error::host_unreachable, 10065, "No route to host."},
      {asio::error::address_in_use, 10048, "Address already in use."},
      {asio::error::not_connected, 10057, "Socket is not connected."},
      {asio::error::shut_down, 10058, "Cannot send or receive after socket is closed."},
  };
  for (const KnownError& entry : known) {
    if (entry.error == error) return &entry;
  }
  return nullptr;
}

}  // namespace

int SocketErrorNumber(const std::error_code& error) {
  const KnownError* known = Find(error);
  return known ? known->number : error.value();
}

std::string SocketErrorText(const std::error_code& error) {
  if (const KnownError* known = Find(error)) return known->text;
  std::string text = error.message();
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

void ThrowSocketError(const std::error_code& error) {
  if (error == asio::error::eof) throw ConnectionClosedError();
  throw SocketError(SocketErrorNumber(error), SocketErrorText(error));
}

}  // namespace velmora
