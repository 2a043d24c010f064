// The only source that includes Boost.Beast and Asio. Each connection is a
// chain of asynchronous steps on its own strand: wait for a request's first
// byte (the idle timeout), read the request (the deadline), hand it to a
// handler thread, write the answer (the deadline again), and around.
#include "platform/web/http_server.h"

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/rtl/open_files.h"
#include "platform/web/compressor.h"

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

// Threads for the handlers, started as requests need them, up to the bound;
// beyond it a request waits for a thread to come free.
class HandlerPool {
 public:
  explicit HandlerPool(int bound) : bound_(std::max(1, bound)) {}
  ~HandlerPool() { Stop(); }

  void Run(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (jobs_.size() > idle_ && static_cast<int>(threads_.size()) < bound_) {
      try {
        threads_.emplace_back([this] { Work(); });
        return;
      } catch (const std::system_error&) {       // no thread to be had
        if (threads_.empty()) jobs_.pop_back();  // nobody would ever run it: drop its connection
      }
    }
    ready_.notify_one();
  }

  // Ends the threads once they have run every job given.
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

 private:
  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      job = nullptr;  // what it holds goes before the lock is taken again
      lock.lock();
    }
  }

  const int bound_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;  // guarded by mutex_
  std::size_t idle_ = 0;                    // guarded by mutex_
  bool stopping_ = false;                   // guarded by mutex_
  std::vector<std::thread> threads_;
};

}  // namespace

class HttpServer::Door {
 public:
  Door(const WebSettings& settings, Handler handler);
  ~Door() { Stop(); }
  int Port() const { return port_; }
  void Stop();

 private:
  class Connection;

  void Accept();
  void Admit(tcp::socket socket);
  void Forget(Connection* connection, const Address& address);

  const WebSettings settings_;
  const Handler handler_;
  std::atomic<bool> stopping_{false};
  net::io_context io_{kIoThreads};
  tcp::acceptor acceptor_{net::make_strand(io_)};
  net::steady_timer acceptPause_{acceptor_.get_executor()};
  int port_ = 0;
  std::vector<std::thread> ioThreads_;
  HandlerPool pool_;
  std::mutex mutex_;
  std::condition_variable gone_;
  std::map<Connection*, std::weak_ptr<Connection>> connections_;  // guarded by mutex_
  std::map<Address, int> perAddress_;                             // guarded by mutex_
};

// One client connection. Every member but the constants is touched only on
// the connection's strand; a handler thread reaches it by posting there.
class HttpServer::Door::Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Door& door, tcp::socket socket, const Address& address, std::string peer)
      : door_(door),
        socket_(std::move(socket)),
        timer_(socket_.get_executor()),
        address_(address),
        peer_(std::move(peer)) {}
  ~Connection() { door_.Forget(this, address_); }

  void Start() {
    net::post(socket_.get_executor(), [self = shared_from_this()] { self->WaitForRequest(); });
  }
  void Close() {
    net::post(socket_.get_executor(), [self = shared_from_this()] { self->Finish(); });
  }

 private:
  // Between requests: the idle timeout of a kept-alive connection.
  void WaitForRequest() {
    if (door_.stopping_) return Finish();
    parser_.emplace();
    parser_->body_limit(door_.settings_.maxBodyBytes);
    parser_->header_limit(kHeaderLimit);
    if (buffer_.size() > 0) return ReadRequest();  // the next request has begun already
    buffer_.shrink_to_fit();                       // an idle connection keeps no buffer
    Arm(door_.settings_.keepAliveIdleMs);
    socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->Finish();  // idle too long, or stopped
      self->ReadRequest();
    });
  }

  // From its first byte, the whole request arrives within the deadline, however slowly it trickles.
  void ReadRequest() {
    Arm(door_.settings_.requestDeadlineMs);
    http::async_read(
        socket_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRequest(ec); });
  }

  void OnRequest(beast::error_code ec) {
    const bool late = ec && timedOut_;
    Disarm();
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
    net::post(socket_.get_executor(), [self = shared_from_this(), wire = std::move(wire),
                                       headOnly = request.method == "HEAD"]() mutable {
      self->Write(std::move(wire), headOnly);
    });
  }

  // A client that never reads its answer loses the connection at the deadline.
  void Write(std::shared_ptr<Response> wire, bool headOnly) {
    response_ = std::move(wire);
    Arm(door_.settings_.requestDeadlineMs);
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
      http::async_write_header(socket_, *serializer_, std::move(written));
    } else {
      http::async_write(socket_, *response_, std::move(written));
    }
  }

  void Refuse(int status, const char* text, const char* why) {
    if (door_.settings_.logRequests) LogRefusal(peer_, status, why);
    Write(WireResponse(HttpResponse::Text(status, text), "", false), false);
  }

  void Finish() {
    Disarm();
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    socket_.close(ignored);
  }

  // Cuts whatever the connection waits for once ms have passed.
  void Arm(int ms) {
    timedOut_ = false;
    const unsigned phase = ++phase_;
    timer_.expires_after(std::chrono::milliseconds(ms));
    timer_.async_wait([self = shared_from_this(), phase](beast::error_code ec) {
      if (ec || phase != self->phase_) return;
      self->timedOut_ = true;
      beast::error_code ignored;
      self->socket_.cancel(ignored);
    });
  }
  void Disarm() {
    ++phase_;
    timer_.cancel();
  }

  Door& door_;
  tcp::socket socket_;
  net::steady_timer timer_;
  const Address address_;
  const std::string peer_;  // the client's address as text
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::shared_ptr<Response> response_;
  std::optional<http::response_serializer<http::string_body>> serializer_;
  unsigned phase_ = 0;  // a timer armed for an earlier step does nothing
  bool timedOut_ = false;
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
  Accept();
  for (int i = 0; i < kIoThreads; ++i)
    ioThreads_.emplace_back([this] {
      for (;;) {
        try {
          io_.run();
          return;
        } catch (const std::exception& e) {  // one connection's trouble ends no other
          std::fprintf(stderr, "http: %s\n", e.what());
        }
      }
    });
}

void HttpServer::Door::Stop() {
  if (stopping_.exchange(true)) return;
  net::post(acceptor_.get_executor(), [this] {
    beast::error_code ignored;
    acceptor_.close(ignored);
    acceptPause_.cancel();
  });
  std::vector<std::shared_ptr<Connection>> open;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [raw, connection] : connections_)
      if (auto c = connection.lock()) open.push_back(std::move(c));
  }
  for (const auto& c : open) c->Close();
  open.clear();  // outside the lock: the last holder's release forgets the connection
  {
    std::unique_lock lock(mutex_);
    gone_.wait(lock, [this] { return connections_.empty(); });
  }
  io_.stop();
  for (std::thread& t : ioThreads_) t.join();
  pool_.Stop();
}

void HttpServer::Door::Accept() {
  acceptor_.async_accept(net::make_strand(io_), [this](beast::error_code ec, tcp::socket socket) {
    if (stopping_) return;
    if (ec == net::error::no_descriptors ||
        ec == boost::system::errc::too_many_files_open_in_system) {
      acceptPause_.expires_after(std::chrono::milliseconds(10));  // let closing ones give theirs
      acceptPause_.async_wait([this](beast::error_code waited) {
        if (!waited) Accept();
      });
      return;
    }
    if (!ec) Admit(std::move(socket));
    Accept();
  });
}

void HttpServer::Door::Admit(tcp::socket socket) {
  beast::error_code ec;
  const tcp::endpoint remote = socket.remote_endpoint(ec);
  if (ec) return;  // gone already
  socket.set_option(tcp::no_delay(true), ec);
  const Address address = remote.address().to_v6().to_bytes();
  std::string peer = AddressText(remote.address().to_v6());
  std::shared_ptr<Connection> connection;
  const char* refusal = nullptr;
  {
    std::lock_guard lock(mutex_);
    const auto held = perAddress_.find(address);
    if (stopping_ || static_cast<int>(connections_.size()) >= settings_.maxConnections)
      refusal = "connections full";
    else if (held != perAddress_.end() && held->second >= settings_.maxConnectionsPerAddress)
      refusal = "address holds its share of connections";
    else {
      ++perAddress_[address];
      connection = std::make_shared<Connection>(*this, std::move(socket), address, peer);
      connections_.emplace(connection.get(), connection);
    }
  }
  if (connection) return connection->Start();
  if (settings_.logRequests) LogRefusal(peer, 503, refusal);
  // The browser shows this text and loads the page again by itself.
  static constexpr char busy[] =
      "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
      "Content-Length: 47\r\nRetry-After: 5\r\nRefresh: 5\r\n"
      "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n"
      "Servidor ocupado. Tente novamente em instantes.";
  socket.non_blocking(true, ec);  // a fresh socket's send buffer takes it whole
  socket.send(net::buffer(busy, sizeof busy - 1), 0, ec);
  socket.close(ec);
}

void HttpServer::Door::Forget(Connection* connection, const Address& address) {
  std::lock_guard lock(mutex_);
  connections_.erase(connection);
  const auto held = perAddress_.find(address);
  if (held != perAddress_.end() && --held->second <= 0) perAddress_.erase(held);
  if (connections_.empty()) gone_.notify_all();
}

HttpServer::HttpServer(const WebSettings& settings, Handler handler)
    : door_(std::make_unique<Door>(settings, std::move(handler))) {}

HttpServer::~HttpServer() = default;

int HttpServer::Port() const { return door_->Port(); }

void HttpServer::Stop() { door_->Stop(); }
