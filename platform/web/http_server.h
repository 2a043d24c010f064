#pragma once
// The HTTP/1.1 server: blocking, one thread per connection. It owns the
// socket work (limits, timeouts, compression, the request log) and hands each
// request to the handler, which may block (a session's create handler waits)
// without delaying any other connection. A request must arrive whole within
// the request deadline, and one client address holds a bounded share of the
// connections, so slow or many clients cannot take every place.
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/web/http_message.h"
#include "platform/web/web_settings.h"

class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  // Listens on every address of the machine at settings.port (0: any free port).
  // Throws std::runtime_error when the port cannot be opened.
  HttpServer(const WebSettings& settings, Handler handler);
  ~HttpServer();  // Stop()
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int Port() const { return port_; }
  // Stops accepting, closes every connection and waits for their threads.
  void Stop();

 private:
  using Address = std::array<unsigned char, 16>;  // IPv6, IPv4 mapped into it

  void Accept();
  // Counts the connection in, or false when the caps leave it no place; mutex_ held.
  bool Admit(int fd, const Address& peer);
  void Forget(int fd);  // mutex_ held
  void Serve(int fd, const std::string& peer);  // peer: the client's address as text

  const WebSettings settings_;
  const Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::map<int, Address> connections_;  // guarded by mutex_
  std::map<Address, int> perAddress_;   // guarded by mutex_
};
