#pragma once
// The HTTP/1.1 server. Two I/O threads accept connections and read their
// requests asynchronously (a third, of lower priority, serves clients that
// send slowly), so a connection waiting for a request's bytes holds no
// thread; each complete request goes to a pool of handler threads, where
// the handler may block (a session's create handler waits) without delaying
// any other connection, and its answer is compressed there. The server owns
// the socket work (limits, timeouts, compression, the request log). A request
// must arrive whole within the request deadline, and one client address holds
// a bounded share of the connections, so slow or many clients cannot take
// every place.
#include <functional>
#include <memory>

#include "platform/web/http_message.h"
#include "platform/web/web_settings.h"

class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  // Listens on every address of the machine at settings.port (0: any free port),
  // first raising the process's open-files limit. Throws std::runtime_error
  // when the port cannot be opened.
  HttpServer(const WebSettings& settings, Handler handler);
  ~HttpServer();  // Stop()
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int Port() const;
  // Stops accepting, closes every connection and waits for their handlers and threads.
  void Stop();

 private:
  class Door;  // the connections and threads; keeps the HTTP library out of this header
  std::unique_ptr<Door> door_;
};
