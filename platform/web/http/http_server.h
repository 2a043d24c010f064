#pragma once
// The HTTP/1.1 server. Two I/O threads accept connections and read their
// requests asynchronously (a third, of lower priority, serves clients that
// send slowly), so a connection waiting for a request's bytes holds no
// thread; each complete request goes to a pool of handler threads, where
// the handler may block without delaying any other connection, and its answer
// is compressed there. An answer given for later (HttpResponse::notBefore)
// waits on a timer, holding no thread. Requests of one line (HttpLine: one
// session's) are handed to the pool one at a time; a few wait their turn
// without a thread, and more are answered busy at once. The server owns the
// socket work (limits, timeouts, compression, the request log). A request
// must arrive whole within the request deadline, and the connection places
// are shared by client address (connection_places.h), so slow or many
// clients, or clients that hold idle connections, cannot take every place.
#include <functional>
#include <memory>

#include "platform/web/http/http_message.h"
#include "platform/web/http/http_settings.h"

class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  // The line of a request; on an I/O thread, so it must be quick and never block.
  using Liner = std::function<HttpLine(const HttpRequest&)>;

  // Listens on every address of the machine at settings.port (0: any free port),
  // first raising the process's open-files limit, and lowering the connection
  // cap to what that limit allows (said on standard error). Throws
  // std::runtime_error when the port cannot be opened.
  HttpServer(const HttpSettings& settings, Handler handler, Liner liner = {});
  ~HttpServer();  // Stop()
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int Port() const;
  // The connection cap in force (settings.maxConnections, or less for the open-files limit).
  int MaxConnections() const;
  // Stops accepting, closes every connection and waits for their handlers and threads.
  void Stop();

 private:
  class Door;  // the connections and threads; keeps the HTTP library out of this header
  std::unique_ptr<Door> door_;
};
