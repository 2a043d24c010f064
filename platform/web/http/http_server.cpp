// The only source that includes Boost.Beast and Asio. Each connection is a
// chain of asynchronous steps on its own strand: wait for a request's first
// byte (the idle timeout), read the request (the deadline), hand it to a
// handler thread in its line's turn, hold the answer until its time if it is
// given for later, write it (the deadline again), and around. A request
// still arriving after half a second moves its connection for good to the
// slow lane, an I/O thread of lower priority, and so does every new
// connection from an address that holds such a slow one: thousands of
// trickling clients, and their reconnections, do not delay the prompt ones.
#include "platform/web/http/http_server.h"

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
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/rtl/open_files.h"
#include "platform/rtl/thread_priority.h"
#include "platform/rtl/upper_case.h"
#include "platform/web/http/address_share.h"
#include "platform/web/http/compressor.h"
#include "platform/web/http/connection_places.h"
#include "platform/web/http/handler_pool.h"
#include "platform/web/http/request_log.h"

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
// A connection's read buffer holds a request's header and the bytes after it;
// a body goes on into its request, so a client that sends more ahead costs no more.
constexpr std::size_t kBufferLimit = kHeaderLimit + 16 * 1024;
// Open files kept beside the connections: the database's, the log's, the listener's.
constexpr long kFilesBeside = 256;
constexpr char kBusy[] = "Servidor ocupado. Tente novamente em instantes.";

// An IPv4 client shows as 192.0.2.1, not as its IPv6-mapped form.
std::string AddressText(const net::ip::address_v6& address) {
  return address.is_v4_mapped() ? net::ip::make_address_v4(net::ip::v4_mapped, address).to_string()
                                : address.to_string();
}

// The connection cap that the open-files limit (raised first) allows.
int ConnectionCap(const HttpSettings& settings) {
  const long openFiles = RaiseOpenFilesLimit();
  const long allowed = openFiles - std::min(kFilesBeside, openFiles / 2);
  if (allowed >= settings.maxConnections) return settings.maxConnections;
  const int cap = static_cast<int>(std::max(1L, allowed));
  std::fprintf(stderr,
               "open files limit %ld: the connection cap is lowered from %d to %d "
               "(TRAMONDA_MAX_CONNECTIONS)\n",
               openFiles, settings.maxConnections, cap);
  return cap;
}

// One transfer coding, chunked, as HTTP/1.1 requires of a request: any other
// list ("chunked, identity", "gzip, chunked", two fields) leaves its body's end in doubt.
bool SoundTransferCoding(const Request& message) {
  const auto [first, last] = message.equal_range(http::field::transfer_encoding);
  if (first == last) return true;
  if (std::next(first) != last) return false;
  const auto value = first->value();
  return EqualsIgnoreCase(Trim(std::string_view(value.data(), value.size())), "chunked");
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

// One line per request: no query string, no header, no body (ids and passwords
// stay out), and nothing the client sent that is not printable.
void LogRequest(const std::string& peer, const HttpRequest& request, int status, std::size_t bytes,
                Clock::time_point start) {
  const auto us =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
  const std::string method = LogText(request.method);
  const std::string path = LogText(request.Path().substr(0, 200));
  std::fprintf(stderr, "%s %s %s %d %zu %.1fms\n", peer.c_str(), method.c_str(), path.c_str(),
               status, bytes, us / 1000.0);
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
  Door(const HttpSettings& settings, Handler handler, Liner liner);
  ~Door() { Stop(); }
  int Port() const { return port_; }
  int MaxConnections() const { return maxConnections_; }
  void Stop();

 private:
  class Connection;
  using Id = ConnectionPlaces::Id;
  using Work = net::executor_work_guard<net::io_context::executor_type>;

  // A request read whole, on its way to a handler thread.
  struct Job {
    std::shared_ptr<Connection> connection;
    HttpRequest request;
    bool keepAlive = false;
  };

  void Accept();
  void Admit(int fd, const sockaddr_in6& peer);
  void FlushRefusalsEachSecond();
  void Refused(const std::string& share, int status, const char* why);
  // The connection places (connection_places.h) as each connection goes through its steps.
  void Spoke(const Connection& connection);
  void Waits(const Connection& connection);
  bool Serves(const Connection& connection);  // false: it gave its place meanwhile
  // The connection's place goes back to the caps (its answer is the last).
  void GiveBack(const Connection& connection);
  // Lock held: the connection gave its place to a new one; its socket is shut down.
  void GaveWay(Id id);
  void CountSlow(const Connection& connection);
  // Closes the connection's socket with close(), under the lock that Stop() takes.
  template <class Close>
  void Closing(const Connection& connection, Close close);
  void Forget(const Connection& connection);
  // Hands the request to a handler thread in its line's turn; false when its line is full.
  bool Dispatch(const HttpLine& line, Job job);
  void RunInLine(std::string line, Job job);
  void NextInLine(const std::string& line);

  const HttpSettings settings_;
  const Handler handler_;
  const Liner liner_;
  const int maxConnections_;
  std::atomic<bool> stopping_{false};
  net::io_context io_{kIoThreads};
  net::io_context slowIo_{1};
  Work work_{io_.get_executor()}, slowWork_{slowIo_.get_executor()};
  tcp::acceptor acceptor_{net::make_strand(io_)};
  net::steady_timer acceptPause_{acceptor_.get_executor()};
  net::steady_timer flushTimer_{acceptor_.get_executor()};
  int port_ = 0;
  std::vector<std::thread> ioThreads_;
  HandlerPool pool_;
  RefusalLog refusals_;
  std::mutex mutex_;
  std::condition_variable gone_;
  struct Entry {
    int fd;  // -1 once closed
    std::string share;
    bool holdsPlace;
    bool slow;  // on the slow lane
  };
  std::unordered_map<Id, Entry> connections_;  // guarded by mutex_
  ConnectionPlaces places_;                    // guarded by mutex_
  std::map<std::string, int> slowByShare_;     // guarded by mutex_: slow ones holding places
  Id lastId_ = 0;                              // guarded by mutex_
  // A line is here while one of its requests is with a handler; the rest wait in it.
  std::mutex linesMutex_;
  std::unordered_map<std::string, std::deque<Job>> lines_;  // guarded by linesMutex_
};

// One client connection. Every member but the constants is touched only on
// the connection's strand, one step at a time; a handler thread reaches it by
// posting there.
class HttpServer::Door::Connection : public std::enable_shared_from_this<Connection> {
 public:
  // fd: an accepted socket; lane: a strand of the prompt or the slow lane.
  Connection(Door& door, Id id, int fd, std::string peer, std::string share,
             const net::any_io_executor& lane, bool slow)
      : door_(door),
        id_(id),
        peer_(std::move(peer)),
        share_(std::move(share)),
        slow_(slow),
        accepted_(fd) {
    socket_.emplace(lane);
    timer_.emplace(lane);
  }
  ~Connection() { door_.Forget(*this); }

  Id Number() const { return id_; }
  const std::string& Share() const { return share_; }

  void Start() {
    net::post(socket_->get_executor(), [self = shared_from_this()] { self->Open(); });
  }

  // On a handler thread, in the turn of its line.
  void Handle(const HttpRequest& request, bool keepAliveAsked) {
    const auto start = Clock::now();
    const bool keepAlive = keepAliveAsked && !door_.stopping_;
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
    net::post(socket_->get_executor(),
              [self = shared_from_this(), wire = std::move(wire),
               headOnly = request.method == "HEAD", notBefore = response.notBefore]() mutable {
                if (notBefore > Clock::now() && !self->door_.stopping_)
                  return self->Hold(std::move(wire), headOnly, notBefore);
                self->Write(std::move(wire), headOnly);
              });
  }

 private:
  void Open() {
    beast::error_code ec;
    socket_->assign(tcp::v6(), accepted_, ec);
    if (ec) return door_.Closing(*this, [fd = accepted_] { ::close(fd); });
    socket_->set_option(tcp::no_delay(true), ec);
    WaitForRequest();
  }

  // Between requests: the idle timeout of a kept-alive connection.
  void WaitForRequest() {
    if (door_.stopping_) return Finish();
    parser_.emplace();
    parser_->body_limit(door_.settings_.maxBodyBytes);
    parser_->header_limit(kHeaderLimit);
    door_.Waits(*this);
    if (buffer_.size() > 0) return ReadRequest();  // the next request has begun already
    buffer_.shrink_to_fit();                       // an idle connection keeps no buffer
    Arm(Clock::now() + std::chrono::milliseconds(door_.settings_.keepAliveIdleMs));
    socket_->async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->Finish();  // idle too long, or stopped
      if (!self->spoke_) {
        self->spoke_ = true;
        self->door_.Spoke(*self);
      }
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
    if (late && Clock::now() < due_) return MoveToSlowLane(true);
    if (late) return Refuse(408, "Pedido lento demais.", "request too slow");
    if (ec == http::error::body_limit)
      return Refuse(413, "Pedido grande demais.", "body too large");
    const bool malformed =
        ec && ec.category() == http::make_error_code(http::error::bad_target).category() &&
        ec != http::error::end_of_stream && ec != http::error::partial_message;
    if (malformed)  // a request line, header or chunk that is no HTTP
      return Refuse(400, "Pedido inválido.", "malformed request");
    if (ec) return Finish();  // closed, stopped or unreadable
    if (!SoundTransferCoding(parser_->get()))  // its body's end, and so the next request, in doubt
      return Refuse(400, "Pedido inválido.", "transfer coding");
    if (!door_.Serves(*this)) return Finish();  // it gave its place meanwhile

    Request message = parser_->release();
    Job job{shared_from_this(), {}, message.keep_alive()};
    HttpRequest& request = job.request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    for (const auto& field : message)
      request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    request.body = std::move(message.body());
    request.peer = peer_;
    HttpLine line;
    if (door_.liner_) try {
        line = door_.liner_(request);
      } catch (const std::exception&) {  // no line: handled as any other
      }
    const bool keepAlive = job.keepAlive && !door_.stopping_;
    const bool headOnly = request.method == "HEAD";
    if (door_.Dispatch(line, std::move(job))) return;
    // Its line is full: answered at once, and no thread is taken; what else
    // it sends is read on the slow lane, so a pile of such requests costs the
    // prompt lane nothing.
    door_.Refused(share_, 503, "line full");
    toSlowLane_ = true;
    HttpResponse busy = HttpResponse::Text(503, kBusy);
    busy.headers.emplace_back("Retry-After", "1");
    Write(WireResponse(busy, "", keepAlive), headOnly);
  }

  // Until its time, or until the socket is shut down (Stop(), giving way);
  // meanwhile the connection may give way as an idle one.
  void Hold(std::shared_ptr<Response> wire, bool headOnly, Clock::time_point until) {
    door_.Waits(*this);
    held_ = true;
    const unsigned phase = ++phase_;
    timer_->expires_at(until);
    timer_->async_wait([self = shared_from_this(), phase, wire = std::move(wire),
                        headOnly](beast::error_code ec) mutable {
      if (phase != self->phase_ || !self->held_) return;
      self->held_ = false;
      beast::error_code ignored;
      self->socket_->cancel(ignored);  // the watch below
      if (ec || !self->door_.Serves(*self)) return self->Finish();
      self->Write(std::move(wire), headOnly);
    });
    socket_->async_wait(tcp::socket::wait_error, [self = shared_from_this()](beast::error_code) {
      if (!self->held_) return;  // its time came first
      self->held_ = false;
      self->Finish();
    });
  }

  // A client that never reads its answer loses the connection at the deadline.
  void Write(std::shared_ptr<Response> wire, bool headOnly) {
    response_ = std::move(wire);
    if (!response_->keep_alive()) door_.GiveBack(*this);  // before the client can try again
    Arm(Clock::now() + std::chrono::milliseconds(door_.settings_.requestDeadlineMs));
    auto written = [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->Disarm();
      self->serializer_.reset();
      const bool again = !ec && self->response_->keep_alive();
      self->response_.reset();
      if (!again) return self->Finish();
      if (self->toSlowLane_ && !self->slow_) return self->MoveToSlowLane(false);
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
    door_.Refused(share_, status, why);
    Write(WireResponse(HttpResponse::Text(status, text), "", false), false);
  }

  // The same socket, buffer, parser and deadline go on under the slow lane's
  // thread: the request under way (midRequest), or the next one.
  void MoveToSlowLane(bool midRequest) {
    slow_ = true;
    door_.CountSlow(*this);
    beast::error_code ec;
    const int fd = socket_->release(ec);
    if (ec) return Finish();
    const auto lane = net::make_strand(door_.slowIo_);
    socket_.emplace(lane);
    timer_.emplace(lane);
    socket_->assign(tcp::v6(), fd, ec);
    if (ec) return door_.Closing(*this, [fd] { ::close(fd); });
    net::post(lane, [self = shared_from_this(), midRequest] {
      if (!midRequest) return self->WaitForRequest();
      self->Arm(self->due_);
      self->Read();
    });
  }

  void Finish() {
    Disarm();
    door_.Closing(*this, [this] {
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
  const Id id_;  // its place's
  std::optional<tcp::socket> socket_;  // the optionals change lanes
  std::optional<net::steady_timer> timer_;
  const std::string peer_;   // the client's address as text
  const std::string share_;  // what the per-address rules count it by
  beast::flat_buffer buffer_{kBufferLimit};
  std::optional<http::request_parser<http::string_body>> parser_;
  std::shared_ptr<Response> response_;
  std::optional<http::response_serializer<http::string_body>> serializer_;
  unsigned phase_ = 0;  // a timer armed for an earlier step does nothing
  bool timedOut_ = false;
  bool spoke_ = false;  // it has sent a byte
  bool held_ = false;   // its answer waits for its time
  bool toSlowLane_ = false;  // after its answer: a request of it was refused for a full line
  bool slow_;              // on the slow lane
  const int accepted_;     // the socket until Open() takes it
  Clock::time_point due_;  // the request under way has arrived whole by then
};

HttpServer::Door::Door(const HttpSettings& settings, Handler handler, Liner liner)
    : settings_(settings),
      handler_(std::move(handler)),
      liner_(std::move(liner)),
      maxConnections_(ConnectionCap(settings)),
      pool_(settings.handlerThreads),
      places_(maxConnections_, settings.maxConnectionsPerAddress,
              std::chrono::milliseconds(settings.silentConnectionMs)) {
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
  if (settings_.logRequests) FlushRefusalsEachSecond();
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
    flushTimer_.cancel();
  });
  {
    // Whatever each connection waits for ends: its next step closes it.
    std::unique_lock lock(mutex_);
    for (const auto& [id, entry] : connections_)
      if (entry.fd >= 0) ::shutdown(entry.fd, SHUT_RDWR);
    gone_.wait(lock, [this] { return connections_.empty(); });
  }
  work_.reset();
  slowWork_.reset();
  slowIo_.stop();
  io_.stop();
  for (std::thread& t : ioThreads_) t.join();
  pool_.Stop();
  refusals_.Flush(Clock::time_point::max());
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
  std::string share = AddressShare(text);
  std::shared_ptr<Connection> connection;
  const char* refusal = "stopping";
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      const Id id = ++lastId_;
      const ConnectionPlaces::Admission admission = places_.Admit(id, share, Clock::now());
      refusal = admission.refusal;
      if (admission.admitted) {
        if (admission.gaveWay != 0) GaveWay(admission.gaveWay);
        const auto slowOnes = slowByShare_.find(share);
        const bool slow = slowOnes != slowByShare_.end();
        if (slow) ++slowOnes->second;
        connection = std::make_shared<Connection>(
            *this, id, fd, std::move(text), share, net::make_strand(slow ? slowIo_ : io_), slow);
        connections_.emplace(id, Entry{fd, share, true, slow});
      }
    }
  }
  if (connection) return connection->Start();
  Refused(share, 503, refusal);
  // The browser shows this text and loads the page again by itself.
  static constexpr char busy[] =
      "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
      "Content-Length: 47\r\nRetry-After: 5\r\nRefresh: 5\r\n"
      "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n"
      "Servidor ocupado. Tente novamente em instantes.";
  ::send(fd, busy, sizeof busy - 1, MSG_NOSIGNAL);  // a fresh socket's send buffer takes it whole
  ::close(fd);
}

void HttpServer::Door::FlushRefusalsEachSecond() {
  flushTimer_.expires_after(std::chrono::seconds(1));
  flushTimer_.async_wait([this](beast::error_code ec) {
    if (ec || stopping_) return;
    refusals_.Flush();
    FlushRefusalsEachSecond();
  });
}

void HttpServer::Door::Refused(const std::string& share, int status, const char* why) {
  if (settings_.logRequests) refusals_.Refused(share, status, why);
}

void HttpServer::Door::Spoke(const Connection& connection) {
  std::lock_guard lock(mutex_);
  places_.Spoke(connection.Number());
}

void HttpServer::Door::Waits(const Connection& connection) {
  std::lock_guard lock(mutex_);
  places_.Waits(connection.Number());
}

bool HttpServer::Door::Serves(const Connection& connection) {
  std::lock_guard lock(mutex_);
  return places_.Serves(connection.Number());
}

template <class Close>
void HttpServer::Door::Closing(const Connection& connection, Close close) {
  std::lock_guard lock(mutex_);  // Stop() never shuts a number that a new socket took
  close();
  const auto open = connections_.find(connection.Number());
  if (open != connections_.end()) open->second.fd = -1;
}

void HttpServer::Door::GiveBack(const Connection& connection) {
  std::lock_guard lock(mutex_);
  const auto open = connections_.find(connection.Number());
  if (open == connections_.end() || !open->second.holdsPlace) return;
  Entry& entry = open->second;
  entry.holdsPlace = false;
  places_.Leave(connection.Number());
  if (!entry.slow) return;
  const auto slowOnes = slowByShare_.find(entry.share);
  if (slowOnes != slowByShare_.end() && --slowOnes->second <= 0) slowByShare_.erase(slowOnes);
}

void HttpServer::Door::GaveWay(Id id) {
  const auto open = connections_.find(id);
  if (open == connections_.end() || !open->second.holdsPlace) return;
  Entry& entry = open->second;
  entry.holdsPlace = false;  // places_ has let it go already
  if (entry.slow) {
    const auto slowOnes = slowByShare_.find(entry.share);
    if (slowOnes != slowByShare_.end() && --slowOnes->second <= 0) slowByShare_.erase(slowOnes);
  }
  if (entry.fd >= 0) ::shutdown(entry.fd, SHUT_RDWR);  // whatever it waits for ends: it closes
}

void HttpServer::Door::CountSlow(const Connection& connection) {
  std::lock_guard lock(mutex_);
  const auto open = connections_.find(connection.Number());
  if (open == connections_.end() || !open->second.holdsPlace || open->second.slow) return;
  open->second.slow = true;
  ++slowByShare_[open->second.share];
}

void HttpServer::Door::Forget(const Connection& connection) {
  GiveBack(connection);
  std::lock_guard lock(mutex_);
  connections_.erase(connection.Number());
  if (connections_.empty()) gone_.notify_all();
}

bool HttpServer::Door::Dispatch(const HttpLine& line, Job job) {
  if (line.key.empty()) {
    pool_.Run([job = std::move(job)] { job.connection->Handle(job.request, job.keepAlive); });
    return true;
  }
  {
    std::lock_guard lock(linesMutex_);
    const auto [it, first] = lines_.try_emplace(line.key);
    if (!first) {  // one of its line is with a handler
      if (static_cast<int>(it->second.size()) >= line.waiting) return false;
      it->second.push_back(std::move(job));
      return true;
    }
  }
  RunInLine(line.key, std::move(job));
  return true;
}

void HttpServer::Door::RunInLine(std::string line, Job job) {
  // The line moves on when the job is done with, even if the pool drops it unrun.
  struct Turn {
    Door& door;
    const std::string line;
    ~Turn() { door.NextInLine(line); }
  };
  pool_.Run([turn = std::make_shared<Turn>(*this, std::move(line)), job = std::move(job)] {
    job.connection->Handle(job.request, job.keepAlive);
  });
}

void HttpServer::Door::NextInLine(const std::string& line) {
  Job next;
  {
    std::lock_guard lock(linesMutex_);
    const auto it = lines_.find(line);
    if (it == lines_.end()) return;
    if (it->second.empty()) {
      lines_.erase(it);
      return;
    }
    next = std::move(it->second.front());
    it->second.pop_front();
  }
  RunInLine(line, std::move(next));
}

HttpServer::HttpServer(const HttpSettings& settings, Handler handler, Liner liner)
    : door_(std::make_unique<Door>(settings, std::move(handler), std::move(liner))) {}

HttpServer::~HttpServer() = default;

int HttpServer::Port() const { return door_->Port(); }

int HttpServer::MaxConnections() const { return door_->MaxConnections(); }

void HttpServer::Stop() { door_->Stop(); }
