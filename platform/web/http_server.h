#pragma once
// The HTTP/1.1 server: blocking, one thread per connection. It owns the
// socket work (limits, timeouts, compression, the request log) and hands each
// request to the handler, which may block (a session's create handler waits)
// without delaying any other connection.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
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
  void Accept();
  void Serve(int fd);

  const WebSettings settings_;
  const Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::set<int> connections_;  // guarded by mutex_
};
