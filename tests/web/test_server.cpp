// A server with the tests' own screens for the browser tests: prints the
// port it listens on, then serves until SIGTERM or SIGINT.
#include <csignal>
#include <cstdio>

#include "platform/web/app/web_application.h"
#include "platform/web/http/http_server.h"
#include "tests/web/test_screens.h"

int main() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  WebApplication app(TestSettings(), TestRegistrations());
  HttpServer server(app.Settings(), [&app](const HttpRequest& r) { return app.Handle(r); });
  std::printf("%d\n", server.Port());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop, &signal);
  server.Stop();
  return 0;
}
