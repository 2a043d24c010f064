/*
 * A test HTTP client over a single TCP socket, bound to a chosen loopback source address so that
 * the server sees distinct clients, and connected to the server's port on 127.0.0.1. Each sending
 * method opens the socket when none is open. Raw closes it when an answer says close or none
 * arrives, while Trickle always closes it. Send formats a request and hands it to Raw, which
 * writes all of it and then calls Read. Read parses one response out of pending_, which keeps any
 * bytes received beyond the previous answer, so consecutive responses on a kept-alive connection
 * stay apart. Inflate decompresses bodies through zlib.
 */
#include "tests/web/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <stdexcept>
#include <utility>

HttpClient::HttpClient(int port, std::string from) : port_(port), from_(std::move(from)) {}
HttpClient::~HttpClient() {
  if (fd_ >= 0) ::close(fd_);
}

void HttpClient::Connect() {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, from_.c_str(), &local.sin_addr);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port_));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) < 0 ||
      ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
    ::close(fd_);
    fd_ = -1;  // the next request tries again
    throw std::runtime_error("cannot connect from " + from_ + " to the test server");
  }
  // Leftover bytes from an earlier connection would otherwise be parsed as this connection's
  // answer.
  pending_.clear();
}

ClientResponse HttpClient::Send(const std::string& method, const std::string& target,
                                const std::vector<std::pair<std::string, std::string>>& headers,
                                const std::string& body) {
  std::string request = method + " " + target + " HTTP/1.1\r\nHost: localhost\r\n";
  for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
  // A POST always carries a Content-Length, 0 when it has no body; other methods send one only
  // with a body.
  if (!body.empty() || method == "POST")
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  request += "\r\n" + body;
  return Raw(request);
}

ClientResponse HttpClient::Raw(const std::string& bytes) {
  if (fd_ < 0) Connect();
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may close early (413): read its answer
    sent += static_cast<size_t>(n);
  }
  ClientResponse r = Read();
  // Status 0 means no complete header block arrived. Closing here makes the next request reconnect
  // through Connect.
  if (r.status == 0 || r.Header("connection") == "close") {
    ::close(fd_);
    fd_ = -1;
  }
  return r;
}

ClientResponse HttpClient::Trickle(const std::string& bytes, int pauseMs, std::size_t& sent) {
  if (fd_ < 0) Connect();
  // Before each byte, poll waits up to pauseMs; any readiness or error stops the loop, leaving
  // sent at the number of bytes already delivered.
  for (sent = 0; sent < bytes.size(); ++sent) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, pauseMs) != 0) break;  // the server answered or closed
    if (::send(fd_, bytes.data() + sent, 1, MSG_NOSIGNAL) != 1) break;
  }
  ClientResponse r = Read();
  ::close(fd_);
  fd_ = -1;
  return r;
}

void HttpClient::SendPart(const std::string& bytes) {
  if (fd_ < 0) Connect();
  ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

bool HttpClient::Answered() const {
  pollfd p{fd_, POLLIN, 0};
  // A closed client counts as answered; a timeout of 0 keeps poll from blocking.
  return fd_ < 0 || ::poll(&p, 1, 0) != 0;
}

ClientResponse HttpClient::Read() {
  ClientResponse r;
  auto fill = [&] {
    char buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<size_t>(n));
    return true;
  };
  size_t end;
  while ((end = pending_.find("\r\n\r\n")) == std::string::npos)
    if (!fill()) return r;
  const std::string head = pending_.substr(0, end);
  pending_.erase(0, end + 4);
  size_t line = head.find("\r\n");
  // The status sits at characters 9 to 11 of the status line; "HTTP/1.1 413 ..." gives 413.
  r.status = std::stoi(head.substr(9, 3));
  // line points at the CRLF that ends the previous line, so each field starts two characters past
  // it; lines without a colon are skipped.
  while (line != std::string::npos) {
    const size_t next = head.find("\r\n", line + 2);
    const std::string field =
        head.substr(line + 2, next == std::string::npos ? std::string::npos : next - line - 2);
    const size_t colon = field.find(':');
    if (colon != std::string::npos) {
      std::string name = field.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = field.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      if (name == "set-cookie") r.setCookies.push_back(value);
      r.headers[name] = value;
    }
    line = next;
  }
  // With no Content-Length the body is empty, and any further bytes stay in pending_ for the next
  // Read.
  const size_t length =
      r.headers.contains("content-length") ? std::stoul(r.headers["content-length"]) : 0;
  // If the server closes early, the body is whatever arrived, since substr stops at the end of
  // pending_.
  while (pending_.size() < length)
    if (!fill()) break;
  r.body = pending_.substr(0, length);
  pending_.erase(0, length);
  return r;
}

std::string Inflate(const std::string& compressed) {
  z_stream s{};
  inflateInit2(&s, 15 + 32);
  std::string out;
  char buffer[65536];
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  s.avail_in = static_cast<uInt>(compressed.size());
  int rc;
  // Each pass drains up to 64 KiB of output and repeats while inflate reports progress. The
  // stream's end leaves the loop normally; an error or truncated input ends it with another code
  // and throws after cleanup.
  do {
    s.next_out = reinterpret_cast<Bytef*>(buffer);
    s.avail_out = sizeof buffer;
    rc = inflate(&s, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - s.avail_out);
  } while (rc == Z_OK);
  inflateEnd(&s);
  if (rc != Z_STREAM_END) throw std::runtime_error("not a compressed body");
  return out;
}
