// The only source that includes Boost.Beast and Asio. Each connection is a
// chain of asynchronous steps on its own strand: wait for a request's first
// byte (the idle timeout), read the request (the deadline), hand it to a
// handler thread, write the answer (the deadline again), and around. A
// request still arriving after half a second moves its connection for good to
// the slow lane, an I/O thread of lower priority, and so does every new
// connection from an address that holds such a slow one: thousands of
// trickling clients, and their reconnections, do not delay the prompt ones.
#include "platform/web/http_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/rtl/open_files.h"
#include "platform/rtl/thread_priority.h"
#include "platform/web/compressor.h"
#include "platform/web/handler_pool.h"

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

using Clock = std::chrono::steady_clock;
using Address = net::ip::address_v6::bytes_type;  // IPv4 mapped into IPv6
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

constexpr int kIoThreads = 2;  // they only move bytes: handlers and compression run elsewhere
constexpr auto kSlowAfter = std::chrono::milliseconds(500);
constexpr int kHeaderLimit = 16 * 1024;

// An IPv4 client shows as 192.0.2.1, not as its IPv6-mapped form.
std::string AddressText(const net::ip::address_v6& address) {
  return address.is_v4_mapped() ? net::ip::make_address_v4(net::ip::v4_mapped, address).to_string()
                                : address.to_string();
}

bool Compressible(const HttpResponse& r) {
  return r.compressible && r.body.size() >= 256 &&
         (r.contentType.starts_with("text/") || r.contentType.starts_with("application/json") ||
          r.contentType.starts_with("application/javascript") ||
          r.contentType.starts_with("image/svg"));
}

// The answer as it goes on the wire; compresses on the calling thread (its own compressor).
std::shared_ptr<Response> WireResponse(const HttpResponse& r, std::string_view acceptEncoding,
                                       bool keepAlive) {
  auto res = std::make_shared<Response>(static_cast<http::status>(r.status), 11);
  res->set(http::field::server, "Tramonda");
  res->set(http::field::content_type, r.contentType);
  for (const auto& [name, value] : r.headers) res->insert(name, value);
  const ContentEncoding encoding =
      Compressible(r) ? ChooseEncoding(acceptEncoding) : ContentEncoding::Identity;
  if (encoding != ContentEncoding::Identity) {
    res->set(http::field::content_encoding, EncodingName(encoding));
    res->set(http::field::vary, "Accept-Encoding");
    res->body() =
        r.compressedForms ? r.compressedForms->Get(r.body, encoding) : Compress(r.body, encoding);
  } else {
    res->body() = r.body;
  }
  res->keep_alive(keepAlive);
  res->prepare_payload();
  return res;
}

// One line per request: no query string, no header, no body (ids and passwords stay out).
void LogRequest(const std::string& peer, const HttpRequest& request, int status, std::size_t bytes,
                Clock::time_point start) {
  const auto us =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
  const std::string path(request.Path().substr(0, 200));
  std::fprintf(stderr, "%s %s %s %d %zu %.1fms\n", peer.c_str(), request.method.c_str(),
               path.c_str(), status, bytes, us / 1000.0);
}

void LogRefusal(const std::string& peer, int status, const char* why) {
  std::fprintf(stderr, "%s refused %d %s\n", peer.c_str(), status, why);
}

void RunLane(net::io_context& lane) {
  for (;;) {
    try {
      lane.run();
      return;
    } catch (const std::exception& e) {  // one connection's trouble ends no other
      std::fprintf(stderr, "http: %s\n", e.what());
    }
  }
}

}  // namespace

class HttpServer::Door {
 public:
  Door(const WebSettings& settings, Handler handler);
  ~Door() { Stop(); }
  int Port() const { return port_; }
  void Stop();

 private:
  class Connection;

  using Work = net::executor_work_guard<net::io_context::executor_type>;

  void Accept();
  void Admit(int fd, const sockaddr_in6& peer);
  // Closes the connection's socket with close(), under the lock that Stop() takes.
  template <class Close>
  void Closing(Connection* connection, Close close);
  // The connection's place goes back to the caps (its answer is the last).
  void GiveBack(Connection* connection);
  void CountSlow(Connection* connection);
  void Forget(Connection* connection);

  const WebSettings settings_;
  const Handler handler_;
  std::atomic<bool> stopping_{false};
  net::io_context io_{kIoThreads};
  net::io_context slowIo_{1};
  Work work_{io_.get_executor()}, slowWork_{slowIo_.get_executor()};
  tcp::acceptor acceptor_{net::make_strand(io_)};
  net::steady_timer acceptPause_{acceptor_.get_executor()};
  int port_ = 0;
  std::vector<std::thread> ioThreads_;
  HandlerPool pool_;
  std::mutex mutex_;
  std::condition_variable gone_;
  struct Entry {
    int fd;  // -1 once closed
    Address address;
    bool holdsPlace;
    bool slow;  // on the slow lane
  };
  struct Share {  // of one address
    int connections = 0;
    int slow = 0;
  };
  std::map<Connection*, Entry> connections_;  // guarded by mutex_
  int places_ = 0;                            // guarded by mutex_
  std::map<Address, Share> perAddress_;       // guarded by mutex_
};

// One client connection. Every member but the constants is touched only on
// the connection's strand, one step at a time; a handler thread reaches it by
// posting there.
class HttpServer::Door::Connection : public std::enable_shared_from_this<Connection> {
 public:
  // fd: an accepted socket; lane: a strand of the prompt or the slow lane.
  Connection(Door& door, int fd, std::string peer, const net::any_io_executor& lane, bool slow)
      : door_(door), peer_(std::move(peer)), slow_(slow), accepted_(fd) {
    socket_.emplace(lane);
    timer_.emplace(lane);
  }
  ~Connection() { door_.Forget(this); }

  void Start() {
    net::post(socket_->get_executor(), [self = shared_from_this()] { self->Open(); });
  }

 private:
  void Open() {
    beast::error_code ec;
    socket_->assign(tcp::v6(), accepted_, ec);
    if (ec) return door_.Closing(this, [fd = accepted_] { ::close(fd); });
    socket_->set_option(tcp::no_delay(true), ec);
    WaitForRequest();
  }

  // Between requests: the idle timeout of a kept-alive connection.
  void WaitForRequest() {
    if (door_.stopping_) return Finish();
    parser_.emplace();
    parser_->body_limit(door_.settings_.maxBodyBytes);
    parser_->header_limit(kHeaderLimit);
    if (buffer_.size() > 0) return ReadRequest();  // the next request has begun already
    buffer_.shrink_to_fit();                       // an idle connection keeps no buffer
    Arm(Clock::now() + std::chrono::milliseconds(door_.settings_.keepAliveIdleMs));
    socket_->async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->Finish();  // idle too long, or stopped
      self->ReadRequest();
    });
  }

  // From its first byte, the whole request arrives within the deadline, however slowly it trickles.
  void ReadRequest() {
    due_ = Clock::now() + std::chrono::milliseconds(door_.settings_.requestDeadlineMs);
    Arm(slow_ ? due_ : std::min(due_, Clock::now() + kSlowAfter));
    Read();
  }
  void Read() {
    http::async_read(
        *socket_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRequest(ec); });
  }

  void OnRequest(beast::error_code ec) {
    const bool late = ec && timedOut_;
    Disarm();
    if (late && Clock::now() < due_) return MoveToSlowLane();
    if (late) return Refuse(408, "Pedido lento demais.", "request too slow");
    if (ec == http::error::body_limit)
      return Refuse(413, "Pedido grande demais.", "body too large");
    const bool malformed =
        ec && ec.category() == http::make_error_code(http::error::bad_target).category() &&
        ec != http::error::end_of_stream && ec != http::error::partial_message;
    if (malformed)  // a request line, header or chunk that is no HTTP
      return Refuse(400, "Pedido inválido.", "malformed request");
    if (ec) return Finish();  // closed, stopped or unreadable
    door_.pool_.Run([self = shared_from_this(), message = parser_->release()]() mutable {
      self->Handle(std::move(message));
    });
  }

  // On a handler thread.
  void Handle(Request message) {
    const auto start = Clock::now();
    HttpRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    for (const auto& field : message)
      request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    request.body = std::move(message.body());
    request.peer = peer_;
    const bool keepAlive = message.keep_alive() && !door_.stopping_;
    HttpResponse response;
    std::shared_ptr<Response> wire;
    try {
      response = door_.handler_(request);
      wire = WireResponse(response, request.Header("Accept-Encoding"), keepAlive);
    } catch (const std::exception&) {
      response = HttpResponse::Text(500, "Erro interno do servidor.");
      wire = WireResponse(response, "", keepAlive);
    }
    if (door_.settings_.logRequests)
      LogRequest(peer_, request, response.status, response.body.size(), start);
    net::post(socket_->get_executor(), [self = shared_from_this(), wire = std::move(wire),
                                        headOnly = request.method == "HEAD"]() mutable {
      self->Write(std::move(wire), headOnly);
    });
  }

  // A client that never reads its answer loses the connection at the deadline.
  void Write(std::shared_ptr<Response> wire, bool headOnly) {
    response_ = std::move(wire);
    if (!response_->keep_alive()) door_.GiveBack(this);  // before the client can try again
    Arm(Clock::now() + std::chrono::milliseconds(door_.settings_.requestDeadlineMs));
    auto written = [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->Disarm();
      self->serializer_.reset();
      const bool again = !ec && self->response_->keep_alive();
      self->response_.reset();
      if (!again) return self->Finish();
      self->WaitForRequest();
    };
    if (headOnly) {  // HEAD: the length of the body, not the body
      serializer_.emplace(*response_);
      http::async_write_header(*socket_, *serializer_, std::move(written));
    } else {
      http::async_write(*socket_, *response_, std::move(written));
    }
  }

  void Refuse(int status, const char* text, const char* why) {
    if (door_.settings_.logRequests) LogRefusal(peer_, status, why);
    Write(WireResponse(HttpResponse::Text(status, text), "", false), false);
  }

  // The same socket, parser and deadline go on under the slow lane's thread.
  void MoveToSlowLane() {
    slow_ = true;
    door_.CountSlow(this);
    beast::error_code ec;
    const int fd = socket_->release(ec);
    if (ec) return Finish();
    const auto lane = net::make_strand(door_.slowIo_);
    socket_.emplace(lane);
    timer_.emplace(lane);
    socket_->assign(tcp::v6(), fd, ec);
    if (ec) return door_.Closing(this, [fd] { ::close(fd); });
    net::post(lane, [self = shared_from_this()] {
      self->Arm(self->due_);
      self->Read();
    });
  }

  void Finish() {
    Disarm();
    door_.Closing(this, [this] {
      beast::error_code ignored;
      socket_->shutdown(tcp::socket::shutdown_send, ignored);
      socket_->close(ignored);
    });
  }

  // Cuts whatever the connection waits for at that time.
  void Arm(Clock::time_point until) {
    timedOut_ = false;
    const unsigned phase = ++phase_;
    timer_->expires_at(until);
    timer_->async_wait([self = shared_from_this(), phase](beast::error_code ec) {
      if (ec || phase != self->phase_) return;
      self->timedOut_ = true;
      beast::error_code ignored;
      self->socket_->cancel(ignored);
    });
  }
  void Disarm() {
    ++phase_;
    timer_->cancel();
  }

  Door& door_;
  std::optional<tcp::socket> socket_;  // the optionals change lanes
  std::optional<net::steady_timer> timer_;
  const std::string peer_;  // the client's address as text
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::shared_ptr<Response> response_;
  std::optional<http::response_serializer<http::string_body>> serializer_;
  unsigned phase_ = 0;  // a timer armed for an earlier step does nothing
  bool timedOut_ = false;
  bool slow_;              // on the slow lane
  const int accepted_;     // the socket until Open() takes it
  Clock::time_point due_;  // the request under way has arrived whole by then
};

HttpServer::Door::Door(const WebSettings& settings, Handler handler)
    : settings_(settings), handler_(std::move(handler)), pool_(settings.handlerThreads) {
  const long openFiles = RaiseOpenFilesLimit();
  if (openFiles < settings.maxConnections + 100)
    std::fprintf(stderr, "open files limit %ld is too low for %d connections\n", openFiles,
                 settings.maxConnections);
  beast::error_code ec;
  const tcp::endpoint endpoint(net::ip::address_v6::any(),
                               static_cast<unsigned short>(settings.port));
  acceptor_.open(endpoint.protocol(), ec);
  if (ec) throw std::runtime_error("cannot open a socket");
  acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
  acceptor_.set_option(net::ip::v6_only(false), ec);
  acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(4096, ec);
  if (ec) throw std::runtime_error("cannot listen on port " + std::to_string(settings.port));
  port_ = acceptor_.local_endpoint().port();
  acceptor_.native_non_blocking(true, ec);  // its accepts never wait
  Accept();
  for (int i = 0; i < kIoThreads; ++i) ioThreads_.emplace_back([this] { RunLane(io_); });
  ioThreads_.emplace_back([this] {
    LowerThisThreadsPriority();
    RunLane(slowIo_);
  });
}

void HttpServer::Door::Stop() {
  if (stopping_.exchange(true)) return;
  net::post(acceptor_.get_executor(), [this] {
    beast::error_code ignored;
    acceptor_.close(ignored);
    acceptPause_.cancel();
  });
  {
    // Whatever each connection waits for ends: its next step closes it.
    std::unique_lock lock(mutex_);
    for (const auto& [connection, entry] : connections_)
      if (entry.fd >= 0) ::shutdown(entry.fd, SHUT_RDWR);
    gone_.wait(lock, [this] { return connections_.empty(); });
  }
  work_.reset();
  slowWork_.reset();
  slowIo_.stop();
  io_.stop();
  for (std::thread& t : ioThreads_) t.join();
  pool_.Stop();
}

void HttpServer::Door::Accept() {
  acceptor_.async_wait(tcp::acceptor::wait_read, [this](beast::error_code ec) {
    if (stopping_ || ec) return;
    // Every connection that waits, at one wake: an accept costs the prompt lane no more.
    for (;;) {
      sockaddr_in6 peer{};
      socklen_t length = sizeof peer;
      const int fd = ::accept4(acceptor_.native_handle(), reinterpret_cast<sockaddr*>(&peer),
                               &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        Admit(fd, peer);
      } else if (errno == EMFILE || errno == ENFILE) {
        acceptPause_.expires_after(std::chrono::milliseconds(10));  // let closing ones give theirs
        acceptPause_.async_wait([this](beast::error_code waited) {
          if (!waited) Accept();
        });
        return;
      } else if (errno != EINTR && errno != ECONNABORTED) {
        break;  // none left
      }
    }
    Accept();
  });
}

void HttpServer::Door::Admit(int fd, const sockaddr_in6& peer) {
  Address address;
  std::copy_n(peer.sin6_addr.s6_addr, address.size(), address.begin());
  std::string text = AddressText(net::ip::address_v6(address));
  std::shared_ptr<Connection> connection;
  const char* refusal = nullptr;
  {
    std::lock_guard lock(mutex_);
    const auto held = perAddress_.find(address);
    if (stopping_ || places_ >= settings_.maxConnections)
      refusal = "connections full";
    else if (held != perAddress_.end() &&
             held->second.connections >= settings_.maxConnectionsPerAddress)
      refusal = "address holds its share of connections";
    else {
      Share& share = perAddress_[address];
      ++share.connections;
      ++places_;
      const bool slow = share.slow > 0;
      if (slow) ++share.slow;
      connection = std::make_shared<Connection>(*this, fd, text,
                                                net::make_strand(slow ? slowIo_ : io_), slow);
      connections_.emplace(connection.get(), Entry{fd, address, true, slow});
    }
  }
  if (connection) return connection->Start();
  if (settings_.logRequests) LogRefusal(text, 503, refusal);
  // The browser shows this text and loads the page again by itself.
  static constexpr char busy[] =
      "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
      "Content-Length: 47\r\nRetry-After: 5\r\nRefresh: 5\r\n"
      "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n"
      "Servidor ocupado. Tente novamente em instantes.";
  ::send(fd, busy, sizeof busy - 1, MSG_NOSIGNAL);  // a fresh socket's send buffer takes it whole
  ::close(fd);
}

template <class Close>
void HttpServer::Door::Closing(Connection* connection, Close close) {
  std::lock_guard lock(mutex_);  // Stop() never shuts a number that a new socket took
  close();
  const auto open = connections_.find(connection);
  if (open != connections_.end()) open->second.fd = -1;
}

void HttpServer::Door::GiveBack(Connection* connection) {
  std::lock_guard lock(mutex_);
  const auto open = connections_.find(connection);
  if (open == connections_.end() || !open->second.holdsPlace) return;
  open->second.holdsPlace = false;
  --places_;
  const auto held = perAddress_.find(open->second.address);
  if (held == perAddress_.end()) return;
  if (open->second.slow) --held->second.slow;
  if (--held->second.connections <= 0) perAddress_.erase(held);
}

void HttpServer::Door::CountSlow(Connection* connection) {
  std::lock_guard lock(mutex_);
  const auto open = connections_.find(connection);
  if (open == connections_.end() || !open->second.holdsPlace || open->second.slow) return;
  open->second.slow = true;
  const auto held = perAddress_.find(open->second.address);
  if (held != perAddress_.end()) ++held->second.slow;
}

void HttpServer::Door::Forget(Connection* connection) {
  GiveBack(connection);
  std::lock_guard lock(mutex_);
  connections_.erase(connection);
  if (connections_.empty()) gone_.notify_all();
}

HttpServer::HttpServer(const WebSettings& settings, Handler handler)
    : door_(std::make_unique<Door>(settings, std::move(handler))) {}

HttpServer::~HttpServer() = default;

int HttpServer::Port() const { return door_->Port(); }

void HttpServer::Stop() { door_->Stop(); }
