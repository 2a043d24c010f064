// The only source that includes Boost.Beast: it parses requests and writes
// responses over a plain blocking socket of ours (Beast's own sync streams
// offer no read timeout).
#include "platform/web/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "platform/web/compressor.h"

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

namespace {

// A connected socket as a Beast SyncStream. A read gives up after the idle
// time; once a request's first byte is in, the whole request must arrive
// within the deadline, however slowly it trickles.
class TimedSocket {
 public:
  using Clock = std::chrono::steady_clock;

  TimedSocket(int fd, int idleMs, int deadlineMs)
      : fd_(fd), idleMs_(idleMs), deadline_(std::chrono::milliseconds(deadlineMs)) {
    timeval send{deadlineMs / 1000, (deadlineMs % 1000) * 1000};  // a reader that never reads
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send);
  }

  // Waits for the next request; started: some of it has been read already.
  void NextRequest(bool started) {
    inRequest_ = started;
    if (started) due_ = Clock::now() + deadline_;
  }
  // Part of a request has arrived (so a timeout cut it short).
  bool InRequest() const { return inRequest_; }

  template <class Buffers>
  std::size_t read_some(const Buffers& buffers, beast::error_code& ec) {
    ec = {};
    auto buffer = *net::buffer_sequence_begin(buffers);
    int waitMs = idleMs_;
    if (inRequest_) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(due_ - Clock::now()).count();
      waitMs = static_cast<int>(std::clamp<long long>(left, 0, idleMs_));
    }
    pollfd p{fd_, POLLIN, 0};
    const int ready = waitMs > 0 ? ::poll(&p, 1, waitMs) : 0;
    if (ready == 0) {
      ec = net::error::timed_out;
      return 0;
    }
    if (ready < 0) {
      ec = beast::error_code(errno, beast::system_category());
      return 0;
    }
    const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
    if (n == 0) ec = net::error::eof;
    if (n < 0) ec = beast::error_code(errno, beast::system_category());
    if (n > 0 && !inRequest_) NextRequest(true);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  template <class Buffers>
  std::size_t read_some(const Buffers& buffers) {
    beast::error_code ec;
    const std::size_t n = read_some(buffers, ec);
    if (ec) throw beast::system_error(ec);
    return n;
  }
  template <class Buffers>
  std::size_t write_some(const Buffers& buffers, beast::error_code& ec) {
    ec = {};
    std::size_t total = 0;
    for (auto it = net::buffer_sequence_begin(buffers); it != net::buffer_sequence_end(buffers);
         ++it) {
      net::const_buffer b = *it;
      const char* data = static_cast<const char*>(b.data());
      std::size_t left = b.size();
      while (left > 0) {
        const ssize_t n = ::send(fd_, data, left, MSG_NOSIGNAL);
        if (n < 0) {
          if (errno == EINTR) continue;  // EAGAIN: the send timeout passed
          ec = beast::error_code(errno, beast::system_category());
          return total;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
        total += static_cast<std::size_t>(n);
      }
    }
    return total;
  }
  template <class Buffers>
  std::size_t write_some(const Buffers& buffers) {
    beast::error_code ec;
    const std::size_t n = write_some(buffers, ec);
    if (ec) throw beast::system_error(ec);
    return n;
  }

 private:
  int fd_;
  int idleMs_;
  Clock::duration deadline_;
  Clock::time_point due_;
  bool inRequest_ = false;
};

// An IPv4 client shows as 192.0.2.1, not as its IPv6-mapped form.
std::string AddressText(const std::array<unsigned char, 16>& address) {
  in6_addr a;
  std::copy(address.begin(), address.end(), a.s6_addr);
  char text[INET6_ADDRSTRLEN] = "";
  if (IN6_IS_ADDR_V4MAPPED(&a))
    ::inet_ntop(AF_INET, a.s6_addr + 12, text, sizeof text);
  else
    ::inet_ntop(AF_INET6, &a, text, sizeof text);
  return text;
}

bool Compressible(const HttpResponse& r) {
  return r.compressible && r.body.size() >= 256 &&
         (r.contentType.starts_with("text/") || r.contentType.starts_with("application/json") ||
          r.contentType.starts_with("application/javascript") ||
          r.contentType.starts_with("image/svg"));
}

void WriteResponse(TimedSocket& socket, const HttpResponse& r, std::string_view acceptEncoding,
                   bool keepAlive, bool headOnly, beast::error_code& ec) {
  http::response<http::string_body> res{static_cast<http::status>(r.status), 11};
  res.set(http::field::server, "Tramonda");
  res.set(http::field::content_type, r.contentType);
  for (const auto& [name, value] : r.headers) res.insert(name, value);
  const ContentEncoding encoding =
      Compressible(r) ? ChooseEncoding(acceptEncoding) : ContentEncoding::Identity;
  if (encoding != ContentEncoding::Identity) {
    res.set(http::field::content_encoding, EncodingName(encoding));
    res.set(http::field::vary, "Accept-Encoding");
    res.body() =
        r.compressedForms ? r.compressedForms->Get(r.body, encoding) : Compress(r.body, encoding);
  } else {
    res.body() = r.body;
  }
  res.keep_alive(keepAlive);
  res.prepare_payload();
  if (headOnly) {  // HEAD: the length of the body, not the body
    http::response_serializer<http::string_body> serializer{res};
    http::write_header(socket, serializer, ec);
    return;
  }
  http::write(socket, res, ec);
}

void Log(const HttpRequest& request, int status, std::size_t bytes,
         std::chrono::steady_clock::time_point start) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  const std::string path(request.Path().substr(0, 200));
  std::fprintf(stderr, "%s %s %d %zu %.1fms\n", request.method.c_str(), path.c_str(), status, bytes,
               us / 1000.0);
}

}  // namespace

HttpServer::HttpServer(const WebSettings& settings, Handler handler)
    : settings_(settings), handler_(std::move(handler)) {
  listener_ = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("cannot open a socket");
  const int on = 1, off = 0;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  ::setsockopt(listener_, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_any;
  address.sin6_port = htons(static_cast<uint16_t>(settings.port));
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ||
      ::listen(listener_, 512) < 0) {
    ::close(listener_);
    throw std::runtime_error("cannot listen on port " + std::to_string(settings.port));
  }
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin6_port);
  acceptor_ = std::thread([this] { Accept(); });
}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Stop() {
  if (stopping_.exchange(true)) return;
  ::shutdown(listener_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  ::close(listener_);
  std::unique_lock lock(mutex_);
  for (const auto& [fd, peer] : connections_) ::shutdown(fd, SHUT_RDWR);
  idle_.wait(lock, [this] { return connections_.empty(); });
}

void HttpServer::Accept() {
  while (!stopping_) {
    sockaddr_in6 peer{};
    socklen_t length = sizeof peer;
    const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (fd < 0) {
      if (stopping_) break;
      if (errno == EMFILE || errno == ENFILE)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Address address;
    std::copy_n(peer.sin6_addr.s6_addr, address.size(), address.begin());
    {
      std::lock_guard lock(mutex_);
      if (!Admit(fd, address)) {
        // The browser shows this text and loads the page again by itself.
        static constexpr char busy[] =
            "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
            "Content-Length: 47\r\nRetry-After: 5\r\nRefresh: 5\r\n"
            "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n"
            "Servidor ocupado. Tente novamente em instantes.";
        ::send(fd, busy, sizeof busy - 1, MSG_NOSIGNAL);
        ::close(fd);
        continue;
      }
    }
    try {
      std::thread([this, fd, peer = AddressText(address)] { Serve(fd, peer); }).detach();
    } catch (const std::system_error&) {  // no thread to be had: drop the connection
      std::lock_guard lock(mutex_);
      Forget(fd);
      ::close(fd);
    }
  }
}

bool HttpServer::Admit(int fd, const Address& peer) {
  if (stopping_ || static_cast<int>(connections_.size()) >= settings_.maxConnections) return false;
  const auto held = perAddress_.find(peer);
  if (held != perAddress_.end() && held->second >= settings_.maxConnectionsPerAddress) return false;
  ++perAddress_[peer];
  connections_.emplace(fd, peer);
  return true;
}

void HttpServer::Forget(int fd) {
  const auto connection = connections_.find(fd);
  if (connection == connections_.end()) return;
  const auto held = perAddress_.find(connection->second);
  if (held != perAddress_.end() && --held->second <= 0) perAddress_.erase(held);
  connections_.erase(connection);
}

void HttpServer::Serve(int fd, const std::string& peer) {
  TimedSocket socket(fd, settings_.keepAliveIdleMs, settings_.requestDeadlineMs);
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(settings_.maxBodyBytes);
    parser.header_limit(16 * 1024);
    beast::error_code ec;
    socket.NextRequest(buffer.size() > 0);
    http::read(socket, buffer, parser, ec);
    const auto start = std::chrono::steady_clock::now();
    if (ec == net::error::timed_out && socket.InRequest()) {  // too slow: its place goes back
      WriteResponse(socket, HttpResponse::Text(408, "Pedido lento demais."), "", false, false, ec);
      break;
    }
    if (ec == http::error::body_limit) {
      WriteResponse(socket, HttpResponse::Text(413, "Pedido grande demais."), "", false, false, ec);
      break;
    }
    const bool malformed =
        ec && ec.category() == http::make_error_code(http::error::bad_target).category() &&
        ec != http::error::end_of_stream && ec != http::error::partial_message;
    if (malformed) {  // a request line, header or chunk that is no HTTP
      WriteResponse(socket, HttpResponse::Text(400, "Pedido inválido."), "", false, false, ec);
      break;
    }
    if (ec) break;  // closed, timed out or unreadable

    const auto& message = parser.get();
    HttpRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    for (const auto& field : message)
      request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    request.body = message.body();
    request.peer = peer;

    HttpResponse response;
    try {
      response = handler_(request);
    } catch (const std::exception&) {
      response = HttpResponse::Text(500, "Erro interno do servidor.");
    }
    const bool keepAlive = message.keep_alive() && !stopping_;
    WriteResponse(socket, response, request.Header("Accept-Encoding"), keepAlive,
                  request.method == "HEAD", ec);
    if (settings_.logRequests) Log(request, response.status, response.body.size(), start);
    if (ec || !keepAlive) break;
  }
  ::shutdown(fd, SHUT_WR);
  std::lock_guard lock(mutex_);
  Forget(fd);
  ::close(fd);
  idle_.notify_all();
}
